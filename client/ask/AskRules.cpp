/*
 * Checks a new question and builds its request from the arguments alone, keeping no state. NewQ
 * runs titleProblem() and options() before it sends the map from params(), and uses mayAsk() and
 * ratingWarning() to choose between its buttons and a notice.
 */
#include "AskRules.h"

#include "core/Json.h"

// A surrogate without its partner counts as one too; "a", an emoji and "b" are four UTF-16 units
// and give 3.
int AskRules::characters(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

int AskRules::titleProblem(const QString& title) {
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return WORD_NO_TITLE;
    if (characters(trimmed) > MAX_TITLE)
        return WORD_TITLE_TOO_LONG;
    // Trimming has removed the blanks at both ends, so one found here stands between two words.
    for (const QChar c : trimmed) {
        if (c.isSpace())
            return 0;
    }
    return WORD_ONE_WORD_TITLE;
}

QStringList AskRules::options(const QStringList& texts) {
    QStringList kept;
    for (const QString& text : texts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    return kept;
}

QVariantMap AskRules::params(const QString& title, const QString& text,
                             const QVariantList& photoIds, const QStringList& optionTexts) {
    QVariantMap params{{QStringLiteral("title"), title}, {QStringLiteral("text"), text}};
    for (int i = 0; i < photoIds.size(); ++i)
        params.insert(QStringLiteral("upload%1").arg(i + 1), photoIds.at(i));
    const QStringList kept = options(optionTexts);
    for (int i = 0; i < kept.size(); ++i)
        params.insert(QStringLiteral("var-%1").arg(i + 1), kept.at(i));
    return params;
}

bool AskRules::mayAsk(const QJsonObject& user, const QJsonObject& cnst) {
    const qint64 rating = Json::toInt(user.value(QStringLiteral("rating")), 0);
    const qint64 limit = Json::toInt(cnst.value(QStringLiteral("RATING_NQ")), 0);
    // With a limit of 10, a rating of -10 gives 0 and passes, -11 gives -1 and does not.
    return rating + limit >= 0;
}

QString AskRules::ratingWarning(const QString& warning, const QJsonObject& user) {
    const QString rate = Json::toText(user.value(QStringLiteral("rating")), QStringLiteral("0"));
    QString text = warning;
    const qsizetype at = text.indexOf(QStringLiteral("#rate"));
    // 5 is the length of "#rate"; a warning without it comes back unchanged.
    if (at >= 0)
        text.replace(at, 5, rate);
    return text;
}
