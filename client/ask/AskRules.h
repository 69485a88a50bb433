#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// What the new question form holds a question to before it sends `new_q`, and how it puts the
// request together. No screen here: the form feeds it the inputs' texts.
class AskRules {
public:
    // Longest title, in characters after trimming.
    static constexpr int MAX_TITLE = 70;
    // Words of the checks.
    static constexpr int WORD_NO_TITLE = 314;
    static constexpr int WORD_TITLE_TOO_LONG = 455;
    static constexpr int WORD_ONE_WORD_TITLE = 456;
    static constexpr int WORD_ONE_OPTION = 451;

    // Characters as a member counts them: a character outside the basic plane (an emoji) is
    // one, not the two halves it takes in UTF-16. The site counts the same way.
    static int characters(const QString& text);

    // The word of the first title check that fails, 0 when the title passes: a title blank
    // after trimming (314), longer than MAX_TITLE after trimming (455), of one word (456).
    static int titleProblem(const QString& title);

    // The options that count, in list order: each text trimmed, blank ones left out.
    static QStringList options(const QStringList& texts);

    // The parameters of `new_q`: `title` and `text` as typed (untrimmed), "upload1",
    // "upload2", ... for the photo ids in order, "var-1", "var-2", ... for the options that
    // count, without gaps.
    static QVariantMap params(const QString& title, const QString& text,
                              const QVariantList& photoIds, const QStringList& optionTexts);

    // The member may ask while their rating, as a whole number, plus RATING_NQ of the server
    // constants is not below 0. A missing rating or constant counts as 0.
    static bool mayAsk(const QJsonObject& user, const QJsonObject& cnst);
    // `warning` with its first "#rate" replaced by the member's rating.
    static QString ratingWarning(const QString& warning, const QJsonObject& user);
};
