#include "ImgChooserItem.h"

#include "Thumbnail.h"
#include "api/HttpGet.h"
#include "core/AppInfo.h"
#include "core/DeviceInfo.h"
#include "platform/RegularFile.h"
#include "platform/StorageRoots.h"
#include "ui/ArtLoader.h"

#include <QCoreApplication>
#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>

namespace {

// What a cell shows for a picture that cannot be read or decoded: the ground with a
// crossed-out frame, so the member sees that something is there but cannot be shown.
QImage brokenPicture() {
    QImage image(ImgChooserItem::SIZE, ImgChooserItem::SIZE, QImage::Format_RGB32);
    image.fill(QColor(0xEE, 0xF2, 0xF5));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x7A, 0x85, 0x8E), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(70, 76, 60, 48), 6, 6);
    p.drawLine(QPointF(64, 136), QPointF(136, 64));
    return image;
}

} // namespace

ImgChooserItem::ImgChooserItem(QGraphicsItem* parent) : BasicUIElement(parent) {
    _art = ArtLoader::load(QStringLiteral("imgChooserItem"), this);
    // Stopped and hidden from the start, so a cell measures and shows right before init.
    if (_art) {
        _art->stop(QStringLiteral("anim"));
        _art->showPart(QStringLiteral("anim"), false);
    }
}

ImgChooserItem::~ImgChooserItem() {
    ++_generation;
    if (_loader)
        _loader->abort();
}

void ImgChooserItem::init() {
    BasicUIElement::init();
    if (_art) {
        _art->stop(QStringLiteral("anim"));
        _art->showPart(QStringLiteral("anim"), isLoading());
    }
}

void ImgChooserItem::setPhotoId(qint64 id) {
    if (id > 0)
        toggle(1);
    _photoId = id;
}

bool ImgChooserItem::isLoading() const {
    const QGraphicsObject* anim = _art ? _art->item(QStringLiteral("anim")) : nullptr;
    return anim && anim->isVisible();
}

void ImgChooserItem::showAnim(bool on) {
    if (!_art)
        return;
    _art->showPart(QStringLiteral("anim"), on);
    if (on)
        _art->play(QStringLiteral("anim"));
    else
        _art->stop(QStringLiteral("anim"));
}

void ImgChooserItem::toggle(int value) {
    _choose = value == 2 ? !_choose : value != 0;
    if (_art)
        _art->gotoFrame(QStringLiteral("btn_chk"), _choose ? 2 : 1);
    if (!_choose)
        _photoId = 0;
}

void ImgChooserItem::load() {
    if (_loadImgFromSD)
        return;
    _loadImgFromSD = true;
    const quint64 generation = ++_generation;
    const QString file = _file;
    const QString home = StorageRoots::userDirectory();
    QPointer<ImgChooserItem> self(this);
    // The picture is read, decoded, scaled and its cache file written on a worker; only the
    // finished 200 by 200 picture comes back, handed to the interface thread's event loop.
    QThreadPool::globalInstance()->start([self, generation, file, home]() {
        const QImage thumb = Thumbnail::load(file, home);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, thumb]() {
                if (self && self->_generation == generation)
                    self->thumbnailArrived(thumb);
            },
            Qt::QueuedConnection);
    });
}

void ImgChooserItem::thumbnailArrived(const QImage& image) {
    _broken = image.isNull();
    delete _bmp;
    _bmp = new QGraphicsPixmapItem(QPixmap::fromImage(_broken ? brokenPicture() : image));
    _bmp->setTransformationMode(Qt::SmoothTransformation);
    if (QGraphicsObject* cont = _art ? _art->item(QStringLiteral("cont")) : nullptr)
        _bmp->setParentItem(cont);
    else
        _bmp->setParentItem(this);
    emit thumbnailShown();
    if (_funcSD) {
        // The callback may unload or delete this cell (a page change).
        const auto fn = _funcSD;
        fn(_id);
    }
}

void ImgChooserItem::unload() {
    if (!_loadImgFromSD)
        return;
    _func = nullptr;
    _funcSD = nullptr;
    _loadImgFromSD = false;
    ++_generation;
    delete _bmp;
    _bmp = nullptr;
}

QImage ImgChooserItem::thumbnail() const {
    return _bmp ? _bmp->pixmap().toImage() : QImage();
}

void ImgChooserItem::select() {
    if (_broken)
        return;
    toggle();
    if (_choose) {
        showAnim(true);
        uploadPhoto();
    } else {
        showAnim(false);
        if (_func) {
            const auto fn = _func;
            fn();
        }
        cancelUpload();
    }
}

void ImgChooserItem::cancelUpload() {
    if (!_loader)
        return;
    _loader->abort();
    _loader->deleteLater();
    _loader = nullptr;
}

QUrl ImgChooserItem::uploadUrl() {
    QUrl url(AppInfo::SITE_URL + QStringLiteral("mobile/upload.php"));
    // The same envelope names as the service's, so the site knows which device (and which of
    // its member's) the photo comes from and lets no other device's question take it.
    const QByteArray query = "imei=" + QUrl::toPercentEncoding(DeviceInfo::imei) +
                             "&my_id=" + QByteArray::number(AppInfo::myId());
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void ImgChooserItem::uploadPhoto() {
    cancelUpload();
    QByteArray bytes;
    if (RegularFile::read(_file, MAX_UPLOAD_BYTES, &bytes) != RegularFile::Result::Ok) {
        // Nothing was read, so nothing goes to the site: the tick is taken back at once and
        // the chooser recounts.
        toggle(0);
        showAnim(false);
        emit uploadRefused();
        if (_func) {
            const auto fn = _func;
            fn();
        }
        return;
    }
    auto* request = new HttpGet(uploadUrl(), MAX_REPLY_BYTES, this);
    request->setPost(QByteArrayLiteral("application/octet-stream"), bytes);
    connect(request, &HttpGet::finished, this, &ImgChooserItem::uploadFinished);
    _loader = request;
    request->start();
}

qint64 ImgChooserItem::replyId(const QByteArray& body, bool* readable) {
    *readable = false;
    const QByteArray text = body.trimmed();
    // URL-encoded pairs are visible ASCII; a page of HTML, JSON or binary bytes is not a reply.
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; }))
        return 0;
    qint64 id = 0;
    bool seen = false;
    for (const QByteArray& pair : text.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq <= 0)
            return 0;
        const QByteArray name = QByteArray::fromPercentEncoding(pair.left(eq));
        if (name == "id" && !seen) {
            seen = true;
            bool ok = false;
            const qint64 value = QByteArray::fromPercentEncoding(pair.mid(eq + 1)).toLongLong(&ok);
            id = ok && value > 0 ? value : 0;
        }
    }
    *readable = true;
    return id;
}

void ImgChooserItem::uploadFinished() {
    HttpGet* request = _loader;
    if (!request || sender() != request)
        return;
    _loader = nullptr;
    request->deleteLater();
    bool readable = false;
    const qint64 id = request->ok() ? replyId(request->body(), &readable) : 0;
    // A failure on the way, or a reply that is no URL-encoded text: the cover keeps turning
    // and the chooser stays blocked until the member takes the tick back.
    if (!readable)
        return;
    _photoId = id;
    showAnim(false);
    emit uploadEnded();
    if (_func) {
        const auto fn = _func;
        fn();
    }
}

void ImgChooserItem::startRotate() {
    if (QGraphicsObject* anim = _art ? _art->item(QStringLiteral("anim")) : nullptr) {
        anim->setScale(0.3);
        anim->setPos(SIZE / 2.0, SIZE / 2.0);
    }
}

void ImgChooserItem::stopRotate() {
    if (QGraphicsObject* anim = _art ? _art->item(QStringLiteral("anim")) : nullptr) {
        anim->setScale(1);
        anim->setPos(0, 0);
    }
}
