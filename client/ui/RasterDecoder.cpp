#include "RasterDecoder.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <cmath>

namespace {

// The canvas a GIF's first frame is drawn on. Qt's reader may report the first frame's own
// size while it draws that frame on a canvas of the logical screen's size (65535 by 65535 at
// most, from a 40-byte file), grown to wherever the frame is placed; the larger of the two is
// what it may allocate. Invalid when the bytes hold no frame.
QSize gifCanvas(const QByteArray& b) {
    const auto byte = [&b](qsizetype i) { return i < b.size() ? int(uchar(b.at(i))) : -1; };
    const auto word = [&byte](qsizetype i) {
        return byte(i) < 0 || byte(i + 1) < 0 ? -1 : byte(i) | (byte(i + 1) << 8);
    };
    const int screenW = word(6);
    const int screenH = word(8);
    const int flags = byte(10);
    if (flags < 0)
        return {};
    qsizetype i = 13;
    if (flags & 0x80)
        i += 3 * (qsizetype(2) << (flags & 7)); // the global colour table
    while (i < b.size()) {
        const int block = byte(i);
        if (block == 0x2C) {
            const int left = word(i + 1);
            const int top = word(i + 3);
            const int w = word(i + 5);
            const int h = word(i + 7);
            if (left < 0 || top < 0 || w < 0 || h < 0)
                return {};
            return QSize(qMax(screenW, left + w), qMax(screenH, top + h));
        }
        if (block != 0x21)
            return {}; // the end, or no block of a GIF
        // An extension: its label, then data blocks up to an empty one.
        i += 2;
        for (int n = byte(i); n > 0; n = byte(i))
            i += n + 1;
        if (byte(i) < 0)
            return {};
        ++i;
    }
    return {};
}

bool withinLimits(const QSize& size, int side) {
    return size.isValid() && !size.isEmpty() && size.width() <= side && size.height() <= side &&
           qint64(size.width()) * size.height() * 4 <= RasterDecoder::MAX_PICTURE_BYTES;
}

} // namespace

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
    if (!withinLimits(stored, side))
        return {};
    if (format == "gif" && !withinLimits(gifCanvas(bytes), side))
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
    // Whatever a reader said of the size, nothing past the limits is shown.
    if (image.isNull() || !withinLimits(image.size(), side))
        return {};
    if (image.width() != own.width())
        image.setDevicePixelRatio(double(image.width()) / own.width());
    return image;
}
