/*
 * Lets the user pick pictures from the device's storage, page by page, and hands the chosen ids to
 * a callback. show() resets everything and arms a timer, the scan runs on a pool thread, and its
 * list comes back to the application's thread, where showPage builds cells for one page only. The
 * cells are thrown away at every page change, so _allFiles is the lasting state: scanOnLoading
 * copies the cells' photo ids into it, and pressOk builds its result from it. One flag, _blockBtn,
 * stops both paging and confirming.
 */
#include "ImgChooser.h"

#include "ImgChooserItem.h"
#include "ImgScan.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/Timer.h"
#include "platform/StorageRoots.h"
#include "ui/ArtLoader.h"
#include "ui/Effects.h"
#include "ui/LoaderCircle.h"
#include "ui/SimpleText.h"
#include "ui/TapTarget.h"
#include "ui/TintEffect.h"
#include "ui/Tween.h"

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QThreadPool>
#include <cmath>

namespace {

// Greys a control out (or back) over the fade time; like Effects::grey, but eased in.
void fadeGrey(QGraphicsObject* item, bool on) {
    if (!item)
        return;
    Effects::colorize(item)->setColor(Qt::white);
    Tween::to(item, ImgChooser::FADE_TIME, {{QStringLiteral("tint"), on ? 1.0 : 0.0}});
}

void fadeOpacity(QGraphicsObject* item, double to) {
    if (item)
        Tween::to(item, ImgChooser::FADE_TIME, {{QStringLiteral("opacity"), to}});
}

} // namespace

ImgChooser::ImgChooser(QGraphicsItem* parent) : SimplePage(parent) {
    setElementName(Const::PAGE_IMG_CHOOSER);
    _art = ArtLoader::load(QStringLiteral("imgChooser"), this);
    _art->setZValue(0);
    // The buttons stand above the touch layer, so that they take their own taps.
    auto takeButton = [this](const QString& name) -> ArtPart* {
        ArtPart* part = _art->part(name);
        if (!part)
            return nullptr;
        part->setParentItem(this);
        part->setZValue(3);
        return part;
    };
    _btnOk = takeButton(QStringLiteral("btn_ok"));
    _btnPrev = takeButton(QStringLiteral("btn_prev"));
    _btnNext = takeButton(QStringLiteral("btn_next"));
    if (TapTarget* t = TapTarget::cover(_btnNext))
        connect(t, &TapTarget::tapped, this, &ImgChooser::nextPage);
    if (TapTarget* t = TapTarget::cover(_btnPrev))
        connect(t, &TapTarget::tapped, this, &ImgChooser::prevPage);
    if (TapTarget* t = TapTarget::cover(_btnOk))
        connect(t, &TapTarget::tapped, this, &ImgChooser::pressOk);
    _scanTimer = new Timer(this);
    _scanTimer->setSingleShot(true);
    _scanTimer->setInterval(SCAN_DELAY);
    connect(_scanTimer, &Timer::timeout, this, &ImgChooser::startScan);
}

ImgChooser::~ImgChooser() {
    // Makes the number of a scan still under way out of date, as show() does.
    ++_generation;
    // The cells go with the grid; their callbacks reach this object, so they go first.
    clearCells();
}

int ImgChooser::blocksOnPage() const {
    return DeviceInfo::isPortrait() ? PORTRAIT_BLOCKS : LANDSCAPE_BLOCKS;
}

void ImgChooser::init() {
    SimplePage::init();
    _progress->hideBg();
    _progress->hide();
    // The stacking order from the back: art 0, cells 1, mask 2, buttons and the "no pictures" text
    // 3, progress 4.
    _cont->setZValue(1);
    _mask->setZValue(2);
    _progress->setZValue(4);
    rotate();
}

void ImgChooser::show(const QString& key, const ImgChooserCallback& func) {
    _key = key;
    _func = func;
    // Every opening starts afresh; a scan still on its way belongs to the last one.
    ++_generation;
    _scanTimer->stop();
    clearCells();
    _allFiles.clear();
    delete _emptyText;
    _emptyText = nullptr;
    // An empty scan leaves the chooser blocked, and showPage does nothing while it is, so the
    // block has to be lifted before the new list arrives.
    block(false);
    _page = 1;
    _cont->hide();
    // While this is set, a change of screen size only lays out again; scanArrived opens page 1
    // itself, for the grid that holds by then.
    _scanning = true;
    _progress->show();
    _scanTimer->start();
}

// Runs on the application's thread and gives the worker only copies: the roots, the generation and
// a guarded pointer. The worker never follows that pointer. The result is posted to the
// application object and not to the chooser, because the chooser may be deleted while the scan
// runs.
void ImgChooser::startScan() {
    const QStringList roots = StorageRoots::roots();
    const quint64 generation = _generation;
    QPointer<ImgChooser> self(this);
    QThreadPool::globalInstance()->start([self, generation, roots]() {
        const QList<ImgEntry> list = ImgScan::scan(roots);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, list]() {
                // Both tests are needed: the first covers a chooser deleted meanwhile, the second
                // one opened again. A scan begun at generation 4 is dropped once show() has raised
                // the number to 5.
                if (self && self->_generation == generation)
                    self->scanArrived(list);
            },
            Qt::QueuedConnection);
    });
}

void ImgChooser::scanArrived(const QList<ImgEntry>& list) {
    _scanning = false;
    _progress->hide();
    if (list.isEmpty()) {
        _emptyText = new SimpleText(AppInfo::word(WORD_NO_PICTURES), false, 0xFFFFFF);
        _emptyText->setZValue(3);
        _emptyText->setParentItem(this);
        _emptyText->setPos(SimpleText::INDENT, AppInfo::SAFE_ZONE);
        block(true);
        emit scanned();
        return;
    }
    _allFiles = list;
    // Has to come before showPage, which gives a cell its photo id from the entry's `load`.
    ImgScan::applyKey(_allFiles, _key);
    showPage(1);
    emit scanned();
}

// Also empties the list, so that no later loop over _allBlocks meets a deleted cell.
void ImgChooser::clearCells() {
    for (ImgChooserItem* cell : qAsConst(_allBlocks)) {
        cell->unload();
        delete cell;
    }
    _allBlocks.clear();
}

void ImgChooser::showPage(int p) {
    if (_blockBtn)
        return;
    const int n = blocksOnPage();
    const int N = int(_allFiles.size());
    // A page before the first changes nothing on screen: the cells stay and only the number is put
    // back to 1.
    if (p <= 0) {
        _page = 1;
        return;
    }
    // Refuses a page that would start past the end. With 9 cells a page and 20 files, page 3
    // starts at index 18 and opens, while page 4 would start at 27. Page 1 is let through even for
    // an empty list. The product is taken in 64 bits so that it can't overflow an int.
    if (p != 1 && qint64(p - 1) * n >= N)
        return;
    _page = p;
    _cont->hide();
    clearCells();
    fadeGrey(_btnPrev, p == 1);
    // Greyed when no file follows this page: with 9 a page, page 2 ends at 18, so 18 files grey
    // the button (18 > 17) and 19 do not.
    fadeGrey(_btnNext, qint64(p) * n > N - 1);
    for (int i = (p - 1) * n; i < p * n && i < N; ++i) {
        auto* cell = new ImgChooserItem;
        cell->setFile(_allFiles.at(i).file);
        // The id is the index in the whole list, not on the page; scanOnLoading uses it to find
        // the cell's entry again.
        cell->setId(i);
        cell->onLoadingCompleteFunc([this]() { scanOnLoading(); });
        cell->onLoadingCompleteFromSDFunc([this](int id) { loadNext(id); });
        // Brings back a choice made before the cells were last rebuilt.
        if (_allFiles.at(i).load > 0)
            cell->setPhotoId(_allFiles.at(i).load);
        cell->setParentItem(_cont);
        _allBlocks << cell;
    }
    // Only the first cell is started here. Each one that reports through loadNext starts its
    // neighbour, so the callbacks must be set before this call.
    if (!_allBlocks.isEmpty())
        _allBlocks.first()->load();
    _cont->show();
    rotateAllBlock();
}

// Searches by id because ids run through the whole list: on page 2 of 9 cells the first has id 9.
// The last cell, or an id no longer on the page, starts nothing.
void ImgChooser::loadNext(int id) {
    for (qsizetype i = 0; i < _allBlocks.size(); ++i) {
        if (_allBlocks.at(i)->id() == id) {
            if (i + 1 < _allBlocks.size())
                _allBlocks.at(i + 1)->load();
            return;
        }
    }
}

// Takes the cells' state over into the list, then counts the choices in the whole list, so those
// on other pages count towards LIMIT too. Past LIMIT the chooser is blocked, but makeClick doesn't
// look at the block: each tap on a cell runs this check again, and it unblocks once the count is
// back within LIMIT and no cell is loading.
void ImgChooser::scanOnLoading() {
    bool loading = false;
    for (ImgChooserItem* cell : qAsConst(_allBlocks)) {
        if (cell->isLoading())
            loading = true;
        if (cell->id() >= 0 && cell->id() < _allFiles.size())
            _allFiles[cell->id()].load = cell->photoId();
    }
    int chosen = 0;
    for (const ImgEntry& e : qAsConst(_allFiles)) {
        if (e.load > 0)
            ++chosen;
    }
    if (chosen > LIMIT) {
        block(true);
        toast(WORD_TOO_MANY, 3);
        return;
    }
    block(loading);
}

// The fades only show the state; what holds back showPage and pressOk is the flag. The page
// buttons fade by opacity and not by tint, so the grey that showPage gave them at either end of
// the list is kept for when they return.
void ImgChooser::block(bool on) {
    _blockBtn = on;
    fadeGrey(_btnOk, on);
    fadeOpacity(_btnPrev, on ? 0.0 : 1.0);
    fadeOpacity(_btnNext, on ? 0.0 : 1.0);
}

void ImgChooser::pressOk() {
    QVariantList ids;
    const QString key = ImgScan::makeKey(_allFiles, &ids);
    // Asked before _blockBtn, since loading cells normally set that flag as well, and the tap
    // would then end without the toast.
    for (ImgChooserItem* cell : qAsConst(_allBlocks)) {
        if (cell->isLoading()) {
            toast(WORD_UPLOADING);
            return;
        }
    }
    if (_blockBtn)
        return;
    _key = key;
    if (_func) {
        // Called through a copy, because the callback may call show(), which replaces _func while
        // it is still running.
        const ImgChooserCallback fn = _func;
        fn(QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("id"), ids}});
    }
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(
            AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_IMG_SELECT}}));
}

void ImgChooser::toast(int word, int seconds) {
    EventDispatcher* stage = AppInfo::stage();
    if (!stage)
        return;
    QVariantMap data{{QStringLiteral("text"), AppInfo::word(word)}};
    if (seconds > 0)
        data.insert(QStringLiteral("time"), seconds);
    stage->dispatchEvent(AppEvent(AppEvent::TOAST, data));
}

void ImgChooser::rotate(const AppEvent& event) {
    SimplePage::rotate(event);
    const double W = DeviceInfo::screenWidth;
    const double H = DeviceInfo::screenHeight;
    const double scale = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    // The chooser covers the header too: everything spans the whole screen.
    if (_art) {
        if (ArtPart* bg = _art->part(QStringLiteral("bg")))
            bg->setSize(W, H);
    }
    if (_mask) {
        _mask->setPos(0, 0);
        _mask->setRect(0, 0, W, H);
    }
    if (_progress) {
        _progress->setScale(scale);
        _progress->setPos(W / 2, H / 2);
    }
    const double zone = AppInfo::SAFE_ZONE;
    double okTop = H - zone;
    if (_btnOk) {
        _btnOk->setScale(scale);
        okTop = H - zone - _btnOk->height();
        _btnOk->setPos((W - _btnOk->width()) / 2, okTop);
    }
    const double okHeight = _btnOk ? _btnOk->height() : 0;
    // Centred on the OK button's height: with OK 60 high at 700, an arrow 40 high stands at 710.
    if (_btnPrev) {
        _btnPrev->setScale(scale);
        _btnPrev->setPos(zone, okTop + (okHeight - _btnPrev->height()) / 2);
    }
    if (_btnNext) {
        _btnNext->setScale(scale);
        _btnNext->setPos(W - zone - _btnNext->width(), okTop + (okHeight - _btnNext->height()) / 2);
    }
    if (!_cont)
        return;
    const QSizeF size(W, H);
    // rotate() also runs without a change of size, from init() for one; comparing sizes keeps such
    // a call from throwing the user back to page 1.
    const bool turned = size != _laidOutFor;
    _laidOutFor = size;
    // A turn shows page 1 again, laid out for the new grid; a blocked chooser keeps its page
    // (an upload runs on it) and only lays it out again.
    if (turned && !_blockBtn && !_scanning)
        showPage(1);
    else
        rotateAllBlock();
}

void ImgChooser::rotateAllBlock() {
    const double W = DeviceInfo::screenWidth;
    // Three columns upright, five across, rounded down so that together they never exceed the
    // screen: a width of 1082 gives 360 each and leaves 2 over.
    const double w = std::floor(W / (DeviceInfo::isPortrait() ? 3 : 5));
    if (w <= 0)
        return;
    double x = 0;
    double y = 0;
    for (ImgChooserItem* cell : qAsConst(_allBlocks)) {
        cell->startRotate();
        QRectF own = cell->childrenBoundingRect();
        // A cell with nothing in it yet has no size, and the scale below divides by it; the
        // nominal square stands in.
        if (own.isEmpty())
            own = QRectF(0, 0, ImgChooserItem::SIZE, ImgChooserItem::SIZE);
        // Taller than wide: the width gives the scale; otherwise the height.
        const double s = own.height() > own.width() ? w / own.width() : w / own.height();
        cell->setScale(s);
        cell->setPos(x, y);
        x += own.width() * s;
        // Wraps when another column no longer fits. At 1080 wide with square cells, x = 720 still
        // takes a third cell of 360, and x = 1080 starts a new row. The small tolerance keeps
        // rounding in the scaled widths from pushing the last column down.
        if (x + w > W + 1e-6) {
            x = 0;
            y += own.height() * s;
        }
        cell->stopRotate();
    }
}

void ImgChooser::makeClick(const QPointF& point) {
    // The chooser covers the header's place, which the page framework takes off the point.
    const QPointF p = _cont->mapFromItem(this, point + QPointF(0, AppInfo::hdrHeight()));
    for (ImgChooserItem* cell : qAsConst(_allBlocks)) {
        // Tests the cell's nominal square, with its scale and position applied, and not the
        // picture's own bounds.
        if (cell->mapRectToParent(QRectF(0, 0, ImgChooserItem::SIZE, ImgChooserItem::SIZE))
                .contains(p)) {
            cell->select();
            // The tap may have changed the cell's photo id or started a load, so the list, the
            // count and the block are brought up to date at once.
            scanOnLoading();
            return;
        }
    }
}
