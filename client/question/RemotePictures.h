#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

class ImgLoader;
class Layer;
class QGraphicsObject;

// The pictures of one block of a thread (its photos, or the author's avatar) in the order they
// arrived. Each picture is fitted to the size given at creation (design points; 0 leaves that
// side free) and decoded at that size (ImgLoader, through the shared picture cache).
//
// A row far from the window gives its bitmaps back (release) and keeps only the order; when
// it is drawn again, start() asks the cache for them once more: what the cache still holds is
// there at once, in the same order, and what it let go is fetched again and fills its place.
// So a long thread holds no more pixels than the cache's budget and the rows near the window.
//
// Pictures that never arrive leave no trace; nothing is reported. Deleting the set cancels
// what is still on the way.
class RemotePictures : public QObject {
    Q_OBJECT
public:
    struct Picture {
        QPixmap bitmap;
        QString address;
        QSizeF size; // as shown, in design points
    };

    // The most photos one block shows: a list longer than that is no member's post.
    static constexpr int MAX_PICTURES = 20;

    RemotePictures(const QStringList& addresses, double w, double h, QObject* parent = nullptr);
    ~RemotePictures() override;

    // The addresses of a `photo` member: each text in the list joined to the site's address;
    // none when the member is no list. Anything in the list that is no text is left out.
    static QStringList photoAddresses(const QJsonValue& photo);

    // Starts the fetches of what is not here (once until the next release).
    void start();
    bool isStarted() const { return _started; }
    // Gives the bitmaps back, keeping the order they arrived in; stops what is on the way.
    void release();
    const QStringList& addresses() const { return _addresses; }
    // The pictures that are here, in arrival order.
    QList<Picture> arrived() const;

signals:
    void pictureArrived();

private:
    void take(const QString& address, QGraphicsObject* part);

    QStringList _addresses;
    double _w = 0;
    double _h = 0;
    bool _started = false;
    QList<Picture> _arrived;
    // Holds the loaders' parts, off every scene, until their pictures come.
    std::unique_ptr<Layer> _holder;
};
