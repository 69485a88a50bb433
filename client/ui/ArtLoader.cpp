/*
 * Turns a drawing's name or raw SVG bytes into a new ArtPart tree. Named drawings go through
 * cached(), which parses a resource on first use and hands the same ArtDrawing to later callers,
 * while fromData() parses on every call. Both routes end in an ArtPart built from the drawing's
 * root node, which shares ownership of the drawing.
 */
#include "ArtLoader.h"

#include "ArtDrawing.h"
#include "ArtPart.h"
#include "Fonts.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

std::shared_ptr<const ArtDrawing> read(const QByteArray& svg, const QString& name) {
    std::shared_ptr<ArtDrawing> d = ArtDrawing::parse(svg, name);
    if (!d->isValid())
        qCWarning(lcVopramo, "Drawing \"%s\" cannot be read: %s", qUtf8Printable(name),
                  qUtf8Printable(d->error()));
    return d;
}

// Failures are cached too: a missing or unreadable drawing is stored as an invalid, empty one, so
// its warning is logged on the first request only and callers never get null.
std::shared_ptr<const ArtDrawing> cached(const QString& name) {
    static QHash<QString, std::shared_ptr<const ArtDrawing>> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return it.value();
    Fonts::install(); // brings the resources in and the fonts the text parts name
    // Names come from code, but a name is never allowed to reach outside the art folder.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]+$"));
    QByteArray bytes;
    bool found = false;
    if (valid.match(name).hasMatch()) {
        QFile file(QStringLiteral(":/art/%1.svg").arg(name));
        found = file.open(QIODevice::ReadOnly);
        if (found)
            bytes = file.readAll();
    }
    std::shared_ptr<const ArtDrawing> d;
    if (found) {
        d = read(bytes, name);
    } else {
        qCWarning(lcVopramo, "Drawing \"%s\" does not exist", qUtf8Printable(name));
        d = ArtDrawing::parse(QByteArray(), name);
    }
    cache.insert(name, d);
    return d;
}

} // namespace

ArtPart* ArtLoader::load(const QString& name, QGraphicsItem* parent) {
    std::shared_ptr<const ArtDrawing> d = cached(name);
    return new ArtPart(d, d->root(), parent);
}

ArtPart* ArtLoader::fromData(const QByteArray& svg, const QString& name, QGraphicsItem* parent) {
    Fonts::install();
    std::shared_ptr<const ArtDrawing> d = read(svg, name);
    return new ArtPart(d, d->root(), parent);
}

bool ArtLoader::exists(const QString& name) {
    Fonts::install();
    // Asked before cached(), so that probing for an absent name neither logs a warning nor leaves
    // an empty entry in the cache.
    if (!QFile::exists(QStringLiteral(":/art/%1.svg").arg(name)))
        return false;
    return cached(name)->isValid();
}

QStringList ArtLoader::drawings() {
    Fonts::install();
    QStringList names;
    const QStringList files =
        QDir(QStringLiteral(":/art")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    // Lists files by name without parsing them, so a listed drawing can still fail exists().
    // Dropping 4 characters removes ".svg".
    for (const QString& f : files)
        names.append(f.chopped(4));
    return names;
}
