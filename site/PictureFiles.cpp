/*
 * Turns a percent-encoded request path into a picture reply. resolve() maps the path to a real
 * file below the root folder, or to an empty string, and respond() reads that file whole and
 * labels it. The suffix table in mimeType() serves both: it decides which files resolve() lets
 * through and names the content type respond() sends. Refusals and failures to open all end in the
 * same 404.
 */
#include "PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerResponse>

PictureFiles::PictureFiles(const QString& rootDir) : _root(rootDir) {}

QByteArray PictureFiles::mimeType(const QString& suffix) {
    const QString s = suffix.toLower();
    if (s == u"png")
        return QByteArrayLiteral("image/png");
    if (s == u"jpg" || s == u"jpeg")
        return QByteArrayLiteral("image/jpeg");
    if (s == u"gif")
        return QByteArrayLiteral("image/gif");
    if (s == u"webp")
        return QByteArrayLiteral("image/webp");
    return {};
}

QString PictureFiles::resolve(const QByteArray& encodedPath) const {
    QStringList segments;
    // The split comes before the decoding, so an encoded slash cannot act as a separator:
    // "a%2Fb.png" stays one segment, "a/b.png", which the test below refuses.
    for (const QByteArray& raw : encodedPath.split('/')) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
        const QString segment = QString::fromUtf8(bytes);
        if (segment.isEmpty() || segment.startsWith(u'.') || bytes.contains('\0') ||
            bytes.contains('/') || bytes.contains('\\'))
            return {};
        segments << segment;
    }
    if (segments.isEmpty())
        return {};

    const QString root = QFileInfo(_root).canonicalFilePath();
    if (root.isEmpty())
        return {};
    const QFileInfo file(root + u'/' + segments.join(u'/'));
    if (!file.isFile() || mimeType(file.suffix()).isEmpty())
        return {};
    // Links may point anywhere; only what really lies inside the folder is served.
    const QString real = file.canonicalFilePath();
    // The slash after the root matters: without it a sibling folder "img2" would pass as lying
    // inside "img".
    if (real.isEmpty() || !real.startsWith(root + u'/'))
        return {};
    return real;
}

QHttpServerResponse PictureFiles::respond(const QByteArray& encodedPath) const {
    const QString path = resolve(encodedPath);
    QFile file(path);
    if (path.isEmpty() || file.size() > MAX_FILE_SIZE || !file.open(QIODevice::ReadOnly))
        return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
    QHttpServerResponse response(mimeType(QFileInfo(path).suffix()), file.readAll());
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("max-age=3600"));
    return response;
}
