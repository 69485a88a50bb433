/*
 * Takes in uploaded pictures and later ties them to a question or an answer. store() checks the
 * bytes, decodes and re-encodes the picture, writes the file and adds a row with neither question
 * nor answer: the photo is pending. requested() reads the photo ids a request names, and attach()
 * claims those that are still pending, recent and from the same device. purgeExpired() removes
 * pending photos that were not claimed in time. The photos table is the shared state, and the two
 * NULL columns are what marks a photo as pending.
 */
#include "Photos.h"

#include "Database.h"
#include "MemberStore.h"
#include "ServiceRequest.h"
#include "SiteConstants.h"
#include "SqlDate.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSqlQuery>
#include <climits>
#include <cstring>

namespace {

// Part of both the path on disk and the path in the table. If it changes, rows stored earlier fail
// the prefix test in purgeExpired() and their files stay behind.
const QString uploadFolder = QStringLiteral("uploads");

Photos::Upload refusal(int status, const char* why) {
    Photos::Upload upload;
    upload.status = status;
    upload.error = QString::fromLatin1(why);
    return upload;
}

// Four 32-bit words make 32 hex digits. Such a name has no slash and no leading dot, which
// purgeExpired() requires before it removes a file.
QString randomName() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

} // namespace

Photos::Photos(Database& db, const QString& imgDir) : _db(db), _imgDir(imgDir) {}

QList<qint64> Photos::requested(const ServiceRequest& request) {
    QList<qint64> ids;
    for (int n = 1; n <= SiteConstants::MAX_PHOTOS; ++n) {
        // Gaps and repeats are allowed: the values 5, 0, 5, 9 give the list 5, 9. The order is
        // kept, as attach() derives the positions from it.
        const qint64 id = request.number(QStringLiteral("upload%1").arg(n)).value_or(0);
        if (id > 0 && !ids.contains(id))
            ids << id;
    }
    return ids;
}

QList<qint64> Photos::attach(const QList<qint64>& ids, qint64 questionId, qint64 answerId,
                             qint64 memberId, const QString& deviceId) {
    QList<qint64> attached;
    // True when both targets are given or neither is; a photo belongs to exactly one of them.
    if ((questionId > 0) == (answerId > 0) || !MemberStore::isValidDeviceId(deviceId))
        return attached;
    const QString device = MemberStore::deviceKey(deviceId);
    // The same cutoff as in purgeExpired(), from the other side: a photo exactly at the limit can
    // still be attached, and an older one is left to the purge.
    const QString oldest = SqlDate::fromSecs(QDateTime::currentSecsSinceEpoch() - PENDING_SECONDS);
    // Positions count the photos taken so far, not the ids asked for. If 5, 8 and 9 are named and
    // 8 is refused, 5 gets position 1 and 9 gets position 2. The unused target is bound as NULL,
    // since a 0 there would not pass the IS NULL tests.
    for (const qint64 id : ids) {
        // The conditions make taking a photo a single step: of two requests naming it, one
        // finds it pending and the other finds it taken.
        QSqlQuery query =
            _db.run(QStringLiteral("UPDATE photos SET question_id = ?, answer_id = ?, position = ?,"
                                   " member_id = ? WHERE id = ? AND question_id IS NULL"
                                   " AND answer_id IS NULL AND created >= ? AND uploaded_by = ?"),
                    {questionId > 0 ? QVariant(questionId) : QVariant(),
                     answerId > 0 ? QVariant(answerId) : QVariant(), int(attached.size()) + 1,
                     memberId, id, oldest, device});
        if (query.isActive() && query.numRowsAffected() == 1)
            attached << id;
    }
    return attached;
}

// Judges by the leading bytes alone, not by a file name or a declared type. The result doubles as
// the format name for QImageReader, and an empty result means unknown.
QByteArray Photos::formatOf(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    // RIFF is a container for other media too, so the type at offset 8, after the four size bytes,
    // has to be checked as well.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    // "BM", then the file's size and, after the reserved words, the start of the pixels.
    if (bytes.size() >= 26 && bytes.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    return {};
}

QString Photos::addressKey(const QHostAddress& address) {
    bool v4 = false;
    // An IPv4 address mapped into IPv6 is brought back to its plain form, so the same sender gets
    // one key, and one pending limit, whichever way the socket reports it.
    const quint32 ipv4 = address.toIPv4Address(&v4);
    const QString text = v4 ? QHostAddress(ipv4).toString() : address.toString();
    return QString::fromLatin1(
        QCryptographicHash::hash("vopramo-upload-from:" + text.toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

int Photos::purgeExpired() {
    const QString oldest = SqlDate::fromSecs(QDateTime::currentSecsSinceEpoch() - PENDING_SECONDS);
    // The limit bounds the work one upload has to wait for; what is left over goes with later
    // calls.
    QSqlQuery query = _db.run(QStringLiteral("SELECT id, path FROM photos WHERE question_id IS NULL"
                                             " AND answer_id IS NULL AND created < ? LIMIT 200"),
                              {oldest});
    int dropped = 0;
    while (query.isActive() && query.next()) {
        const qint64 id = query.value(0).toLongLong();
        const QString path = query.value(1).toString();
        // The row goes before the file. If the statement fails, the file is kept and a later purge
        // finds the row again.
        if (!_db.run(QStringLiteral("DELETE FROM photos WHERE id = ? AND question_id IS NULL"
                                    " AND answer_id IS NULL"),
                     {id})
                 .isActive())
            continue;
        ++dropped;
        // Only files of our own naming, in our own folder; a path in the table never leads
        // elsewhere.
        const QString prefix = QStringLiteral("img/") + uploadFolder + u'/';
        const QString name = path.mid(prefix.size());
        // "img/uploads/ab.jpg" leaves "ab.jpg" and is removed. A path outside the prefix, one with
        // a further slash, or a name such as ".." loses its row but no file is touched.
        if (path.startsWith(prefix) && !name.isEmpty() && !name.contains(u'/') &&
            !name.startsWith(u'.'))
            QFile::remove(_imgDir + u'/' + uploadFolder + u'/' + name);
    }
    return dropped;
}

Photos::Upload Photos::store(const QByteArray& bytes, const QHostAddress& from, qint64 maxBytes,
                             const QString& deviceId) {
    if (!MemberStore::isValidDeviceId(deviceId))
        return refusal(400, "no device");
    // Runs before the count below, so that expired uploads do not use up the sender's allowance.
    purgeExpired();
    if (bytes.isEmpty())
        return refusal(400, "empty upload");
    if (bytes.size() > maxBytes)
        return refusal(413, "too large");
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return refusal(415, "not a picture");

    const QString source = addressKey(from);
    // Counts just the photos still waiting, so attaching one frees a place for the next upload.
    const qint64 pending =
        _db.scalar(QStringLiteral("SELECT COUNT(*) FROM photos WHERE uploaded_from = ?"
                                  " AND question_id IS NULL AND answer_id IS NULL"),
                   {source}, 0)
            .toLongLong();
    if (pending >= MAX_PENDING_PER_ADDRESS)
        return refusal(429, "too many uploads waiting");

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format the bytes show, and no other: the reader must not guess again.
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    // Asks for the size before any pixels are decoded, so that a small file announcing a huge
    // picture is refused without the memory being spent.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return refusal(415, "not a picture");
    // Widened before multiplying: 50000 by 50000 is 2,500,000,000, more than a 32-bit int can
    // hold.
    if (qint64(size.width()) * qint64(size.height()) > MAX_PIXELS)
        return refusal(413, "too many pixels");
    // Scales while decoding, and only downwards. A picture twice MAX_SIDE wide and MAX_SIDE high
    // comes out MAX_SIDE wide and half as high.
    if (qMax(size.width(), size.height()) > MAX_SIDE)
        reader.setScaledSize(size.scaled(MAX_SIDE, MAX_SIDE, Qt::KeepAspectRatio));
    // The orientation note is lost when the pixels are copied below, so the turn has to be applied
    // to the pixels here.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // A readable header does not promise readable pixels; damaged data shows up at this point.
    if (image.isNull())
        return refusal(415, "not a picture");
    // A turn by the camera's orientation after scaling can leave either side the longer one.
    if (qMax(image.width(), image.height()) > MAX_SIDE)
        image = image.scaled(MAX_SIDE, MAX_SIDE, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // Pixels only: texts the picture carried (a camera's comment, a place) would otherwise be
    // written out again.
    const bool alpha = image.hasAlphaChannel();
    // Both formats take four bytes a pixel, so source and copy have rows of equal length, 400
    // bytes for a width of 100, and can be copied row by row.
    image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QImage pixels(image.size(), image.format());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(pixels.scanLine(y), image.constScanLine(y), size_t(image.bytesPerLine()));
    image = pixels;
    const QString folder = _imgDir + u'/' + uploadFolder;
    // JPEG has no transparency, so a picture with an alpha channel becomes PNG. The same flag
    // picks the writer's format below, which keeps the extension true.
    const QString name = randomName() + (alpha ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    if (!QDir().mkpath(folder))
        return refusal(500, "cannot store");
    // QSaveFile writes to a temporary file and puts it under its name at commit(), so a failed
    // write leaves no half picture there.
    QSaveFile file(folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly))
        return refusal(500, "cannot store");
    QImageWriter writer(&file, alpha ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    if (!alpha)
        writer.setQuality(85);
    if (!writer.write(image) || !file.commit())
        return refusal(500, "cannot store");

    // Random ids, so that one upload's id says nothing about the next; a clash, rare as it is,
    // just draws again.
    const QString path = QStringLiteral("img/") + uploadFolder + u'/' + name;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The upper bound is excluded, so ids run from 1 to INT_MAX - 1. They must be above 0, or
        // requested() would ignore them.
        const qint64 id = QRandomGenerator::system()->bounded(1, INT_MAX);
        QSqlQuery insert =
            _db.run(QStringLiteral("INSERT INTO photos (id, member_id, path, created,"
                                   " uploaded_from, uploaded_by) VALUES"
                                   " (?, NULL, ?, ?, ?, ?) ON CONFLICT DO NOTHING"),
                    {id, path, SqlDate::now(), source, MemberStore::deviceKey(deviceId)});
        // An inactive query is a database failure and ends the attempts; zero affected rows mean
        // the id was taken, and the loop goes on.
        if (!insert.isActive())
            break;
        if (insert.numRowsAffected() == 1) {
            Upload upload;
            upload.id = id;
            upload.status = 200;
            return upload;
        }
    }
    // No row names this file, and purgeExpired() finds files through rows, so it would otherwise
    // stay on disk for good.
    QFile::remove(folder + u'/' + name);
    return refusal(500, "cannot store");
}
