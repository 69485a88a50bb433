#pragma once

#include <QList>
#include <QString>

class Database;

// The demo's big thread: one open question with 1,000 answers and comments, for the
// benchmarks and for trying long threads in the client. A third of the rows are comments;
// two of them are chains 50 levels deep, the others reply a few levels down. Many rows carry
// smiles, some long texts, about one in eight a photo; answers have votes. Everything in it
// is read, so it brings nobody news, and the question belongs to a member other than the
// demo member, whose feeds keep their shape.
//
// seed() writes into the caller's transaction (DemoSeeder's) and does not commit.
class DemoThread {
public:
    DemoThread(Database& db, const QString& imgDir);

    static constexpr int ROWS = 1000;
    static constexpr int CHAIN_DEPTH = 50;
    // The thread is the community's latest: its rows fill the last two days, and the rest of
    // the demo content ends before them (DemoSeeder), so that ids keep growing with dates as
    // on a live site, which the feeds' refresh by answer id relies on.
    static constexpr qint64 SPAN_SECONDS = 2 * 86400;

    // members: the demo community (the demo member first); nowSecs: the moment the thread
    // leads up to. The question's id, or 0 with errorString().
    qint64 seed(const QList<qint64>& members, qint64 nowSecs);
    QString errorString() const { return _error; }

    // site_meta key holding the big thread's question id.
    static QString metaKey() { return QStringLiteral("demo.thread"); }

private:
    qint64 fail(const QString& what);

    Database& _db;
    QString _imgDir;
    QString _error;
};
