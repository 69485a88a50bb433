#pragma once

#include <QList>
#include <QString>

class Database;
class ServiceRequest;

// Photos of questions and answers. An upload comes before the question or answer that shows
// it and waits, unattached, for PENDING_SECONDS; the first new_q or new_answer that names its
// id takes it, and nothing else can take it after that. The upload address carries no device
// id, so an upload's ids are random (only the device that uploaded knows one) rather than
// counted up.
class Photos {
public:
    Photos(Database& db, const QString& imgDir);

    static constexpr qint64 PENDING_SECONDS = 24 * 3600;

    // The photo ids a request names as upload1, upload2, ... (up to MAX_PHOTOS), in that
    // order, each once; values that are no positive numbers are left out.
    static QList<qint64> requested(const ServiceRequest& request);

    // Puts each pending upload among ids on the question or the answer (give the other as
    // 0), in the order given, for the member, and returns those it took. Ids that are unknown,
    // taken already or expired are passed over. Runs in the caller's transaction.
    QList<qint64> attach(const QList<qint64>& ids, qint64 questionId, qint64 answerId,
                         qint64 memberId);

private:
    Database& _db;
    QString _imgDir;
};
