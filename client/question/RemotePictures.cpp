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

RemotePictures::~RemotePictures() = default;

QStringList RemotePictures::photoAddresses(const QJsonValue& photo) {
    QStringList out;
    if (!photo.isArray())
        return out;
    const QJsonArray list = photo.toArray();
    for (const QJsonValue& v : list) {
        if (out.size() == MAX_PICTURES)
            break;
        if (!v.isString() || v.toString().trimmed().isEmpty())
            continue;
        out << ThreadBlock::siteAddress(v.toString().trimmed());
    }
    return out;
}

void RemotePictures::start() {
    if (_started)
        return;
    _started = true;
    for (const QString& address : std::as_const(_addresses)) {
        auto* loader = new ImgLoader(this);
        QGraphicsObject* part = loader->load(address, ImgLoader::ALIGN_TOP_LEFT, _w, _h);
        part->setParentItem(_holder.get());
        loader->onLoad(ImgLoader::PartCallback([this, loader, address](QGraphicsObject* got) {
            const auto children = got ? got->childItems() : QList<QGraphicsItem*>();
            auto* pixmap =
                children.isEmpty() ? nullptr : dynamic_cast<QGraphicsPixmapItem*>(children.first());
            if (pixmap && !pixmap->pixmap().isNull()) {
                const QSizeF shown = pixmap->boundingRect().size() * got->scale();
                _arrived << Picture{pixmap->pixmap(), address, shown};
            }
            // The bitmap is ours now; the part and its loader have done their work.
            got->deleteLater();
            loader->deleteLater();
            emit pictureArrived();
        }));
    }
}
