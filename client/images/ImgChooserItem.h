#pragma once

#include "api/HttpGet.h"
#include "ui/ArtPart.h"
#include "ui/BasicUIElement.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>

class QGraphicsPixmapItem;

// One cell of the image chooser, drawn by `imgChooserItem` (200 by 200 units): the square
// thumbnail of one picture file in `cont`, the tick `btn_chk` (frame 1 not ticked, 2 ticked)
// and `anim`, which plays while the picture uploads.
//
// Thumbnails come from Thumbnail::load on a worker thread, so a first showing, which decodes
// the whole picture, never holds up the screen; the result comes back on the interface thread.
// A picture that cannot be read or decoded shows a plain grey cell, still reports (so the page
// goes on loading the next cell) and cannot be ticked.
//
// Ticking uploads the file's bytes, exactly as stored, with one POST to the site's
// "mobile/upload.php", the device id and member id in the address (the site binds the photo
// to the device that sent it); the URL-encoded reply gives the photo id. The file is read as
// RegularFile reads (never a link, a FIFO or a device) and only up to MAX_UPLOAD_BYTES; a
// file that is refused unticks the cell at once and sends nothing. Unticking cancels the
// upload under way and forgets the id. An upload that fails on the network, or whose reply is
// no URL-encoded text, keeps `anim` playing until the member unticks the cell (the chooser
// stays blocked meanwhile); a reply without a numeric `id` leaves the cell ticked with photo
// id 0, which nobody counts.
//
// The cell is re-used while the chooser keeps it: taking it off the screen does not empty it
// (desctructor does nothing). The chooser owns it; deleting it cancels its work.
class ImgChooserItem : public BasicUIElement {
    Q_OBJECT
public:
    // Largest picture file uploaded: the site's own default limit.
    static constexpr qint64 MAX_UPLOAD_BYTES = 20 * 1024 * 1024;
    // The reply is one short "id=N" line.
    static constexpr qint64 MAX_REPLY_BYTES = 4096;
    static constexpr int SIZE = 200;

    explicit ImgChooserItem(QGraphicsItem* parent = nullptr);
    ~ImgChooserItem() override;

    void setFile(const QString& file) { _file = file; }
    QString file() const { return _file; }
    int id() const { return _id; }
    void setId(int id) { _id = id; }
    qint64 photoId() const { return _photoId; }
    // A value above 0 ticks the cell first, without an upload.
    void setPhotoId(qint64 id);
    // Called when an upload ends or a tick is taken back (the chooser's recount).
    void onLoadingCompleteFunc(std::function<void()> fn) { _func = std::move(fn); }
    // Called with id() once the thumbnail shows (the chooser's load-next).
    void onLoadingCompleteFromSDFunc(std::function<void(int)> fn) { _funcSD = std::move(fn); }

    // Starts loading the thumbnail, unless that has been started already.
    void load();
    // Drops the callbacks, stops a thumbnail on its way and frees the one shown.
    void unload();
    // The tap: ticks or unticks, and starts or cancels the upload.
    void select();
    // 2 flips the tick; 0 or 1 sets it. Unticked clears the photo id.
    void toggle(int value = 2);
    bool isChosen() const { return _choose; }
    // True while an upload runs (while `anim` shows).
    bool isLoading() const;
    // The chooser shrinks `anim` while it measures the cell.
    void startRotate();
    void stopRotate();

    // Read-only views for the chooser's layout and for tests.
    ArtPart* drawing() const { return _art; }
    bool loadStarted() const { return _loadImgFromSD; }
    bool hasThumbnail() const { return _bmp != nullptr; }
    // The thumbnail shown (null while none).
    QImage thumbnail() const;
    // The picture could not be read or decoded: the cell shows grey and takes no tick.
    bool isBroken() const { return _broken; }
    HttpGet* uploadRequest() const { return _loader; }
    // The upload address: SITE_URL, "mobile/upload.php", the device id and the member id.
    static QUrl uploadUrl();
    // The photo id of an upload reply: the `id` of its URL-encoded pairs (0 when it has none
    // or it is no number above 0); `readable` says whether the reply was URL-encoded pairs.
    static qint64 replyId(const QByteArray& body, bool* readable);

signals:
    void thumbnailShown();
    // An upload ended with a reply (photoId() tells what came of it).
    void uploadEnded();
    // The file was not sent: it is no regular file, too large, or unreadable.
    void uploadRefused();

protected:
    void init() override;
    void desctructor() override {}

private:
    void uploadPhoto();
    void uploadFinished();
    void cancelUpload();
    void showAnim(bool on);
    void thumbnailArrived(const QImage& image);

    QString _file;
    int _id = 0;
    bool _choose = false;
    qint64 _photoId = 0;
    QPointer<HttpGet> _loader;
    std::function<void()> _func;
    std::function<void(int)> _funcSD;
    bool _loadImgFromSD = false;
    bool _broken = false;
    // Each load and unload starts a new generation; a thumbnail of an older one is dropped.
    quint64 _generation = 0;
    QGraphicsPixmapItem* _bmp = nullptr;
    QPointer<ArtPart> _art;
};
