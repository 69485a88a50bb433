#include "QuestionRecord.h"

#include "core/InputLimits.h"
#include "core/Json.h"

#include <limits>

namespace {

// Ids are ints in the client; a number beyond that range is no id of ours.
int readId(const QJsonValue& v) {
    const qint64 n = Json::toInt(v);
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n)
                                                                                        : 0;
}

} // namespace

HtmlLimiter::Limits QuestionRecord::textLimits() {
    HtmlLimiter::Limits l = HtmlLimiter::box();
    l.chars = 2 * MAX_TEXT_CHARS;
    l.breaks = 2 * MAX_TEXT_LINES;
    l.depth = 16;
    l.cells = 2 * MAX_TEXT_LINES;
    l.images = 10;
    // Markup around every word and entities for every letter still fit.
    l.source = 16 * 1024;
    return l;
}

QuestionRecord QuestionRecord::read(const QJsonObject& record) {
    QuestionRecord r;
    const auto text = [&record](const char* field) {
        return Json::toText(record.value(QLatin1String(field)));
    };
    r.id = readId(record.value(QLatin1String("id")));
    r.userId = readId(record.value(QLatin1String("user")));
    r.answerId = readId(record.value(QLatin1String("aid")));
    r.sqlDate = InputLimits::within(text("sql_dt"), InputLimits::MAX_SQL_DATE_CHARS);
    r.title = HtmlLimiter::limit(text("title"), textLimits());
    r.name = (InputLimits::cut(text("name"), InputLimits::MAX_NAME_CHARS) + QLatin1Char(' ') +
              InputLimits::cut(text("surname"), InputLimits::MAX_NAME_CHARS))
                 .trimmed();
    r.avaAddress = InputLimits::within(text("ava").trimmed(), InputLimits::MAX_ADDRESS_CHARS);
    r.dt = InputLimits::cut(text("dt"), InputLimits::MAX_DATE_CHARS);
    r.views = QString::number(Json::toInt(record.value(QLatin1String("view"))));
    r.answers = QString::number(Json::toInt(record.value(QLatin1String("cnt_answer"))));
    r.poll = Json::toInt(record.value(QLatin1String("opros"))) == 1;
    // A poll's row shows word 413 in place of the answer: the answer is not even read.
    if (!r.poll)
        r.answer = HtmlLimiter::limit(text("answer"), textLimits());
    return r;
}
