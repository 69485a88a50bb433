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

// The pictures of one block of a thread (its photos, or the author's avatar), fetched once and
// kept as bitmaps in the order they arrived, so that a row that gives its drawing back (far
// from the window) puts them into its next drawing at once instead of fetching them again.
// Each picture is fitted to the size given at start (design points; 0 leaves that side free)
// and decoded at that size (ImgLoader, through the shared picture cache).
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

    // Starts the fetches (once; later calls do nothing).
    void start();
    bool isStarted() const { return _started; }
    const QStringList& addresses() const { return _addresses; }
    // The pictures that have arrived, in arrival order.
    const QList<Picture>& arrived() const { return _arrived; }

signals:
    void pictureArrived();

private:
    QStringList _addresses;
    double _w = 0;
    double _h = 0;
    bool _started = false;
    QList<Picture> _arrived;
    // Holds the loaders' parts, off every scene, until their pictures come.
    std::unique_ptr<Layer> _holder;
};
