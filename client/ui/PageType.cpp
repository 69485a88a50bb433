/*
 * Turns word ids into texts through AppInfo::word, for title rules at call time.
 */
#include "PageType.h"

#include "core/AppInfo.h"

PageType::TitleRule PageType::word(int wordId) {
    return [wordId](const QVariantMap&) -> std::optional<QString> { return AppInfo::word(wordId); };
}

QString PageType::wordOfKind(const QVariant& kind) {
    bool ok = false;
    // Going through text, the number 7 and the text "7" both give 7.
    const int id = kind.toString().toInt(&ok);
    return AppInfo::word(ok ? id : 0);
}
