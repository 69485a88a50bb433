#pragma once

#include "ImgEntry.h"
#include "core/ImgChooserCallback.h"
#include "ui/ArtPart.h"
#include "ui/SimplePage.h"

#include <QList>
#include <QPointer>
#include <QSizeF>

class ImgChooserItem;
class SimpleText;
class Timer;

// The image chooser ("ImgChooser"), drawn by `imgChooser` over the whole screen, header
// included: the pictures stored on the device, newest first, as a grid of square cells
// (ImgChooserItem), 12 a page in portrait (3 by 4) and 10 in landscape (5 by 2), with OK and
// two page buttons. Up to LIMIT pictures are chosen; each is uploaded the moment it is ticked.
//
// The shell makes one at start-up and keeps it for the whole run: show() opens it afresh,
// BTN_IMG_SELECT ("bis", dispatched by OK) and any key take it off the screen. Off the screen
// it keeps its state and follows the screen's turns (desctructor does nothing).
//
// The scan of the storage (StorageRoots, ImgScan) starts SCAN_DELAY ms after show(), so the
// chooser and its progress circle are drawn first, and runs on a worker thread: a storage of
// many thousands of files never stops the screen. Only the cells of the page shown exist;
// their thumbnails load one after the other in grid order.
//
// Blocked (an upload runs on the page, more than LIMIT pictures are chosen, or the device has
// none): no page change and no OK; OK is greyed and the page buttons fade out.
class ImgChooser : public SimplePage {
    Q_OBJECT
public:
    static constexpr int LIMIT = 3;
    static constexpr int SCAN_DELAY = 500;
    static constexpr int PORTRAIT_BLOCKS = 12;
    static constexpr int LANDSCAPE_BLOCKS = 10;
    static constexpr double FADE_TIME = 0.5;
    static constexpr int WORD_TOO_MANY = 443;
    static constexpr int WORD_UPLOADING = 445;
    static constexpr int WORD_NO_PICTURES = 447;

    explicit ImgChooser(QGraphicsItem* parent = nullptr);
    ~ImgChooser() override;

    // Opens afresh with the caller's selection key and callback.
    void show(const QString& key, const ImgChooserCallback& func);
    // Shows page `p` (counted from 1), when not blocked and when it exists.
    void showPage(int p);
    // What the buttons do.
    void nextPage() { showPage(_page + 1); }
    void prevPage() { showPage(_page - 1); }
    void pressOk();

    // Read-only views for the shell, for layout code and for tests.
    int page() const { return _page; }
    bool isBlocked() const { return _blockBtn; }
    bool isScanning() const { return _scanning; }
    int blocksOnPage() const;
    QString key() const { return _key; }
    const QList<ImgEntry>& entries() const { return _allFiles; }
    const QList<ImgChooserItem*>& cells() const { return _allBlocks; }
    QGraphicsObject* grid() const { return _cont; }
    ArtPart* drawing() const { return _art; }
    ArtPart* okButton() const { return _btnOk; }
    ArtPart* prevButton() const { return _btnPrev; }
    ArtPart* nextButton() const { return _btnNext; }
    // The "no pictures" text while it shows, else null.
    SimpleText* emptyText() const { return _emptyText; }

signals:
    // A scan has come in: page 1 shows, or the text that the device has no picture.
    void scanned();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override {}
    void makeClick(const QPointF& point) override;

private:
    void startScan();
    void scanArrived(const QList<ImgEntry>& list);
    void scanOnLoading();
    void loadNext(int id);
    void block(bool on);
    void rotateAllBlock();
    void clearCells();
    void toast(int word, int seconds = 0);

    QPointer<ArtPart> _art;
    QPointer<ArtPart> _btnOk;
    QPointer<ArtPart> _btnPrev;
    QPointer<ArtPart> _btnNext;
    SimpleText* _emptyText = nullptr;
    QList<ImgEntry> _allFiles;
    QList<ImgChooserItem*> _allBlocks;
    int _page = 1;
    bool _blockBtn = false;
    bool _scanning = false;
    QString _key;
    ImgChooserCallback _func;
    Timer* _scanTimer = nullptr;
    // Each opening starts a new generation; a scan of an older one is dropped.
    quint64 _generation = 0;
    // The screen size of the last layout: only a real turn or resize shows page 1 again, not
    // the re-layouts that other screens ask of every element.
    QSizeF _laidOutFor;
};
