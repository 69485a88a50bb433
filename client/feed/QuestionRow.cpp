#include "QuestionRow.h"

#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPalette.h"
#include "ui/ArtPart.h"
#include "ui/ImgLoader.h"
#include "ui/ItemRenderer.h"
#include "ui/TextBox.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QHash>
#include <QPen>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

// A drawing of each kind of row, for measuring the rows that have none of their own (a reply
// of rows far from the window, a resized window): making the art again for every one of them
// costs more than laying it out. Each row puts its own texts in and takes them out again;
// everything else the layout sets afresh each time.
struct Scratch {
    QPointer<ArtPart> drawing;
    QList<QGraphicsItem*> art; // the drawing's own children
    double answersIconX = 0;
    double answersX = 0;
    double nameX = 0;
};

Scratch& scratchFor(const QString& name) {
    static QHash<QString, Scratch> scratches;
    Scratch& s = scratches[name];
    if (!s.drawing) {
        s.drawing = ArtLoader::load(name);
        // Goes with the application, before the statics.
        s.drawing->setParent(qApp);
        s.art = s.drawing->childItems();
        // Where the drawing puts the fields that the layout moves.
        if (ArtPart* footer = s.drawing->part(QStringLiteral("footer"))) {
            if (ArtPart* icon = footer->part(QStringLiteral("icon_answers")))
                s.answersIconX = icon->x();
            if (TextBox* answers = footer->text(QStringLiteral("txt_answers")))
                s.answersX = answers->x();
            if (TextBox* name = footer->text(QStringLiteral("txt_name")))
                s.nameX = name->x();
        }
    }
    return s;
}

} // namespace

QuestionRow::QuestionRow(const QJsonObject& record, const QString& drawing, QGraphicsItem* parent)
    : FeedRow(parent), _record(QuestionRecord::read(record)), _drawingName(drawing) {
    unsubscribeRotate();
}

QuestionRow::~QuestionRow() = default;

void QuestionRow::init() {
    FeedRow::init();
    // A kept row's copies are its list's to make, when and as far as the window needs them.
    if (isKept())
        return;
    bothSizeOfContent();
    showBitmap();
}

void QuestionRow::ensureDrawing() {
    if (_drawing || isDestroyed())
        return;
    _avatarAtOnce = false;
    ArtPart* drawing = ArtLoader::load(_drawingName, this);
    // While a copy shows, the drawing stays off the screen with the rest of the children.
    showBitmap();
    takeParts(drawing);
    // The places the drawing gives the fields are where they start; longer texts before them
    // push them to the right.
    if (_answersIcon)
        _answersIconX = _answersIcon->x();
    if (TextBox* answers = _footer ? _footer->text(QStringLiteral("txt_answers")) : nullptr)
        _answersX = answers->x();
    if (TextBox* name = _footer ? _footer->text(QStringLiteral("txt_name")) : nullptr)
        _nameX = name->x();
    makeTexts();
    fillFooterAndAvatar(!isMeasuring());
}

void QuestionRow::takeParts(ArtPart* drawing) {
    _drawing = drawing;
    _bg = _drawing->part(QStringLiteral("bg"));
    _ava = _drawing->part(QStringLiteral("ava"));
    _footer = _drawing->part(QStringLiteral("footer"));
    if (_footer) {
        _answersIcon = _footer->part(QStringLiteral("icon_answers"));
        _viewsIcon = _footer->part(QStringLiteral("icon_views"));
    }
}

void QuestionRow::borrowDrawing() {
    Scratch& s = scratchFor(_drawingName);
    takeParts(s.drawing);
    _answersIconX = s.answersIconX;
    _answersX = s.answersX;
    _nameX = s.nameX;
    _borrowed = true;
    makeTexts();
    // Only measured in it: no picture.
    fillFooterAndAvatar(false);
}

void QuestionRow::releaseDrawing() {
    delete _avaLoader.data();
    if (_borrowed) {
        // Only what this row put into it goes.
        Scratch& s = scratchFor(_drawingName);
        const auto children = s.drawing->childItems();
        for (QGraphicsItem* child : children) {
            if (!s.art.contains(child))
                delete child;
        }
        _drawing = nullptr;
        _bg = _ava = _footer = _viewsIcon = _answersIcon = nullptr;
        _borrowed = false;
    } else {
        delete _drawing.data();
    }
    _avatarAtOnce = false;
}

void QuestionRow::releaseContent() {
    releaseDrawing();
    FeedRow::releaseContent();
}

void QuestionRow::rotateBlock() {
    // A desktop window resized: its resize is what a turn is on a phone, but the widths have
    // changed, so the copies are laid out again; a new row is laid out for the first time.
    // A row on its own renders a copy with pixels again now; a kept row, or one without
    // pixels, takes only its new size, and renders when its list brings it near.
    const bool hadDrawing = !_drawing.isNull();
    const bool again = std::exchange(_layOutAgain, false);
    bool borrowed = false;
    for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE}) {
        if (!again && !copySize(o).isEmpty() && !isCopyStale(o))
            continue;
        if (!isKept() && !bitmap(o).isNull()) {
            sizeOfContent(o);
            continue;
        }
        // A kept row without a drawing is measured in the shared one.
        if (!_drawing && isKept() && !isDestroyed()) {
            borrowDrawing();
            borrowed = true;
        }
        measureContent(o);
    }
    // Made or borrowed for measuring alone: a row far from the window keeps only its sizes.
    if (borrowed || !hadDrawing)
        releaseDrawing();
    showBitmap();
}

void QuestionRow::refresh() {
    releaseContent();
    _layOutAgain = true;
}

void QuestionRow::rotate(const AppEvent&) {
    showBitmap();
}

TextBox* QuestionRow::makeTextBox(double size, QGraphicsItem* parent) {
    auto* box = new TextBox(parent);
    box->setFormat(QStringLiteral("Myriad Pro"), size, ArtPalette::color(ArtPalette::TEXT),
                   Qt::AlignLeft);
    return box;
}

void QuestionRow::setShortHtml(TextBox* box, const QString& html) {
    if (!box)
        return;
    // Bounded before the document sees it; the cut counts as the laid-out text does.
    box->setHtml(HtmlLimiter::limit(html, QuestionRecord::textLimits()));
    box->cutShown(MAX_TEXT_CHARS, MAX_TEXT_LINES);
}

void QuestionRow::fillFooterAndAvatar(bool withAvatar) {
    if (_footer) {
        const std::pair<const char*, const QString*> fields[] = {{"txt_dt", &_record.dt},
                                                                 {"txt_name", &_record.name},
                                                                 {"txt_views", &_record.views},
                                                                 {"txt_answers", &_record.answers}};
        for (const auto& [path, value] : fields) {
            if (TextBox* box = _footer->text(QString::fromLatin1(path)))
                box->replaceText(*value);
        }
    }
    // No address, no picture: fetching the site's front page instead would only fail. A
    // layout for the sizes alone needs no picture either.
    ArtPart* img = _ava ? _ava->part(QStringLiteral("img")) : nullptr;
    if (!img || _record.avaAddress.isEmpty() || !withAvatar)
        return;
    // The picture is a square fitted to 100 × 100; the frame is round, so it is cut to the
    // frame's circle.
    auto* round = new QGraphicsEllipseItem(img->mapRectFromParent(_ava->contentRect()), img);
    round->setPen(Qt::NoPen);
    round->setBrush(Qt::NoBrush);
    round->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    _avaLoader = new ImgLoader(this);
    QGraphicsObject* picture =
        _avaLoader->load(_record.avaAddress, ImgLoader::ALIGN_CENTER, 100, 100);
    picture->setParentItem(round);
    // Known already (another row of the author's, or this one before it went far): the
    // copies are made with it from the start.
    _avatarAtOnce = !picture->childItems().isEmpty();
    _avaLoader->onLoad(ImgLoader::PartCallback([this](QGraphicsObject*) { avatarArrived(); }));
}

void QuestionRow::avatarArrived() {
    if (!_avatarAtOnce)
        redraw();
    emit avatarShown();
}

void QuestionRow::redraw() {
    if (isKept()) {
        // The copy on screen now; the other when the list comes to it.
        const QString now = DeviceInfo::isPortrait() ? Const::PORTRAIT : Const::LANDSCAPE;
        const QString other = now == Const::PORTRAIT ? Const::LANDSCAPE : Const::PORTRAIT;
        releaseBitmap(other);
        if (!bitmap(now).isNull())
            sizeOfContent(now);
    } else {
        bothSizeOfContent();
    }
    showBitmap();
}

double QuestionRow::bgWidth(double width) {
    const double s = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    return qMax(0.0, width / s - 2 * INDENT() / s);
}

void QuestionRow::layoutFooter(double top, double bgW) {
    if (_bg)
        _bg->setWidth(bgW);
    if (_footer) {
        placeTopLeft(_footer,
                     QPointF(_footer->mapRectToParent(_footer->contentRect()).left(), top));
        layoutFooterLine(bgW);
    }
    if (_bg) {
        const double bottom = _footer ? bottomOf(_footer) : bottomOf(_bg);
        _bg->setHeight(bottom + SAFE - _bg->mapRectToParent(_bg->contentRect()).top());
    }
}

void QuestionRow::layoutFooterLine(double bgW) {
    // In the footer's coordinates. Widths are measured, never assumed: a count of seven
    // digits is three times as wide as the drawing's sample.
    auto rightOf = [](const QGraphicsItem* item) {
        return item->mapRectToParent(ItemRenderer::visibleBounds(item)).right();
    };
    auto leftOf = [](const QGraphicsItem* item) {
        return item->mapRectToParent(ItemRenderer::visibleBounds(item)).left();
    };
    TextBox* dt = _footer->text(QStringLiteral("txt_dt"));
    TextBox* name = _footer->text(QStringLiteral("txt_name"));
    TextBox* views = _footer->text(QStringLiteral("txt_views"));
    TextBox* answers = _footer->text(QStringLiteral("txt_answers"));
    const double right = bgW - SAFE - _footer->x();
    double limit = right;
    if (dt) {
        // A date takes at most half the row, so the fields before it keep some room.
        dt->setElided(_record.dt, bgW / 2);
        dt->setPos(right - dt->boundingRect().width(), dt->y());
        limit = dt->x() - SAFE;
    }
    // Left to right: views, answers, name. Each field keeps its place in the drawing unless
    // the one before it reaches closer than FIELD_GAP; then it follows at that distance. A
    // text is cut to what is left before the date, and a field with no room left goes.
    double edge = -std::numeric_limits<double>::infinity();
    bool room = true;
    auto fitText = [&](TextBox* box, const QString& text) {
        if (!box)
            return;
        if (room)
            box->setElided(text, limit - box->x());
        // Not even "…" fits: the field goes, and those after it.
        room = room && rightOf(box) <= limit && !(box->toPlainText().isEmpty() && !text.isEmpty());
        box->setVisible(room);
        if (room)
            edge = rightOf(box);
    };
    if (_viewsIcon)
        edge = rightOf(_viewsIcon);
    fitText(views, _record.views);
    double shift = 0;
    if (_answersIcon) {
        _answersIcon->setX(_answersIconX);
        shift = std::max(0.0, edge + FIELD_GAP - leftOf(_answersIcon));
        _answersIcon->setX(_answersIconX + shift);
        room = room && rightOf(_answersIcon) <= limit;
        _answersIcon->setVisible(room);
        if (room)
            edge = rightOf(_answersIcon);
    }
    if (answers) {
        answers->setX(_answersX + shift);
        fitText(answers, _record.answers);
    }
    if (name) {
        name->setX(std::max(_nameX, edge + FIELD_GAP));
        fitText(name, _record.name);
    }
}

void QuestionRow::placeTopLeft(QGraphicsItem* part, const QPointF& topLeft) {
    if (!part)
        return;
    const QRectF shown = part->mapRectToParent(ItemRenderer::visibleBounds(part));
    part->setPos(part->pos() + topLeft - shown.topLeft());
}

double QuestionRow::bottomOf(const QGraphicsItem* item) {
    return item ? item->mapRectToParent(ItemRenderer::visibleBounds(item)).bottom() : 0;
}
