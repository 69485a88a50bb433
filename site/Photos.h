#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Database;
class QHostAddress;
class ServiceRequest;

// Photos of questions and answers. An upload comes before the question or answer that shows
// it and waits, unattached, for PENDING_SECONDS. The upload address names the device (`imei`)
// and its member (`my_id`), as the service's requests do: an upload without a device, or whose
// member is not the device's, is refused, and an upload is taken only by a new_q or new_answer
// of the device that sent it, the first one that names its id; nothing can take it after that.
// Ids are random all the same, so one upload's id says nothing about another's.
//
// An upload is taken only as a raster picture, told by its bytes (PNG, JPEG, GIF, WebP, BMP;
// never SVG or anything else, whatever its type claims), of at most the upload body limit
// (HttpLimits::uploadLimit, which the front door holds bodies to already) and MAX_PIXELS, and
// only when it decodes. It is stored re-encoded under a name of the site's own, at most
// MAX_SIDE pixels on its longer side, turned as the camera meant it, without the camera's
// metadata (the place it was taken among them): JPEG, or PNG when it has transparency.
class Photos {
public:
    Photos(Database& db, const QString& imgDir);

    static constexpr qint64 PENDING_SECONDS = 24 * 3600;
    // Pixels of a picture decoded at all: a 48-megapixel camera's full frames pass, a small
    // file that claims a vast picture does not.
    static constexpr qint64 MAX_PIXELS = 50 * 1000 * 1000;
    static constexpr int MAX_SIDE = 2048;
    // Uploads from one address that wait for their question or answer at one time.
    static constexpr int MAX_PENDING_PER_ADDRESS = 50;

    struct Upload {
        qint64 id = 0;  // the photo id, when stored
        int status = 0; // HTTP status of the answer: 200 when stored
        QString error;  // why not, when not
    };
    // Checks, stores and records one uploaded file of at most maxBytes from the address and the
    // device (a valid device id; the caller has checked its member); expired pending uploads
    // are cleared on the way.
    Upload store(const QByteArray& bytes, const QHostAddress& from, qint64 maxBytes,
                 const QString& deviceId);
    // The picture format the bytes begin with ("png", "jpeg", "gif", "webp", "bmp"), or empty.
    static QByteArray formatOf(const QByteArray& bytes);
    // Drops pending uploads older than PENDING_SECONDS, rows and files; returns how many.
    int purgeExpired();

    // The photo ids a request names as upload1, upload2, ... (up to MAX_PHOTOS), in that
    // order, each once; values that are no positive numbers are left out.
    static QList<qint64> requested(const ServiceRequest& request);

    // Puts each pending upload of the device among ids on the question or the answer (give
    // the other as 0), in the order given, for the member, and returns those it took. Ids that
    // are unknown, another device's, taken already or expired are passed over. Runs in the
    // caller's transaction.
    QList<qint64> attach(const QList<qint64>& ids, qint64 questionId, qint64 answerId,
                         qint64 memberId, const QString& deviceId);

private:
    static QString addressKey(const QHostAddress& address);

    Database& _db;
    QString _imgDir;
};
