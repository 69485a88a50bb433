#include "GetQuestionsMethod.h"

#include "FeedRequest.h"
#include "QuestionFeed.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"

namespace {

// Far beyond any feed; keeps OFFSET arithmetic clear of overflow.
constexpr qint64 MAX_FROM = 1000000000;

struct SectionField {
    QuestionFeed::Section section;
    const char* field;
};

const SectionField sections[] = {
    {QuestionFeed::Section::Best, "best"},
    {QuestionFeed::Section::Comment, "comment"},
    {QuestionFeed::Section::Vote, "vote"},
};

} // namespace

QJsonObject GetQuestionsMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const FeedRequest feed = FeedRequest::fromRequest(request, context.actingMember(request));
    QJsonObject reply;
    if (feed.isEmpty())
        return reply;

    const QuestionFeed questions(context.database());
    qint64 from = qBound<qint64>(0, request.number(QStringLiteral("from")).value_or(0), MAX_FROM);

    if (feed.kind() == FeedRequest::Kind::MyAnswersUnread) {
        // Entries of the section block: its rows, a heading for each present section, and
        // the closing heading when any was present.
        qint64 entries = 0;
        for (const SectionField& s : sections) {
            const QJsonArray rows = questions.section(s.section, feed.member(), SECTION_SIZE);
            if (rows.isEmpty())
                continue;
            entries += rows.size() + 1;
            if (from == 0)
                reply.insert(QString::fromLatin1(s.field), rows);
        }
        if (entries > 0)
            ++entries;
        // A later page starts after the block; a block grown since the first page makes the
        // client's `from` fall inside it, and that reads as the start of the answers.
        if (from > 0)
            from = qMax<qint64>(0, from - entries);
    }

    const QJsonArray rows = questions.page(feed, from, PAGE_SIZE);
    if (!rows.isEmpty())
        reply.insert(QStringLiteral("questions"), rows);
    return reply;
}
