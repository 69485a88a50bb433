#pragma once

#include <QString>
#include <QVariantList>

// What the member had written into the answer bar when a post did not go through (no reply
// came before the queue gave up on it): kept for the rest of the run, per question and per
// row being commented (0: an answer), and put back into the bar when that question, or that
// row's comment mode, is shown again. A post that gets its reply forgets it.
class AnswerDrafts {
public:
    struct Draft {
        QString text;
        QString key;
        QVariantList photoIds;
        bool isEmpty() const { return text.trimmed().isEmpty() && photoIds.isEmpty(); }
    };

    static void keep(int questionId, int commentId, const Draft& draft);
    // The draft, or an empty one.
    static Draft find(int questionId, int commentId);
    static void forget(int questionId, int commentId);
    static void clear();
};
