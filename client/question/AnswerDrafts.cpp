/*
 * Keeps drafts in one map in memory, keyed by question and comment id, so they end with the
 * process.
 */
#include "AnswerDrafts.h"

#include <QHash>
#include <QPair>

namespace {

QHash<QPair<int, int>, AnswerDrafts::Draft>& drafts() {
    static QHash<QPair<int, int>, AnswerDrafts::Draft> map;
    return map;
}

} // namespace

void AnswerDrafts::keep(int questionId, int commentId, const Draft& draft) {
    // A later draft for the same pair replaces the earlier one.
    drafts().insert({questionId, commentId}, draft);
}

AnswerDrafts::Draft AnswerDrafts::find(int questionId, int commentId) {
    return drafts().value({questionId, commentId});
}

void AnswerDrafts::forget(int questionId, int commentId) {
    drafts().remove({questionId, commentId});
}

void AnswerDrafts::clear() {
    drafts().clear();
}
