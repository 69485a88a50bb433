#pragma once

#include <QByteArray>
#include <QString>

class QHttpServerResponse;

// Serves the pictures under DATA/img: avatars, smiles and, later, uploaded photos. Only
// existing picture files strictly inside that folder are served; any path with "..", ".",
// empty or hidden segments, backslashes or NUL bytes, or one that resolves (through links)
// outside the folder, gets 404 like a missing file.
class PictureFiles {
public:
    explicit PictureFiles(const QString& rootDir);

    // encodedPath: the request's path below "img/", still percent-encoded.
    QHttpServerResponse respond(const QByteArray& encodedPath) const;

    // The file a path names, or "" when it must not be served.
    QString resolve(const QByteArray& encodedPath) const;
    // Content type for a picture suffix, empty for anything that is not a picture we serve.
    static QByteArray mimeType(const QString& suffix);

    // Pictures beyond this size are not read into memory (the site serves small ones).
    static constexpr qint64 MAX_FILE_SIZE = 32 * 1024 * 1024;

private:
    QString _root;
};
