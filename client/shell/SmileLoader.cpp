/*
 * Downloads pictures strictly one at a time. load() resets the state, and fetchNext() requests one
 * address, whose reply handler appends one image, advances _next and calls fetchNext() again. When
 * the list runs out, the result goes both into the static list and out through the signal.
 */
#include "SmileLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

SmileLoader::SmileLoader(QObject* parent) : QObject(parent) {
    _net = new QNetworkAccessManager(this);
}

void SmileLoader::load(const QStringList& urls) {
    _urls = urls;
    _images.clear();
    _next = 0;
    // An empty list ends here: finished() is not emitted and the static pictures keep their
    // earlier content.
    if (!_urls.isEmpty())
        fetchNext();
}

void SmileLoader::fetchNext() {
    if (_next >= _urls.size()) {
        pictures = _images;
        emit finished(_images);
        return;
    }
    const QUrl url(_urls.at(_next));
    // Another scheme is never requested; its null image holds the place.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        _images.append(QImage());
        ++_next;
        fetchNext();
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = _net->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        reply->deleteLater();
        QImage image;
        if (reply->error() == QNetworkReply::NoError) {
            QByteArray bytes = reply->readAll();
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            // A smile is small; refuse anything that would take much memory to decode.
            reader.setAllocationLimit(16);
            image = reader.read();
        }
        _images.append(image);
        ++_next;
        fetchNext();
    });
}
