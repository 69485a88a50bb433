// The service's replies, from the bytes of a body to the records the pages use: the queue's
// decoding, then every reader of a reply the client reads so far (first, unread_notice,
// get_rating, get_q and get_new_q with their question records, get_one_q's rows and options).
// Whatever the bytes, no reader may keep more than its limits allow.
#include "FuzzCheck.h"
#include "api/Api.h"
#include "core/FirstReply.h"
#include "core/InputLimits.h"
#include "core/RatingReply.h"
#include "core/UnreadNoticeReply.h"
#include "feed/FeedReply.h"
#include "feed/QuestionRecord.h"
#include "question/ThreadReader.h"

#include <QJsonDocument>
#include <cstdint>

namespace {

void checkFirst(const QJsonObject& reply) {
    const FirstReply first = FirstReply::read(reply);
    FUZZ_CHECK(first.words.size() <= InputLimits::MAX_WORDS);
    for (const auto& [id, texts] : first.words) {
        FUZZ_CHECK(texts.size() <= InputLimits::MAX_WORD_LANGUAGES);
        for (const QJsonValue& text : texts)
            FUZZ_CHECK(text.toString().size() <= InputLimits::MAX_WORD_CHARS + 1);
    }
    FUZZ_CHECK(first.lang.size() <= InputLimits::MAX_LANG_CODE_CHARS);
    FUZZ_CHECK(first.smile.size() <= InputLimits::MAX_SMILES);
    FUZZ_CHECK(first.user.size() <= InputLimits::MAX_RECORD_FIELDS);
    // These fields must be flat. The type test is needed because toString() gives an empty text
    // for an array or object, which would pass the length check.
    for (const QJsonValue& v : first.user) {
        FUZZ_CHECK(!v.isArray() && !v.isObject());
        FUZZ_CHECK(v.toString().size() <= InputLimits::MAX_ADDRESS_CHARS);
    }
    FUZZ_CHECK(first.cnst.size() <= InputLimits::MAX_RECORD_FIELDS);
    FUZZ_CHECK(first.soc.size() <= InputLimits::MAX_RECORD_FIELDS);
}

void checkFeed(const QJsonObject& reply, bool sections) {
    const FeedReply feed = FeedReply::read(reply, sections);
    // Loose questions and the records of all sections share one limit: 3 questions and two
    // sections of 4 count as 11 against MAX_RECORDS.
    qsizetype records = feed.questions.size();
    for (const FeedReply::Section& s : feed.sections)
        records += s.records.size();
    FUZZ_CHECK(records <= FeedReply::MAX_RECORDS);
    const HtmlLimiter::Limits text = QuestionRecord::textLimits();
    // The longest HTML a limited text may become, whatever the input's length. A source of 1000,
    // tags of 50 and a depth of 10 would give 2000 + 300 + 160 + 1 = 2461.
    const qsizetype htmlBound =
        2 * qsizetype(text.source) + 6 * HtmlLimiter::MAX_TAG_CHARS + 16 * text.depth + 1;
    // Section records are read only to see that reading them ends well; the length checks are made
    // on the loose questions below.
    for (const FeedReply::Section& s : feed.sections) {
        for (const QJsonObject& r : s.records)
            QuestionRecord::read(r);
    }
    for (const QJsonObject& r : feed.questions) {
        const QuestionRecord q = QuestionRecord::read(r);
        FUZZ_CHECK(q.title.size() <= htmlBound);
        FUZZ_CHECK(q.answer.size() <= htmlBound);
        FUZZ_CHECK(q.name.size() <= 2 * InputLimits::MAX_NAME_CHARS + 3);
        FUZZ_CHECK(q.dt.size() <= InputLimits::MAX_DATE_CHARS + 1);
        FUZZ_CHECK(q.sqlDate.size() <= InputLimits::MAX_SQL_DATE_CHARS);
        FUZZ_CHECK(q.avaAddress.size() <= InputLimits::MAX_ADDRESS_CHARS);
    }
}

// A missing or mistyped field becomes an empty object or an undefined value, so the thread readers
// run on every decoded reply, not just on threads.
void checkThread(const QJsonObject& reply) {
    const QJsonObject question = reply.value(QStringLiteral("question")).toObject();
    const bool open = ThreadReader::questionOpen(question);
    const auto rows = ThreadReader::rows(reply.value(QStringLiteral("answers")), open);
    FUZZ_CHECK(rows.size() <= ThreadReader::MAX_ROWS);
    FUZZ_CHECK(ThreadReader::options(reply.value(QStringLiteral("variant"))).size() <=
               ThreadReader::MAX_OPTIONS);
}

} // namespace

// Nothing to set up, but the replay program calls this before the first input, so it has to exist.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The queue never takes more than this from the wire.
    if (qint64(size) > Api::MAX_REPLY_BYTES)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    QString method;
    const std::optional<QJsonObject> reply = Api::decodeReply(body, &method);
    if (!reply) {
        // A refused body must not leave a method name behind, which a caller could take for that
        // of a real reply.
        FUZZ_CHECK(method.isEmpty());
        return 0;
    }
    // The method name picks no reader: each one gets the same object and must cope with a reply
    // shaped for another.
    checkFirst(*reply);
    UnreadNoticeReply::read(*reply);
    RatingReply::read(*reply);
    checkFeed(*reply, true);
    checkFeed(*reply, false);
    checkThread(*reply);
    return 0;
}
