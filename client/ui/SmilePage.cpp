#include "SmilePage.h"

#include "ArtLoader.h"
#include "ScrollController.h"
#include "SimpleText.h"
#include "SmileRegistry.h"
#include "TextBox.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/Timer.h"

#include <QGraphicsRectItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QtMath>

namespace {

// What a picture draws, in its own coordinates (its first child is the bitmap).
QRectF drawnRect(const QGraphicsItem* picture) {
    return picture->childrenBoundingRect();
}

// The registry's pictures, each one that shows something; parts without a picture would
// give the grid a column width of 0.
QList<QGraphicsObject*> takeSmiles() {
    QList<QGraphicsObject*> smiles = SmileRegistry::smileMC();
    for (auto it = smiles.begin(); it != smiles.end();) {
        if (drawnRect(*it).width() > 0 && drawnRect(*it).height() > 0) {
            ++it;
        } else {
            delete *it;
            it = smiles.erase(it);
        }
    }
    return smiles;
}

} // namespace

SmilePage::SmilePage(QGraphicsItem* parent) : VectorPage(parent) {
    setElementName(Const::PAGE_SMILE);
    _art = ArtLoader::load(QStringLiteral("smilePage"), this);
    _tmr = new Timer(this);
    _tmr->setInterval(WAIT_INTERVAL);
    connect(_tmr, &Timer::timeout, this, &SmilePage::askAgain);
}

SmilePage::~SmilePage() = default;

void SmilePage::setTF(TextBox* tf) {
    _tf = tf;
}

bool SmilePage::isWaiting() const {
    return _tmr->isActive();
}

void SmilePage::init() {
    VectorPage::init();
    hideProgress();
    // The drawing's grid is the content layer; the page's own one is not needed then.
    QGraphicsObject* grid = _art ? _art->part(QStringLiteral("cont")) : nullptr;
    if (grid) {
        delete _cont;
        _cont = grid;
    } else {
        _cont->setParentItem(this);
    }
    // Above the drawing, so the taps reach it.
    _mask->setParentItem(this);

    _smiles = takeSmiles();
    if (_smiles.isEmpty()) {
        _wait = new SimpleText(AppInfo::word(WAIT_WORD), true, 0xFFFFFF);
        _wait->setParentItem(_cont);
        _wait->setPos(0, AppInfo::SAFE_ZONE);
        _tmr->start();
    } else {
        build();
    }
    rotate();
}

void SmilePage::askAgain() {
    _smiles = takeSmiles();
    if (_smiles.isEmpty())
        return;
    _tmr->stop();
    _wait = nullptr;
    const auto old = _cont->childItems();
    for (QGraphicsItem* child : old)
        delete child;
    build();
    rotate();
}

void SmilePage::build() {
    for (QGraphicsObject* picture : qAsConst(_smiles)) {
        picture->setParentItem(_cont);
        const double s = PICTURE_WIDTH / drawnRect(picture).width();
        picture->setScale(s);
    }
}

void SmilePage::rotate(const AppEvent& event) {
    VectorPage::rotate(event);
    const double scale = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    const double W = DeviceInfo::screenWidthVector();
    const double H = (DeviceInfo::screenHeight - AppInfo::hdrHeight()) / scale;
    if (_art) {
        if (ArtPart* bg = _art->part(QStringLiteral("bg")))
            bg->setSize(W, H);
    }
    // The page base sizes the touch layer in screen points; this page counts in design
    // points, and a tap anywhere must reach it (even while it waits: a tap closes it).
    if (_mask) {
        _mask->setPos(0, 0);
        _mask->setRect(0, 0, W, H);
    }
    if (_smiles.isEmpty() || !_cont)
        return;

    const double w = _smiles.first()->mapRectToParent(drawnRect(_smiles.first())).width();
    // At least one a row, also on a screen narrower than three pictures.
    const int n = qMax(1, int(qFloor(W / w)) - 2);
    const double gap = (W - n * w) / (n + 1);
    double x = gap;
    double y = gap;
    double rowBottom = y;
    for (QGraphicsObject* picture : qAsConst(_smiles)) {
        const QRectF drawn = drawnRect(picture);
        const double s = picture->scale();
        const double pw = drawn.width() * s;
        const double px = int(x);
        const double py = int(y);
        picture->setPos(px - drawn.left() * s, py - drawn.top() * s);
        // The next row starts below the tallest picture of this one, so pictures of other
        // proportions never overlap.
        rowBottom = qMax(rowBottom, py + drawn.height() * s);
        x += pw + gap;
        // A small allowance: n pictures and n + 1 gaps add up to W only up to rounding.
        if (x + pw + gap > W + 1e-6) {
            x = gap;
            y = rowBottom + gap;
        }
    }

    _scroll->detach();
    _scroll->setVertical(true);
    _scroll->setHorizontal(false);
    _scroll->attach(_cont, _mask, QRectF(), QRectF(0, 0, W, rowBottom + gap));
}

void SmilePage::makeClick(const QPointF& point) {
    if (_closed)
        return;
    if (_cont) {
        // Design points on the page, then the grid's own, which carry its scroll position.
        const QPointF inGrid = _cont->mapFromItem(this, converToVectorClick(point));
        for (QGraphicsObject* picture : qAsConst(_smiles)) {
            if (!picture->mapRectToParent(drawnRect(picture)).contains(inGrid))
                continue;
            if (_tf) {
                QTextCursor cursor(_tf->document());
                cursor.movePosition(QTextCursor::End);
                cursor.insertText(QStringLiteral(" ") + picture->property("symbol").toString() +
                                  QStringLiteral(" "));
                // In an input the caret follows, so the member types on after the smile; the
                // tap on the picker took the focus from the input, which gets it back.
                if (_tf->textInteractionFlags() & Qt::TextEditable) {
                    _tf->setTextCursor(cursor);
                    _tf->setFocus(Qt::OtherFocusReason);
                }
            }
            break;
        }
    }
    close();
}

void SmilePage::close() {
    if (_closed)
        return;
    _closed = true;
    _tmr->stop();
    hide();
    emit closed();
    deleteLater();
}

void SmilePage::desctructor() {
    _tmr->stop();
    VectorPage::desctructor();
    _smiles.clear();
    _wait = nullptr;
}
