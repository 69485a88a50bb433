/*
 * Fetches a block's pictures and keeps their bitmaps in arrival order. start() asks a loader for
 * each address whose bitmap is not here; a cached picture goes straight through take(), while the
 * rest wait under _holder until their callback calls take() and emits pictureArrived(). release()
 * empties the bitmaps but leaves the entries, so the next start() refills the same places.
 */
#include "RemotePictures.h"

#include "ThreadBlock.h"
#include "core/Json.h"
#include "ui/ImgLoader.h"
#include "ui/Layer.h"

#include <QGraphicsPixmapItem>
#include <QJsonArray>

RemotePictures::RemotePictures(const QStringList& addresses, double w, double h, QObject* parent)
    : QObject(parent), _addresses(addresses.mid(0, MAX_PICTURES)), _w(w), _h(h),
      _holder(std::make_unique<Layer>()) {}

// Defined here, where Layer is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
RemotePictures::~RemotePictures() = default;

QStringList RemotePictures::photoAddresses(const QJsonValue& photo) {
    QStringList out;
    if (!photo.isArray())
        return out;
    const QJsonArray list = photo.toArray();
    for (const QJsonValue& v : list) {
        // Counts accepted addresses, not list entries: blanks and non-texts before this point use
        // up no place.
        if (out.size() == MAX_PICTURES)
            break;
        if (!v.isString() || v.toString().trimmed().isEmpty())
            continue;
        out << ThreadBlock::siteAddress(v.toString().trimmed());
    }
    return out;
}

QList<RemotePictures::Picture> RemotePictures::arrived() const {
    QList<Picture> out;
    for (const Picture& p : _arrived) {
        if (!p.bitmap.isNull())
            out << p;
    }
    return out;
}

void RemotePictures::release() {
    _started = false;
    for (Picture& p : _arrived)
        p.bitmap = QPixmap();
    // Loads on the way go with their loaders and parts.
    const auto loaders = findChildren<ImgLoader*>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(loaders);
    qDeleteAll(_holder->childItems());
}

// A null part, or one without a bitmap, changes nothing, so a failed load adds no entry.
void RemotePictures::take(const QString& address, QGraphicsObject* part) {
    const auto children = part ? part->childItems() : QList<QGraphicsItem*>();
    auto* pixmap =
        children.isEmpty() ? nullptr : dynamic_cast<QGraphicsPixmapItem*>(children.first());
    if (!pixmap || pixmap->pixmap().isNull())
        return;
    // The bitmap's own size times the part's scale: 200 wide at scale 0.5 is shown 100 wide.
    const Picture picture{pixmap->pixmap(), address, pixmap->boundingRect().size() * part->scale()};
    // A picture that was here before takes its old place again.
    for (Picture& p : _arrived) {
        if (p.address == address && p.bitmap.isNull()) {
            p = picture;
            return;
        }
    }
    _arrived << picture;
}

void RemotePictures::start() {
    if (_started)
        return;
    _started = true;
    for (const QString& address : std::as_const(_addresses)) {
        bool here = false;
        for (const Picture& p : std::as_const(_arrived))
            here = here || (p.address == address && !p.bitmap.isNull());
        if (here)
            continue;
        auto* loader = new ImgLoader(this);
        QGraphicsObject* part = loader->load(address, ImgLoader::ALIGN_TOP_LEFT, _w, _h);
        // No signal is raised on this path; the caller reads arrived() after start() returns.
        if (!part->childItems().isEmpty()) {
            // The cache had it: here at once, without waiting for the callback's turn.
            take(address, part);
            delete loader;
            delete part;
            continue;
        }
        part->setParentItem(_holder.get());
        loader->onLoad(ImgLoader::PartCallback([this, loader, address](QGraphicsObject* got) {
            take(address, got);
            // The bitmap is ours now; the part and its loader have done their work.
            if (got)
                got->deleteLater();
            loader->deleteLater();
            emit pictureArrived();
        }));
    }
}
