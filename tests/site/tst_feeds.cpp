// The question feeds, get_q and get_new_q, of every kind on the seeded demo community: pages of
// complete records in display order, refreshes, literal search, the member's own feeds only
// for their device, the sections of kind 431, odd requests, and seeding old and new folders.

#include "SiteTestKit.h"

#include "Database.h"
#include "DemoPeople.h"
#include "DemoQuestions.h"
#include "MemberStore.h"
#include "QuestionStore.h"
#include "ServiceContext.h"
#include "SiteServer.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace SiteTestKit;

namespace {

const QString demoId = QStringLiteral("1");

// What a feed is, for the checks: which SQL tells that a record belongs to it (bound with the
// question id, or in answer feeds with the answer id and then the question id) and how many
// entries it has in all.
struct FeedCase {
    Params params;
    bool answers = false;
    QString belongs;
    QString total;
};

QList<QPair<const char*, FeedCase>> feedCases() {
    auto q = [](Params p, const QString& cond) {
        return FeedCase{
            p, false, QStringLiteral("SELECT COUNT(*) FROM questions q WHERE q.id = ? AND ") + cond,
            QStringLiteral("SELECT COUNT(*) FROM questions q WHERE ") + cond};
    };
    auto a = [](Params p, const QString& member) {
        const QString cond = QStringLiteral("a.parent_id IS NULL AND a.member_id = ") + member;
        return FeedCase{p, true,
                        QStringLiteral("SELECT COUNT(*) FROM answers a WHERE a.id = ? AND"
                                       " a.question_id = ? AND ") +
                            cond,
                        QStringLiteral("SELECT COUNT(*) FROM answers a WHERE ") + cond};
    };
    const QString unanswered =
        "NOT EXISTS (SELECT 1 FROM answers n WHERE n.question_id = q.id AND n.parent_id IS NULL)";
    const QString unread = "EXISTS (SELECT 1 FROM answers n WHERE n.question_id = q.id AND"
                           " n.parent_id IS NULL AND n.member_id <> 1 AND n.is_read = 0)";
    return {
        {"28 new", q({{"type", "28"}}, "q.is_open = 1")},
        {"29 polls", q({{"type", "29"}}, "q.is_open = 1 AND q.is_poll = 1")},
        {"30 popular", q({{"type", "30"}}, "q.is_open = 1 AND q.view_count >= 1000")},
        {"31 without answer", q({{"type", "31"}}, "q.is_open = 1 AND " + unanswered)},
        {"32 archived", q({{"type", "32"}}, "q.is_open = 0")},
        {"255 search", q({{"type", "255"}, {"search", "?"}},
                         "(replace(q.title, '?', '') <> q.title OR replace(q.text, '?', '') <>"
                         " q.text)")},
        {"401 my questions", q({{"type", "401"}}, "q.member_id = 1")},
        {"412 unread answers", q({{"type", "412"}}, "q.member_id = 1 AND " + unread)},
        {"402 my answers", a({{"type", "402"}}, "1")},
        {"431 my answers", a({{"type", "431"}}, "1")},
        {"404 tag", q({{"type", "404"}, {"tag", "техника"}},
                      "EXISTS (SELECT 1 FROM question_tags t JOIN tags g ON g.id = t.tag_id"
                      " WHERE t.question_id = q.id AND g.name = 'техника')")},
        {"407 favourites",
         q({{"type", "407"}}, "EXISTS (SELECT 1 FROM question_follows f"
                              " WHERE f.question_id = q.id AND f.member_id = 1)")},
        {"290 viewed", q({{"type", "290"}}, "EXISTS (SELECT 1 FROM question_views v"
                                            " WHERE v.question_id = q.id AND v.member_id = 1)")},
        {"user_q_on_id", q({{"type", "user_q_on_id"}, {"search", "3"}}, "q.member_id = 3")},
        {"user_a_on_id", a({{"type", "user_a_on_id"}, {"search", "2"}}, "2")},
    };
}

void addFeedColumns() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("belongs");
    QTest::addColumn<QString>("total");
}

void addFeedRows() {
    for (const auto& [tag, c] : feedCases())
        QTest::newRow(tag) << c.params << c.answers << c.belongs << c.total;
}

// The key that tells records apart: the answer in answer feeds, else the question.
qint64 keyOf(const QJsonObject& r, bool answers) {
    return r.value(answers ? "aid" : "id").toInteger();
}

const QRegularExpression sqlDateForm(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

} // namespace

class TestFeeds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pageRecords_data();
    void pageRecords();
    void paging_data();
    void paging();
    void writtenAsQJsonDocumentWrites_data();
    void writtenAsQJsonDocumentWrites();
    void newerOnly_data();
    void newerOnly();
    void searchIsLiteral_data();
    void searchIsLiteral();
    void memberFeedsNeedTheirDevice_data();
    void memberFeedsNeedTheirDevice();
    void memberFeedsActForTheLinkedMember();
    void unreadSections();
    void unreadSectionsGoneWhenRead();
    void oddRequests_data();
    void oddRequests();
    void seedingIsIdempotent();
    void oldDataFolderMigrates();

private:
    // The feed's parameters with a tag name turned into its id, sent as `search` like the client
    // does.
    Params resolved(Params params) const;
    QJsonObject getQ(const Params& params, qint64 from, qint64 to = 9,
                     const QString& device = demoDevice, const QString& myId = demoId) const;
    // Every record of the feed, page after page as the client asks, until a reply has no
    // `questions`; pages holds each page's size.
    QJsonArray walk(const Params& params, QList<int>* pages = nullptr) const;
    void verifyRecord(const QJsonObject& r, bool answers) const;
    qint64 count(const QString& sql, const QVariantList& values = {}) const;

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
    QUrl _base;
    QHash<QString, qint64> _searchFixtures;
};

void TestFeeds::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path()));
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
    _base = _server->baseUrl();

    // Texts for the search: each pair differs only where a LIKE wildcard would blur it.
    QuestionStore store(_server->context().database());
    const QStringList titles = {
        "Zq 100% sure",   "Zq 100 percent sure", "Zq snake_case", "Zq snakeXcase",
        "Zq back\\slash", "Zq backslash",        "Zq O'Reilly",   "Zq \"quoted\" text",
        "Zq plain title", "Zq Ёлка в Київі",     "Zq Ελένη",
    };
    for (const QString& title : titles) {
        const QString text = title == "Zq plain title" ? "<p>the 50% rule</p>" : "<p>text</p>";
        const qint64 id = store.addQuestion(2, title, text, "2020-01-01 00:00:00");
        QVERIFY(id > 0);
        _searchFixtures.insert(title, id);
    }
}

void TestFeeds::cleanupTestCase() {
    _server.reset();
    _dir.reset();
}

qint64 TestFeeds::count(const QString& sql, const QVariantList& values) const {
    return _server->context().database().scalar(sql, values, -1).toLongLong();
}

Params TestFeeds::resolved(Params params) const {
    for (auto& [name, value] : params) {
        if (name == "tag") {
            name = "search";
            value = QString::number(count("SELECT id FROM tags WHERE name = ?", {value}));
        }
    }
    return params;
}

QJsonObject TestFeeds::getQ(const Params& params, qint64 from, qint64 to, const QString& device,
                            const QString& myId) const {
    return callService(_base,
                       envelope("get_q", device, myId) + resolved(params) +
                           Params{{"from", QString::number(from)}, {"to", QString::number(to)}});
}

QJsonArray TestFeeds::walk(const Params& params, QList<int>* pages) const {
    QJsonArray all;
    // The client's requests: from 0 to 9 first, then from = entries shown and to = 9, where
    // the entries are the rows and, in kind 431, the section rows and their headings.
    qint64 entries = 0;
    for (int guard = 0; guard < 100; ++guard) {
        const QJsonObject reply = getQ(params, entries, 9);
        bool sections = false;
        for (const char* field : {"best", "comment", "vote"}) {
            if (reply.contains(field)) {
                entries += reply.value(field).toArray().size() + 1;
                sections = true;
            }
        }
        if (sections)
            ++entries;
        if (!reply.contains("questions"))
            break;
        const QJsonArray page = reply.value("questions").toArray();
        if (page.isEmpty()) {
            qWarning("an empty list keeps the client asking");
            break;
        }
        if (pages)
            *pages << int(page.size());
        for (const QJsonValue& r : page)
            all.append(r);
        entries += page.size();
    }
    return all;
}

// Every field the feed rows read, with its type, and the same values as the database.
void TestFeeds::verifyRecord(const QJsonObject& r, bool answers) const {
    for (const char* field : {"id", "user", "view", "cnt_answer", "opros"})
        QVERIFY2(r.value(field).isDouble(), field);
    for (const char* field : {"title", "name", "surname", "ava", "dt", "sql_dt"})
        QVERIFY2(r.value(field).isString(), field);
    QVERIFY(!r.value("title").toString().isEmpty());
    QVERIFY(!r.value("ava").toString().isEmpty());
    QVERIFY(!r.value("dt").toString().isEmpty());
    QVERIFY2(sqlDateForm.match(r.value("sql_dt").toString()).hasMatch(),
             qPrintable(r.value("sql_dt").toString()));
    const qint64 id = r.value("id").toInteger();
    QCOMPARE(r.value("opros").toInt(),
             int(count("SELECT is_poll FROM questions WHERE id = ?", {id})));
    QCOMPARE(r.value("view").toInteger(),
             count("SELECT view_count FROM questions WHERE id = ?", {id}));
    QCOMPARE(
        r.value("cnt_answer").toInteger(),
        count("SELECT COUNT(*) FROM answers WHERE question_id = ? AND parent_id IS NULL", {id}));
    QCOMPARE(count("SELECT COUNT(*) FROM questions WHERE id = ? AND title = ?",
                   {id, r.value("title").toString()}),
             1);
    const qint64 user = r.value("user").toInteger();
    QCOMPARE(
        count("SELECT COUNT(*) FROM members WHERE id = ? AND name = ? AND surname = ? AND ava = ?",
              {user, r.value("name").toString(), r.value("surname").toString(),
               r.value("ava").toString()}),
        1);
    if (answers) {
        QVERIFY(r.value("aid").isDouble());
        QVERIFY(r.value("answer").isString());
        const qint64 aid = r.value("aid").toInteger();
        QCOMPARE(count("SELECT COUNT(*) FROM answers WHERE id = ? AND question_id = ? AND"
                       " member_id = ? AND text = ?",
                       {aid, id, user, r.value("answer").toString()}),
                 1);
    } else {
        QVERIFY(!r.contains("aid"));
        QCOMPARE(count("SELECT member_id FROM questions WHERE id = ?", {id}), user);
    }
}

void TestFeeds::pageRecords_data() {
    addFeedColumns();
    addFeedRows();
}

void TestFeeds::pageRecords() {
    QFETCH(Params, params);
    QFETCH(bool, answers);
    QFETCH(QString, belongs);
    const QJsonObject reply = getQ(params, 0);
    QCOMPARE(reply.value("method").toString(), QStringLiteral("get_q"));
    const QJsonArray page = reply.value("questions").toArray();
    // Every demo feed has several pages, so the first is full.
    QCOMPARE(page.size(), 10);
    for (int i = 0; i < page.size(); ++i) {
        const QJsonObject r = page.at(i).toObject();
        verifyRecord(r, answers);
        if (QTest::currentTestFailed())
            QFAIL(jsonText(r));
        const qint64 id = r.value("id").toInteger();
        QVERIFY2(count(belongs, answers ? QVariantList{r.value("aid").toInteger(), id}
                                        : QVariantList{id}) == 1,
                 jsonText(r));
    }
}

void TestFeeds::paging_data() {
    addFeedColumns();
    addFeedRows();
}

void TestFeeds::paging() {
    QFETCH(Params, params);
    QFETCH(bool, answers);
    QFETCH(QString, total);
    QList<int> pages;
    const QJsonArray all = walk(params, &pages);
    QCOMPARE(all.size(), count(total));
    QVERIFY2(pages.size() >= 3, "several pages");
    // Full pages but the last.
    for (int i = 0; i + 1 < pages.size(); ++i)
        QCOMPARE(pages.at(i), 10);
    QVERIFY(pages.last() >= 1 && pages.last() <= 10);
    // Disjoint pages, one display order across them: newest first, ties by the key.
    QSet<qint64> seen;
    for (int i = 0; i < all.size(); ++i) {
        const QJsonObject r = all.at(i).toObject();
        QVERIFY2(!seen.contains(keyOf(r, answers)), jsonText(r));
        seen.insert(keyOf(r, answers));
        if (i > 0) {
            const QJsonObject prev = all.at(i - 1).toObject();
            const QString a = prev.value("sql_dt").toString();
            const QString b = r.value("sql_dt").toString();
            QVERIFY2(a > b || (a == b && keyOf(prev, answers) > keyOf(r, answers)),
                     jsonText(prev) + " before " + jsonText(r));
        }
    }
    // Far past the end: no list, which ends the client's paging.
    QVERIFY(!getQ(params, all.size() + 1000).contains("questions"));
}

void TestFeeds::newerOnly_data() {
    addFeedColumns();
    for (const auto& [tag, c] : feedCases()) {
        const QString type = c.params.first().second;
        // 431 is never refreshed by the client; answered like 402, which is covered.
        if (type != "431")
            QTest::newRow(tag) << c.params << c.answers << c.belongs << c.total;
    }
}

void TestFeeds::newerOnly() {
    QFETCH(Params, params);
    QFETCH(bool, answers);
    const QJsonArray page = getQ(params, 0).value("questions").toArray();
    QCOMPARE(page.size(), 10);
    auto newer = [&](const QJsonObject& top, bool byAnswer) {
        Params p = resolved(params);
        p << qMakePair(QStringLiteral("sqldate"), top.value("sql_dt").toString());
        p << qMakePair(QStringLiteral("first_answer_id"),
                       QString::number(byAnswer ? top.value("aid").toInteger() : 0));
        return callService(_base, envelope("get_new_q", demoDevice, demoId) + p);
    };
    // With the fifth row on top, the four above it come back, oldest first, so that the
    // client's putting each in front leaves them in display order.
    for (const bool byAnswer : {true, false}) {
        if (byAnswer && !answers)
            continue;
        const QJsonObject reply = newer(page.at(4).toObject(), byAnswer);
        QCOMPARE(reply.value("method").toString(), QStringLiteral("get_new_q"));
        const QJsonArray rows = reply.value("questions").toArray();
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rows.at(i).toObject(), page.at(3 - i).toObject());
        // With the newest on top there is nothing to add: no list.
        QVERIFY(!newer(page.at(0).toObject(), byAnswer).contains("questions"));
    }
    // A top row older than the whole feed: the ten just above it, oldest first.
    QJsonObject ancient = page.at(0).toObject();
    ancient.insert("sql_dt", "2000-01-01 00:00:00");
    const QJsonArray oldest = newer(ancient, false).value("questions").toArray();
    QCOMPARE(oldest.size(), 10);
    for (int i = 1; i < oldest.size(); ++i) {
        QVERIFY(oldest.at(i - 1).toObject().value("sql_dt").toString() <=
                oldest.at(i).toObject().value("sql_dt").toString());
    }
}

void TestFeeds::writtenAsQJsonDocumentWrites_data() {
    addFeedColumns();
    addFeedRows();
}

void TestFeeds::writtenAsQJsonDocumentWrites() {
    // The feeds write their replies themselves: every byte as Qt's writer would put it, for
    // the first page and a later one, and for get_new_q.
    QFETCH(Params, params);
    for (const auto& [method, extra] :
         QList<QPair<QString, Params>>{{"get_q", {{"from", "0"}, {"to", "9"}}},
                                       {"get_q", {{"from", "10"}, {"to", "9"}}},
                                       {"get_new_q", {{"sqldate", "2000-01-01 00:00:00"}}}}) {
        HttpResult raw;
        callService(_base, envelope(method, demoDevice, demoId) + resolved(params) + extra, &raw);
        QCOMPARE(raw.status, 200);
        QCOMPARE(raw.contentType, QByteArray("application/json"));
        QCOMPARE(raw.body, QJsonDocument::fromJson(raw.body).toJson(QJsonDocument::Compact));
        QVERIFY(raw.body.contains("\"method\":\"" + method.toLatin1() + '"'));
    }
}

void TestFeeds::searchIsLiteral_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("found");  // a fixture title that must be found, or ""
    QTest::addColumn<QString>("missed"); // one that a wildcard would find, or ""
    QTest::newRow("percent") << "100%"
                             << "Zq 100% sure"
                             << "Zq 100 percent sure";
    QTest::newRow("percent alone") << "%"
                                   << "Zq 100% sure"
                                   << "Zq 100 percent sure";
    QTest::newRow("underscore") << "snake_case"
                                << "Zq snake_case"
                                << "Zq snakeXcase";
    QTest::newRow("underscore alone") << "_"
                                      << "Zq snake_case"
                                      << "Zq snakeXcase";
    QTest::newRow("backslash") << "back\\slash"
                               << "Zq back\\slash"
                               << "Zq backslash";
    QTest::newRow("escaped percent") << "\\%"
                                     << ""
                                     << "Zq 100% sure";
    QTest::newRow("single quote") << "O'Reilly"
                                  << "Zq O'Reilly"
                                  << "";
    QTest::newRow("double quotes") << "\"quoted\""
                                   << "Zq \"quoted\" text"
                                   << "";
    QTest::newRow("in the text only") << "50% rule"
                                      << "Zq plain title"
                                      << "";
    QTest::newRow("ascii case") << "zQ SNAKE_CASE"
                                << "Zq snake_case"
                                << "Zq snakeXcase";
    // Letters of every alphabet in either case, the same on both databases (SQLite's own LIKE
    // folds ASCII only, PostgreSQL's none).
    QTest::newRow("cyrillic case") << "ёЛКА В КИЇВІ"
                                   << "Zq Ёлка в Київі"
                                   << "";
    QTest::newRow("greek case") << "ΕΛΈΝΗ"
                                << "Zq Ελένη"
                                << "";
    QTest::newRow("around blanks") << "  O'Reilly  "
                                   << "Zq O'Reilly"
                                   << "";
    QTest::newRow("all fixtures") << "Zq "
                                  << "Zq plain title"
                                  << "";
    QTest::newRow("cyrillic") << "кот"
                              << ""
                              << "";
    QTest::newRow("sql") << "'; DROP TABLE questions; --"
                         << ""
                         << "";
    QTest::newRow("sql or") << "%' OR '1'='1"
                            << ""
                            << "Zq O'Reilly";
    QTest::newRow("10 KB") << QString(10 * 1024, u'%') << ""
                           << "Zq 100% sure";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("blanks") << "   "
                            << ""
                            << "";
}

void TestFeeds::searchIsLiteral() {
    QFETCH(QString, search);
    QFETCH(QString, found);
    QFETCH(QString, missed);
    const qint64 questionsBefore = count("SELECT COUNT(*) FROM questions");

    // What a literal search finds, read out of the database by hand: the text as the site
    // takes it (cut, trimmed), found in the title or the text, letters in either case.
    const QString needle = search.left(200).trimmed();
    auto fold = [](const QString& s) { return s.toCaseFolded(); };
    QSet<qint64> want;
    QSqlQuery all = _server->context().database().run("SELECT id, title, text FROM questions");
    while (!needle.isEmpty() && all.next()) {
        if (fold(all.value(1).toString()).contains(fold(needle)) ||
            fold(all.value(2).toString()).contains(fold(needle)))
            want.insert(all.value(0).toLongLong());
    }

    const QJsonArray rows = walk({{"type", "255"}, {"search", search}});
    QSet<qint64> got;
    for (const QJsonValue& r : rows)
        got.insert(r.toObject().value("id").toInteger());
    QCOMPARE(got, want);
    if (!found.isEmpty())
        QVERIFY(got.contains(_searchFixtures.value(found)));
    if (!missed.isEmpty())
        QVERIFY(!got.contains(_searchFixtures.value(missed)));
    QCOMPARE(count("SELECT COUNT(*) FROM questions"), questionsBefore);
}

void TestFeeds::memberFeedsNeedTheirDevice_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("myId");
    QTest::addColumn<bool>("sendMyId");
    const QList<std::tuple<const char*, QString, QString, bool>> cases = {
        {"unlinked device", "stranger-device", "1", true},
        {"another member's id", demoDevice, "2", true},
        {"zero", demoDevice, "0", true},
        {"sql", demoDevice, "1 OR 1=1", true},
        {"missing my_id", demoDevice, "", false},
        {"no device", "", "1", true},
    };
    for (const char* method : {"get_q", "get_new_q"}) {
        for (const char* type : {"401", "412", "402", "431", "407", "290"}) {
            for (const auto& [tag, device, myId, send] : cases) {
                QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(method, type, tag)))
                    << method << type << device << myId << send;
            }
        }
    }
}

void TestFeeds::memberFeedsNeedTheirDevice() {
    QFETCH(QString, method);
    QFETCH(QString, type);
    QFETCH(QString, device);
    QFETCH(QString, myId);
    QFETCH(bool, sendMyId);
    Params params = envelope(method, device, myId);
    if (!sendMyId)
        params.removeAt(1);
    params << Params{{"type", type},
                     {"from", "0"},
                     {"to", "9"},
                     {"search", "none"},
                     {"sqldate", "2000-01-01 00:00:00"},
                     {"first_answer_id", "1"}};
    // A device without the member has no such feed: no lists at all, which the client shows
    // as "no questions here".
    const QJsonObject reply = callService(_base, params);
    QVERIFY2(reply == QJsonObject({{"method", method}}), jsonText(reply));
}

void TestFeeds::memberFeedsActForTheLinkedMember() {
    QVERIFY(_server->context().members().linkDevice("phone-of-3", 3));
    for (const char* type : {"401", "402"}) {
        const QJsonArray page =
            getQ({{"type", type}}, 0, 9, "phone-of-3", "3").value("questions").toArray();
        QVERIFY(!page.isEmpty());
        for (const QJsonValue& r : page)
            QCOMPARE(r.toObject().value("user").toInt(), 3);
    }
}

void TestFeeds::unreadSections() {
    const QJsonObject reply = getQ({{"type", "431"}}, 0);
    // Which rows of the member each section holds, bound with the answer id.
    const QList<QPair<const char*, QString>> sections = {
        {"best", "SELECT COUNT(*) FROM answers a WHERE a.id = ? AND a.member_id = 1 AND"
                 " a.parent_id IS NULL AND a.is_best = 1 AND a.best_is_read = 0"},
        {"comment", "SELECT COUNT(*) FROM answers a WHERE a.id = ? AND a.member_id = 1 AND"
                    " EXISTS (SELECT 1 FROM answers c WHERE c.parent_id = a.id AND"
                    " c.member_id <> 1 AND c.is_read = 0)"},
        {"vote", "SELECT COUNT(*) FROM answers a WHERE a.id = ? AND a.member_id = 1 AND"
                 " EXISTS (SELECT 1 FROM answer_votes v WHERE v.answer_id = a.id AND"
                 " v.member_id <> 1 AND v.is_read = 0)"},
    };
    int entries = 0;
    for (const auto& [field, belongs] : sections) {
        QVERIFY2(reply.contains(field), field);
        const QJsonArray rows = reply.value(field).toArray();
        // The section is all of them, up to ten.
        QString all = belongs;
        all.replace("a.id = ? AND ", "");
        QCOMPARE(rows.size(), qMin<qint64>(10, count(all)));
        QSet<qint64> seen;
        for (const QJsonValue& v : rows) {
            const QJsonObject r = v.toObject();
            verifyRecord(r, true);
            const qint64 aid = r.value("aid").toInteger();
            QVERIFY2(count(belongs, {aid}) == 1, jsonText(r));
            QVERIFY(!seen.contains(aid));
            seen.insert(aid);
        }
        entries += int(rows.size()) + 1;
    }
    ++entries; // the closing heading
    const QJsonArray mine = walk({{"type", "402"}});
    const QJsonArray first = reply.value("questions").toArray();
    QCOMPARE(first.size(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(first.at(i).toObject(), mine.at(i).toObject());
    // The client's next request counts the section rows and their headings.
    const QJsonObject next = getQ({{"type", "431"}}, entries + 10);
    QVERIFY(!next.contains("best") && !next.contains("comment") && !next.contains("vote"));
    const QJsonArray second = next.value("questions").toArray();
    QCOMPARE(second.size(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(second.at(i).toObject(), mine.at(10 + i).toObject());
}

void TestFeeds::unreadSectionsGoneWhenRead() {
    QTemporaryDir dir;
    SiteServer server(dir.path(), siteOptions(dir.path()));
    QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
    Database& db = server.context().database();
    QVERIFY(db.run("UPDATE answers SET is_read = 1, best_is_read = 1").isActive());
    QVERIFY(db.run("UPDATE answer_votes SET is_read = 1").isActive());
    auto page = [&](const QString& type, int from) {
        return call(server.baseUrl(), "get_q", demoDevice, demoId,
                    {{"type", type}, {"from", QString::number(from)}, {"to", "9"}});
    };
    // Nothing new: the feed is the member's answers, paged like 402.
    for (const int from : {0, 10}) {
        const QJsonObject unread = page("431", from);
        QVERIFY2(QStringList(unread.keys()) == QStringList({"method", "questions"}),
                 jsonText(unread));
        QCOMPARE(unread.value("questions"), page("402", from).value("questions"));
    }
    QVERIFY(!page("412", 0).contains("questions"));
}

void TestFeeds::oddRequests_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("expected"); // "nothing", "first page of 28", "records"
    const QString nothing = "nothing";
    const QString first = "first page of 28";
    const QString records = "records";
    QTest::newRow("unknown kind") << "get_q" << Params{{"type", "999"}} << nothing;
    QTest::newRow("kind in words") << "get_q" << Params{{"type", "new"}} << nothing;
    QTest::newRow("kind with sql") << "get_q" << Params{{"type", "28 OR 1=1"}} << nothing;
    QTest::newRow("no kind") << "get_q" << Params{} << first;
    QTest::newRow("negative from") << "get_q" << Params{{"type", "28"}, {"from", "-5"}} << first;
    QTest::newRow("junk from") << "get_q" << Params{{"type", "28"}, {"from", "abc"}} << first;
    QTest::newRow("float from") << "get_q" << Params{{"type", "28"}, {"from", "1e3"}} << first;
    QTest::newRow("unreadable from")
        << "get_q" << Params{{"type", "28"}, {"from", "99999999999999999999"}} << first;
    QTest::newRow("largest from") << "get_q"
                                  << Params{{"type", "28"}, {"from", "9223372036854775807"}}
                                  << nothing;
    QTest::newRow("negative to") << "get_q" << Params{{"type", "28"}, {"to", "-100"}} << first;
    QTest::newRow("huge to") << "get_q" << Params{{"type", "28"}, {"to", "1000000"}} << first;
    QTest::newRow("tag without id") << "get_q" << Params{{"type", "404"}} << nothing;
    QTest::newRow("tag junk id") << "get_q" << Params{{"type", "404"}, {"search", "x"}} << nothing;
    QTest::newRow("unknown tag") << "get_q" << Params{{"type", "404"}, {"search", "999999"}}
                                 << nothing;
    QTest::newRow("member without id") << "get_q" << Params{{"type", "user_q_on_id"}} << nothing;
    QTest::newRow("unknown member")
        << "get_q" << Params{{"type", "user_a_on_id"}, {"search", "999999"}} << nothing;
    QTest::newRow("negative member")
        << "get_q" << Params{{"type", "user_q_on_id"}, {"search", "-1"}} << nothing;
    QTest::newRow("refresh without date") << "get_new_q" << Params{{"type", "28"}} << nothing;
    QTest::newRow("refresh junk date")
        << "get_new_q" << Params{{"type", "28"}, {"sqldate", "yesterday"}} << nothing;
    QTest::newRow("refresh impossible date")
        << "get_new_q" << Params{{"type", "28"}, {"sqldate", "2024-02-30 10:00:00"}} << nothing;
    QTest::newRow("refresh date with sql")
        << "get_new_q" << Params{{"type", "28"}, {"sqldate", "2000-01-01 00:00:00' OR '1'='1"}}
        << nothing;
    QTest::newRow("refresh unknown kind")
        << "get_new_q" << Params{{"type", "999"}, {"sqldate", "2000-01-01 00:00:00"}} << nothing;
    QTest::newRow("refresh junk answer id")
        << "get_new_q"
        << Params{{"type", "402"}, {"sqldate", "2000-01-01 00:00:00"}, {"first_answer_id", "x"}}
        << records;
    QTest::newRow("refresh negative answer id")
        << "get_new_q"
        << Params{{"type", "402"}, {"sqldate", "2000-01-01 00:00:00"}, {"first_answer_id", "-3"}}
        << records;
}

void TestFeeds::oddRequests() {
    QFETCH(QString, method);
    QFETCH(Params, params);
    QFETCH(QString, expected);
    HttpResult raw;
    const QJsonObject reply =
        callService(_base, envelope(method, demoDevice, demoId) + params, &raw);
    QCOMPARE(raw.status, 200);
    QCOMPARE(reply.value("method").toString(), method);
    if (expected == "nothing") {
        QVERIFY2(reply == QJsonObject({{"method", method}}), jsonText(reply));
    } else if (expected == "records") {
        const QJsonArray rows = reply.value("questions").toArray();
        QCOMPARE(rows.size(), 10);
    } else {
        QCOMPARE(reply.value("questions"), getQ({{"type", "28"}}, 0).value("questions"));
    }
}

void TestFeeds::seedingIsIdempotent() {
    const QStringList tables = {
        "members",          "devices",        "smiles",         "questions",     "answers",
        "poll_variants",    "answer_votes",   "tags",           "question_tags", "tag_follows",
        "question_follows", "member_follows", "question_views", "photos"};
    auto counts = [&](SiteServer& server) {
        QStringList result;
        for (const QString& table : tables) {
            result << table + ": " +
                          server.context()
                              .database()
                              .scalar("SELECT COUNT(*) FROM " + table)
                              .toString();
        }
        return result;
    };
    QTemporaryDir dir;
    QStringList before;
    QJsonObject pageBefore;
    {
        SiteServer server(dir.path(), siteOptions(dir.path()));
        QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
        before = counts(server);
        pageBefore = call(server.baseUrl(), "get_q", demoDevice, demoId, {{"type", "28"}});
        QVERIFY(server.context().database().scalar("SELECT COUNT(*) FROM questions").toInt() >=
                150);
    }
    SiteServer server(dir.path(), siteOptions(dir.path()));
    QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
    QCOMPARE(counts(server), before);
    QCOMPARE(call(server.baseUrl(), "get_q", demoDevice, demoId, {{"type", "28"}}), pageBefore);
    // The photos the rows point at are pictures the site serves.
    const QStringList paths = [&] {
        QStringList list;
        QSqlQuery query = server.context().database().run("SELECT DISTINCT path FROM photos");
        while (query.next())
            list << query.value(0).toString();
        return list;
    }();
    QCOMPARE(paths.size(), DemoQuestions::photoFiles().size());
    for (const QString& path : paths) {
        const HttpResult picture = httpGet(server.baseUrl().resolved(QUrl(path)));
        QCOMPARE(picture.status, 200);
        QCOMPARE(QImage::fromData(picture.body).size(), QSize(800, 600));
    }
}

void TestFeeds::oldDataFolderMigrates() {
    if (onPostgres())
        QSKIP("a data folder of the previous site is an SQLite file; PostgreSQL came later");
    QTemporaryDir dir;
    // A data folder as the previous site left it: its schema, its seeded members and smiles,
    // the demo device linked, and a question with an answer stored with integer dates.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "previous");
        db.setDatabaseName(dir.filePath("site.sqlite"));
        QVERIFY(db.open());
        QSqlQuery sql(db);
        const QStringList statements = {
            "CREATE TABLE site_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
            "CREATE TABLE members (id INTEGER PRIMARY KEY AUTOINCREMENT, lang TEXT NOT NULL"
            " DEFAULT 'ru', email TEXT NOT NULL DEFAULT '', sex INTEGER NOT NULL DEFAULT 0,"
            " bd TEXT NOT NULL DEFAULT '0000-00-00', rating INTEGER NOT NULL DEFAULT 0,"
            " name TEXT NOT NULL DEFAULT '', surname TEXT NOT NULL DEFAULT '', ava TEXT NOT"
            " NULL DEFAULT '', soc TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL"
            " DEFAULT 0)",
            "CREATE TABLE devices (device_key TEXT PRIMARY KEY, member_id INTEGER REFERENCES"
            " members(id) ON DELETE SET NULL, first_seen INTEGER NOT NULL, last_seen INTEGER"
            " NOT NULL)",
            "CREATE INDEX devices_member ON devices(member_id)",
            "CREATE TABLE login_tokens (token_hash TEXT PRIMARY KEY, device_key TEXT NOT NULL,"
            " provider TEXT NOT NULL, created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL,"
            " member_id INTEGER REFERENCES members(id) ON DELETE CASCADE, used_at INTEGER)",
            "CREATE INDEX login_tokens_device ON login_tokens(device_key)",
            "CREATE INDEX login_tokens_expiry ON login_tokens(expires_at)",
            "CREATE TABLE smiles (id INTEGER PRIMARY KEY AUTOINCREMENT, symbol TEXT NOT NULL"
            " UNIQUE, path TEXT NOT NULL, position INTEGER NOT NULL)",
            "CREATE TABLE questions (id INTEGER PRIMARY KEY AUTOINCREMENT, member_id INTEGER"
            " NOT NULL REFERENCES members(id), title TEXT NOT NULL DEFAULT '', text TEXT NOT"
            " NULL DEFAULT '', created_at INTEGER NOT NULL DEFAULT 0)",
            "CREATE INDEX questions_member ON questions(member_id)",
            "CREATE TABLE answers (id INTEGER PRIMARY KEY AUTOINCREMENT, question_id INTEGER"
            " NOT NULL REFERENCES questions(id) ON DELETE CASCADE, parent_id INTEGER REFERENCES"
            " answers(id) ON DELETE CASCADE, member_id INTEGER NOT NULL REFERENCES members(id),"
            " text TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL DEFAULT 0, is_read"
            " INTEGER NOT NULL DEFAULT 0)",
            "CREATE INDEX answers_question ON answers(question_id)",
            "CREATE INDEX answers_parent ON answers(parent_id)",
            "INSERT INTO site_meta VALUES ('seeded.members', '1'), ('seeded.smiles', '1'),"
            " ('demo.member', '1')",
            "INSERT INTO smiles (symbol, path, position) VALUES (':)', 'img/smiles/smile.png', 0)",
            "INSERT INTO questions (member_id, title, created_at) VALUES (1, 'Old question',"
            " 1700000000)",
            "INSERT INTO answers (question_id, member_id, text, created_at) VALUES (1, 2,"
            " 'Old answer', 1700000100)",
            "PRAGMA user_version = 1",
        };
        for (const QString& statement : statements)
            QVERIFY2(sql.exec(statement), qPrintable(statement));
        for (int i = 1; i <= 8; ++i) {
            QVERIFY(sql.exec(QStringLiteral("INSERT INTO members (name, surname, ava, rating)"
                                            " VALUES ('Old%1', 'Member', 'img/ava/%1.png', %1)")
                                 .arg(i)));
        }
        sql.prepare("INSERT INTO devices VALUES (?, 1, 0, 0)");
        sql.addBindValue(MemberStore::deviceKey(demoDevice));
        QVERIFY(sql.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase("previous");

    for (int start = 0; start < 2; ++start) {
        SiteServer server(dir.path(), siteOptions(dir.path()));
        QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
        Database& db = server.context().database();
        QCOMPARE(db.schemaVersion(), Database::SCHEMA_VERSION);
        // Members and the link are as they were (the people part adds its own after them);
        // the old rows kept, their dates carried over.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM members").toInt(), 8 + DemoPeople::EXTRA_MEMBERS);
        QCOMPARE(db.scalar("SELECT group_concat(name, ',') FROM members WHERE id <= 8").toString(),
                 QStringLiteral("Old1,Old2,Old3,Old4,Old5,Old6,Old7,Old8"));
        const QJsonObject user =
            call(server.baseUrl(), "first", demoDevice, "0").value("user").toObject();
        QCOMPARE(user.value("id").toInt(), 1);
        QCOMPARE(user.value("name").toString(), QStringLiteral("Old1"));
        QCOMPARE(db.scalar("SELECT created FROM questions WHERE title = 'Old question'").toString(),
                 QStringLiteral("2023-11-14 22:13:20"));
        QCOMPARE(db.scalar("SELECT created FROM answers WHERE text = 'Old answer'").toString(),
                 QStringLiteral("2023-11-14 22:15:00"));
        // The questions came with this start and only once.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM questions").toInt(),
                 1 + _server->context()
                         .database()
                         .scalar("SELECT COUNT(*) FROM questions WHERE title NOT LIKE 'Zq %'")
                         .toInt());
        QCOMPARE(db.meta("seeded.questions"), QStringLiteral("1"));
        const QJsonArray mine = call(server.baseUrl(), "get_q", demoDevice, demoId,
                                     {{"type", "401"}, {"from", "0"}, {"to", "9"}})
                                    .value("questions")
                                    .toArray();
        QCOMPARE(mine.size(), 10);
        QCOMPARE(mine.first().toObject().value("name").toString(), QStringLiteral("Old1"));
        // The old question is searched like new ones: its search keys were filled in.
        const QJsonArray found =
            call(server.baseUrl(), "get_q", demoDevice, demoId,
                 {{"type", "255"}, {"search", "OLD QUESTION"}, {"from", "0"}, {"to", "9"}})
                .value("questions")
                .toArray();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().toObject().value("title").toString(),
                 QStringLiteral("Old question"));
    }
}

QTEST_MAIN(TestFeeds)
#include "tst_feeds.moc"
