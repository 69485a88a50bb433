#include "InputLimits.h"

QString InputLimits::cut(const QString& text, int maxChars) {
    if (text.size() <= maxChars)
        return text;
    int end = qMax(0, maxChars);
    // Half a surrogate pair would show as a box.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

QString InputLimits::within(const QString& text, int maxChars) {
    return text.size() <= maxChars ? text : QString();
}
