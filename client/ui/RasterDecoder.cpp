#include "RasterDecoder.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <cmath>

QByteArray RasterDecoder::formatOf(const QByteArray& bytes) {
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

QImage RasterDecoder::decode(const QByteArray& bytes,
                             const std::function<double(const QSize&)>& pixelsFor,
                             int largestSide) {
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the handler of that one format: without these the reader would try every plugin
    // (SVG among them) on the content once the named handler gives up.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // Photos from phones carry their orientation in EXIF; show them upright.
    reader.setAutoTransform(true);
    // The header says how big the picture claims to be: refuse absurd sizes before a single
    // pixel is allocated. A picture that cannot tell its size is refused too.
    const QSize stored = reader.size();
    const int side = largestSide > 0 ? qMin(largestSide, MAX_PICTURE_SIDE) : MAX_PICTURE_SIDE;
    if (!stored.isValid() || stored.isEmpty() || stored.width() > side || stored.height() > side ||
        qint64(stored.width()) * stored.height() * 4 > MAX_PICTURE_BYTES)
        return {};
    // Counting frames walks the blocks of an animation without decoding any of them.
    if (reader.imageCount() > MAX_FRAMES)
        return {};
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize own = turned ? stored.transposed() : stored;
    const double pixels = pixelsFor ? pixelsFor(own) : 1.0;
    // Decoding at the shown size is where the memory goes down; never decode larger than the
    // picture is, a blown-up bitmap only costs memory.
    if (std::isfinite(pixels) && pixels > 0 && pixels < 1)
        reader.setScaledSize(QSize(qMax(1, qRound(stored.width() * pixels)),
                                   qMax(1, qRound(stored.height() * pixels))));
    // Decoding also stays under the reader's process-wide allocation limit, which we leave as
    // it is: it is shared with the decoding of the member's own photos.
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() != own.width())
        image.setDevicePixelRatio(double(image.width()) / own.width());
    return image;
}
