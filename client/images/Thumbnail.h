#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The chooser's square thumbnails and their cache on the device. A picture is decoded in full
// once in the life of the cache: its 200 by 200 thumbnail is written beside the others under
// the user's directory and every later showing reads that small file only. A thumbnail file is
// never made again once it exists, even when its picture changes.
//
// Pictures are the member's own files, but any application can put files in a picture folder,
// so they are read as RegularFile does (no link, FIFO or device; at most MAX_FILE_BYTES),
// decoded as raster formats only, told by their bytes (PNG, JPEG, GIF, WebP, BMP), and refused
// when they claim more than MAX_PIXELS. Everything here is safe to run on a worker thread.
class Thumbnail {
public:
    static constexpr int SIZE = 200;
    // The cache folder below the user's directory, and the extension of its files, which also
    // chooses the encoder: "png" gives PNG, anything else JPEG at JPEG_QUALITY.
    static inline const QString THMB_PATH = QStringLiteral(".vpm/.thumbnails/");
    static inline const QString THMB_EXT = QStringLiteral("jpg");
    static constexpr int JPEG_QUALITY = 80;
    // Larger picture files are not read for a thumbnail (nor uploaded, see ImgChooserItem).
    static constexpr qint64 MAX_FILE_BYTES = 64 * 1024 * 1024;
    // Pictures that claim more pixels than this are not decoded: the site takes no more.
    static constexpr qint64 MAX_PIXELS = 50 * 1000 * 1000;

    // The cache file of `picture`: the user's directory, THMB_PATH, then the picture's path
    // below the user's directory (its whole path when it lies elsewhere), with the text after
    // its last "." replaced by `ext`.
    static QString cachePath(const QString& picture, const QString& userDir,
                             const QString& ext = THMB_EXT);
    // The thumbnail of `image`: SIZE by SIZE on opaque white, the centred square of the
    // picture scaled to fill it (a small picture is enlarged the same way).
    static QImage fromPicture(const QImage& image);
    // Decodes a picture file (see above); null when it is not one we take. `minSide` asks for
    // a picture whose shorter side is at least that many pixels, decoded smaller where the
    // format allows it (0: the full size).
    static QImage decodeFile(const QString& path, int minSide = 0);
    // Writes `thumb` to `path` with the encoder `ext` chooses, making missing folders. The file
    // appears whole or not at all, so a half-written thumbnail can never stand in the cache.
    static bool write(const QImage& thumb, const QString& path, const QString& ext = THMB_EXT);

    // The thumbnail of `picture` as the chooser shows it: from the cache when its file is
    // there; otherwise made from the picture, written to the cache and read back from it.
    // A cache file that does not decode is passed over (and left alone) for a thumbnail made
    // from the picture. Null when neither gives a picture.
    static QImage load(const QString& picture, const QString& userDir,
                       const QString& ext = THMB_EXT);
};
