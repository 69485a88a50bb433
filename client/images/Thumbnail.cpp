#include "Thumbnail.h"

#include "platform/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <cmath>

namespace {

QByteArray formatOf(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    if (bytes.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    return {};
}

} // namespace

QString Thumbnail::cachePath(const QString& picture, const QString& userDir, const QString& ext) {
    const QString home = QDir::cleanPath(userDir);
    QString rel = QDir::cleanPath(picture);
    // Only a whole folder name is the user's directory: /home/anna2 is not below /home/anna.
    if (rel.startsWith(home + QLatin1Char('/')))
        rel = rel.mid(home.size());
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    const qsizetype dot = rel.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
    if (dot > slash)
        rel = rel.left(dot + 1) + ext;
    else
        rel += QLatin1Char('.') + ext;
    return home + QLatin1Char('/') + THMB_PATH + rel;
}

QImage Thumbnail::fromPicture(const QImage& image) {
    QImage thumb(SIZE, SIZE, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return thumb;
    const double w = image.width();
    const double h = image.height();
    // Narrower than high: the width fills the square and the middle of the height is kept;
    // otherwise the other way round.
    double s = 0;
    QPointF at;
    if (w < h) {
        s = SIZE / w;
        at = QPointF(0, -(s * h - s * w) / 2);
    } else {
        s = SIZE / h;
        at = QPointF(-(s * w - s * h) / 2, 0);
    }
    QPainter painter(&thumb);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(0, 0, SIZE, SIZE);
    painter.drawImage(QRectF(at, QSizeF(s * w, s * h)), image);
    painter.end();
    return thumb;
}

QImage Thumbnail::decodeFile(const QString& path, int minSide) {
    QByteArray bytes;
    if (RegularFile::read(path, MAX_FILE_BYTES, &bytes) != RegularFile::Result::Ok)
        return {};
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // That one format's handler and no other, whatever the name or the content suggest.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty() ||
        qint64(stored.width()) * stored.height() > MAX_PIXELS)
        return {};
    if (minSide > 0) {
        const double s = double(minSide) / qMin(stored.width(), stored.height());
        // JPEG decodes straight to the smaller size, which is most of a thumbnail's speed.
        if (s < 1)
            reader.setScaledSize(QSize(qMax(minSide, int(std::ceil(stored.width() * s))),
                                       qMax(minSide, int(std::ceil(stored.height() * s)))));
    }
    return reader.read();
}

bool Thumbnail::write(const QImage& thumb, const QString& path, const QString& ext) {
    if (thumb.isNull() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool png = ext == QLatin1String("png");
    QImageWriter writer(&file, png ? QByteArrayLiteral("png") : QByteArrayLiteral("jpeg"));
    if (!png)
        writer.setQuality(JPEG_QUALITY);
    if (!writer.write(thumb)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QImage Thumbnail::load(const QString& picture, const QString& userDir, const QString& ext) {
    const QString cached = cachePath(picture, userDir, ext);
    if (QFileInfo::exists(cached)) {
        const QImage fromCache = decodeFile(cached);
        if (!fromCache.isNull())
            return fromCache.size() == QSize(SIZE, SIZE) ? fromCache : fromPicture(fromCache);
        // A cache file that does not decode is never replaced (it is not ours to judge), but
        // the member still sees the picture.
        const QImage image = decodeFile(picture, SIZE);
        return image.isNull() ? QImage() : fromPicture(image);
    }
    const QImage image = decodeFile(picture, SIZE);
    if (image.isNull())
        return {};
    const QImage thumb = fromPicture(image);
    if (!write(thumb, cached, ext))
        return thumb; // a read-only storage: shown, just not kept
    // What shows is what the cache holds, so a first showing looks like every later one.
    const QImage back = decodeFile(cached);
    return back.isNull() ? thumb : back;
}
