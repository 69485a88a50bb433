/*
 * Stores a new question in two stages. The first checks the member and every text of the request
 * without writing anything, and answers an error at the first rule broken. The second writes the
 * question, its poll options and its photos in one transaction, with the new question's id linking
 * them. The id goes into the reply only after the commit has succeeded.
 */
#include "NewQuestionMethod.h"

#include "HtmlText.h"
#include "Photos.h"
#include "QuestionStore.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SiteConstants.h"
#include "SqlDate.h"
#include "SqlTransaction.h"
#include "TextRules.h"

QJsonObject NewQuestionMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const auto member = context.members().member(context.actingMember(request));
    if (!member)
        return refused("no member");
    if (member->rating + SiteConstants::RATING_NQ < 0)
        return refused("rating too low to ask");

    // simplified() also turns inner runs of white space into single spaces, so a blank found by
    // hasBlank() below stands between two words.
    const QString title =
        TextRules::withoutControls(request.text(QStringLiteral("title"))).simplified();
    if (title.isEmpty())
        return refused("empty title");
    if (TextRules::characters(title) > SiteConstants::MAX_TITLE_LENGTH)
        return refused("title too long");
    if (!TextRules::hasBlank(title))
        return refused("a title needs two words");
    const QString text = TextRules::withoutControls(request.text(QStringLiteral("text"))).trimmed();
    if (TextRules::characters(text) > SiteConstants::MAX_TEXT_LENGTH)
        return refused("text too long");

    QStringList variants;
    // Numbering must be unbroken: the first missing `var-N` ends the list, while a blank one is
    // skipped and the reading goes on.
    for (int n = 1; request.has(QStringLiteral("var-%1").arg(n)); ++n) {
        // Reading one field past the maximum is enough for the size check below to notice a poll
        // that is too long.
        if (n > SiteConstants::MAX_VARIANTS + 1)
            break;
        const QString variant =
            TextRules::withoutControls(request.text(QStringLiteral("var-%1").arg(n))).simplified();
        if (variant.isEmpty())
            continue;
        if (TextRules::characters(variant) > SiteConstants::MAX_VARIANT_LENGTH)
            return refused("poll option too long");
        variants << variant;
    }
    if (variants.size() == 1)
        return refused("a poll needs two options");
    if (variants.size() > SiteConstants::MAX_VARIANTS)
        return refused("too many poll options");

    Database& db = context.database();
    // The returns from here to commit() leave the transaction uncommitted, so a failed option does
    // not leave half a poll behind.
    SqlTransaction transaction(db);
    if (!transaction.isOpen())
        return refused("not stored");
    QuestionStore store(db);
    const qint64 id =
        store.addQuestion(member->id, HtmlText::fromTyped(title), HtmlText::fromTyped(text),
                          SqlDate::now(), !variants.isEmpty());
    if (id <= 0)
        return refused("not stored");
    // Options are numbered by their place in the list, so skipped blanks leave no gap: `var-1` and
    // `var-3` filled with `var-2` blank become 1 and 2.
    for (int i = 0; i < variants.size(); ++i) {
        if (store.addVariant(id, i + 1, variants.at(i)) <= 0)
            return refused("not stored");
    }
    Photos(db, context.imageDir())
        .attach(Photos::requested(request), id, 0, member->id, request.deviceId());
    if (!transaction.commit())
        return refused("not stored");
    return QJsonObject{{QStringLiteral("question_id"), id}};
}
