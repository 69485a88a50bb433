#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

class QNetworkAccessManager;

// Fetches the smile pictures one after another in the background. When the last one has
// arrived, finished() carries the pictures in the order of the addresses (a picture that
// failed is a null image, so positions still match the smile records).
class SmileLoader : public QObject {
    Q_OBJECT
public:
    explicit SmileLoader(QObject* parent = nullptr);
    void load(const QStringList& urls);
    bool isLoading() const { return _next < _urls.size(); }

    static inline QList<QImage> pictures;

signals:
    void finished(const QList<QImage>& pictures);

private:
    void fetchNext();
    QNetworkAccessManager* _net = nullptr;
    QStringList _urls;
    QList<QImage> _images;
    int _next = 0;
};
