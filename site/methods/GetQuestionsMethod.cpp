#include "GetQuestionsMethod.h"

#include "FeedRequest.h"
#include "JsonWriter.h"
#include "QuestionFeed.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"

#include <QJsonDocument>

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
    QByteArray reply;
    write(request, context, &reply);
    return QJsonDocument::fromJson(reply).object();
}

bool GetQuestionsMethod::write(const ServiceRequest& request, ServiceContext& context,
                               QByteArray* reply) {
    using L = QLatin1StringView;
    const FeedRequest feed =
        FeedRequest::fromRequest(request, [&] { return context.actingMember(request); });
    const QuestionFeed questions(context.database());
    qint64 from = qBound<qint64>(0, request.number(QStringLiteral("from")).value_or(0), MAX_FROM);

    // The fields in sorted order, as every reply has them: the sections, `method`, the page.
    QList<QPair<L, QuestionFeed::Records>> shown;
    if (!feed.isEmpty() && feed.kind() == FeedRequest::Kind::MyAnswersUnread) {
        // Entries of the section block: its rows, a heading for each present section, and
        // the closing heading when any was present.
        qint64 entries = 0;
        for (const SectionField& s : sections) {
            QuestionFeed::Records rows = questions.section(s.section, feed.member(), SECTION_SIZE);
            if (rows.isEmpty())
                continue;
            entries += rows.count + 1;
            if (from == 0)
                shown.append({L(s.field), std::move(rows)});
        }
        if (entries > 0)
            ++entries;
        // A later page starts after the block; a block grown since the first page makes the
        // client's `from` fall inside it, and that reads as the start of the answers.
        if (from > 0)
            from = qMax<qint64>(0, from - entries);
    }
    const QuestionFeed::Records rows =
        feed.isEmpty() ? QuestionFeed::Records{} : questions.page(feed, from, PAGE_SIZE);

    JsonWriter out(*reply);
    out.beginObject();
    for (const auto& [field, records] : shown) {
        if (field < L("method")) {
            out.key(field);
            out.raw(records.json);
        }
    }
    out.field(L("method"), name());
    if (!rows.isEmpty()) {
        out.key(L("questions"));
        out.raw(rows.json);
    }
    for (const auto& [field, records] : shown) {
        if (field > L("questions")) {
            out.key(field);
            out.raw(records.json);
        }
    }
    out.endObject();
    return true;
}
