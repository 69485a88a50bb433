#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <functional>

class PictureFetch;

// The client's one store of remote pictures: each picture is fetched once and decoded once for
// the size it is shown at, and every part that shows it shares those pixels. Fifty rows of one
// author hold one avatar, and a row that is made again (a long list brings it back near the
// window) finds its avatar here instead of asking the site again.
//
// A picture is known by its address, the redirects it may follow and the size it is fitted to
// (the requested width and height, in the part's parent's units, and the device pixels per unit
// at the time of the request): the same address shown at another size is another picture.
//
// Decoded pictures are kept within a byte budget, the least recently used going first; one that
// is still shown somewhere keeps its pixels there, the cache only lets go of its own reference.
// A picture bigger than the whole budget is handed out but not kept. Failures are not kept: the
// next request for that address tries again.
//
// A fetch runs for as long as someone waits for it: when the last waiter cancels, its
// connection is dropped at once. Callbacks come from the event loop, never from inside a call
// of this class; a callback may cancel tickets and start new fetches.
class PictureCache : public QObject {
    Q_OBJECT
public:
    // Decoded pixels kept, at most.
    static constexpr qint64 DEFAULT_BUDGET = 48 * 1024 * 1024;

    struct Request {
        QString url;       // the resolved address
        int redirects = 0; // how many redirects the fetch may follow
        double w = 0;      // the requested width and height; 0 means not requested
        double h = 0;
        qint64 maxBytes = 0; // the download's cap
        int stallMs = 0;     // a transfer that stalls this long is given up
        int largest = 0;     // pictures with a longer side are refused (0: the decoder's own cap)
        double widest = 0;   // never decoded wider than this many units (0: no bound)
    };
    // Called with the decoded picture, or a null pixmap when it could not be had.
    using Ready = std::function<void(const QPixmap&)>;

    static PictureCache* instance();

    // The picture already decoded for `request`; a null pixmap when there is none yet.
    QPixmap find(const Request& request);
    // Waits for the picture of `request`: joins a fetch under way or starts one. Returns the
    // ticket to cancel with (never 0). `ready` comes once, later, unless the ticket is cancelled
    // first; with the picture already decoded it comes on the next turn of the event loop.
    int fetch(const Request& request, Ready ready);
    // Stops waiting; nothing is reported for the ticket after this.
    void cancel(int ticket);
    bool isWaiting(int ticket) const { return _tickets.contains(ticket); }

    // Forgets every decoded picture (the fetches under way go on).
    void clear();
    void setBudget(qint64 bytes);
    qint64 budget() const { return _budget; }
    // Bytes of the decoded pictures kept.
    qint64 bytesHeld() const;
    // Downloads started and pictures decoded since the start: for the benchmarks and tests.
    int fetchesStarted() const { return _fetchesStarted; }
    int decodes() const { return _decodes; }

    // The part's scale that fits a picture of its own size `own` to `w` by `h` (0: not
    // requested): both asked, a picture wider than tall gets the width, any other the height.
    static double fitFactor(const QSizeF& own, double w, double h);
    // Device pixels per unit of a part's parent now: the scale factor times the screen's
    // pixel ratio.
    static double pixelRatio();

private:
    struct Waiter {
        int ticket;
        Ready ready;
    };
    struct Pending {
        PictureFetch* fetch = nullptr;
        Request request;
        double ratio = 1;
        QList<Waiter> waiters;
    };

    explicit PictureCache(QObject* parent = nullptr);
    static QString keyOf(const Request& request, double ratio);
    void fetched(const QString& key);

    // Cost in KiB, so that the budget fits QCache's int.
    QCache<QString, QPixmap> _pictures;
    QHash<QString, Pending> _pending;
    QHash<int, QString> _tickets; // ticket → key, for tickets still waiting
    qint64 _budget = DEFAULT_BUDGET;
    int _nextTicket = 1;
    int _fetchesStarted = 0;
    int _decodes = 0;
};
