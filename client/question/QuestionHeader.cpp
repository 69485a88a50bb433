/*
 * Builds the question block from its record, lays it out and answers its taps. The constructor
 * reads the texts, loads the drawing and starts the pictures; nothing is laid out until `init`.
 * Each `changeSize` pass stacks title, text, link button, photo strip and footer, each from the
 * bottom of the one before, stores the tap areas, makes the bitmap and tells the page that heights
 * may have changed. A picture that arrives later runs the layout for both orientations again, and
 * `click` looks taps up in the stored areas.
 */
#include "QuestionHeader.h"

#include "RemotePictures.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/InputLimits.h"
#include "core/Json.h"
#include "ui/ArtLoader.h"
#include "ui/WordSplitter.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGraphicsPixmapItem>
#include <QGuiApplication>
#include <QPen>
#include <algorithm>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

// Divisor for turning screen units into the drawing's; a factor not yet set or below zero counts
// as 1, so no division by zero can happen.
double scaleFactor() {
    return DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
}

} // namespace

QuestionHeader::QuestionHeader(const QJsonObject& question, const QJsonValue& photo,
                               const QString& url, QGraphicsItem* parent)
    : ThreadBlock(parent), _url(url) {
    setElementName(Const::ELEMENT_Q_HEADER);
    _id = int(Json::toInt(question.value(QStringLiteral("id"))));
    _userId = int(Json::toInt(question.value(QStringLiteral("user"))));
    _ttl = boundedHtml(Json::toText(question.value(QStringLiteral("title"))));
    _text = boundedHtml(Json::toText(question.value(QStringLiteral("text"))));
    _dt = InputLimits::cut(Json::toText(question.value(QStringLiteral("dt"))),
                           InputLimits::MAX_DATE_CHARS);
    _views = QString::number(Json::toInt(question.value(QStringLiteral("view"))));
    _answers = QString::number(Json::toInt(question.value(QStringLiteral("cnt_answer"))));
    _name = memberName(question);
    _ava = InputLimits::within(Json::toText(question.value(QStringLiteral("ava"))).trimmed(),
                               InputLimits::MAX_ADDRESS_CHARS);

    _cont = ArtLoader::load(QStringLiteral("questionHeader"), this);
    // The height asked for is the one `changeSize` gives the strip, so the two must change
    // together: at a scale of 2 both are 50.
    _photos =
        new RemotePictures(RemotePictures::photoAddresses(photo), 0, 100 / scaleFactor(), this);
    if (!_ava.isEmpty())
        _avatar = new RemotePictures({_ava}, 100, 100, this);
    // Connected before `start()`, so that a picture delivered during the call is not missed.
    // `_avatar` is null when the record has no address.
    for (RemotePictures* pictures : {_photos, _avatar}) {
        if (pictures) {
            connect(pictures, &RemotePictures::pictureArrived, this, &QuestionHeader::arrived);
            pictures->start();
        }
    }
    if (_photos->addresses().isEmpty()) {
        // No photos: the strip takes no room, background and all.
        if (ArtPart* strip = _cont->part(QStringLiteral("photo"))) {
            strip->setVisible(false);
            qDeleteAll(strip->childItems());
        }
    }
    _titleBox = makeTextBox(35, 0x1893BF, _cont);
    setCappedHtml(_titleBox, _ttl);
    _textBox = makeTextBox(35, 0x555555, _cont);
    setCappedHtml(_textBox, _text);
    _smileLayer = new Layer(_cont);
    // Keeps the smiles above the text they are set into.
    _smileLayer->setZValue(1);
    if (ArtPart* footer = _cont->part(QStringLiteral("footer"))) {
        // The author's name is not filled in here: its room depends on the date's width, so
        // `changeSize` sets it.
        for (const auto& [path, value] :
             {std::pair{"txt_dt", &_dt}, std::pair{"txt_views", &_views},
              std::pair{"txt_answers", &_answers}}) {
            if (TextBox* box = footer->text(QString::fromLatin1(path)))
                box->replaceText(*value);
        }
    }
    _cont->setText(QStringLiteral("btn_url/txt"), AppInfo::word(WORD_LINK));
    // An avatar the cache held is here already, with no arrival to wait for.
    showAvatar();
}

QuestionHeader::~QuestionHeader() = default;

void QuestionHeader::init() {
    ThreadBlock::init();
    bothSizeOfContent();
    showBitmap();
}

// Before `init` there is no copy to draw again, and the first pass sets the smiles anyway.
void QuestionHeader::refresh() {
    if (isInited())
        redraw();
}

// The `id` of a tapped photo is an index into this list, so its order has to match the rectangles
// `layoutStrip` makes from the same pictures.
QVariantList QuestionHeader::photoMas() const {
    QVariantList mas;
    for (const RemotePictures::Picture& p : _photos->arrived())
        mas << QVariantMap{{QStringLiteral("bitmap"), p.bitmap},
                           {QStringLiteral("address"), p.address}};
    return mas;
}

void QuestionHeader::showAvatar() {
    if (_cont)
        ThreadBlock::putAvatar(_cont->part(QStringLiteral("ava")), _avatar);
}

// A photo can change the strip and with it the block's height, so a full layout is needed, not
// just a repaint. Before `init` only the avatar is put in; the first layout picks up the photos.
void QuestionHeader::arrived() {
    if (isDestroyed())
        return;
    showAvatar();
    if (isInited()) {
        bothSizeOfContent();
        showBitmap();
    }
}

void QuestionHeader::changeSize(double width, const QString& orientation) {
    if (!_cont)
        return;
    ArtPart* d = _cont;
    const double W = width / scaleFactor();
    ArtPart* bg = d->part(QStringLiteral("bg"));
    ArtPart* line = d->part(QStringLiteral("line"));
    ArtPart* ava = d->part(QStringLiteral("ava"));
    ArtPart* footer = d->part(QStringLiteral("footer"));
    ArtPart* url = d->part(QStringLiteral("btn_url"));
    ArtPart* strip = d->has(QStringLiteral("photo")) ? d->part(QStringLiteral("photo")) : nullptr;
    if (bg)
        bg->setWidth(W);

    // At a width of 720 the text gets 590 less SAFE; the floor of 1 keeps a very narrow width from
    // giving a negative wrap.
    const double textW = std::max(1.0, W - TEXT_X - SAFE);
    double below = SAFE;
    if (_titleBox) {
        _titleBox->setPos(TEXT_X, SAFE);
        _titleBox->setWrapWidth(textW);
        below = _titleBox->y() + _titleBox->boundingRect().height();
    }
    QGraphicsItem* words = nullptr;
    QString plain;
    if (_textBox) {
        // Saved before `insertSmiles` works on the box, so that the end of the pass can put the
        // same text back and the next pass starts from the original.
        plain = _textBox->toPlainText();
        _textBox->setPos(TEXT_X, below + SAFE);
        _textBox->setWrapWidth(textW);
        if (_smileLayer) {
            // The smiles of the last pass stand where the old wrapping put them. The loop runs
            // over a copy of the list because each delete takes the smile out of the layer.
            const auto old = _smileLayer->childItems();
            for (QGraphicsItem* smile : old)
                delete smile;
            words = insertSmiles(_textBox, _smileLayer);
        }
        below = _textBox->y() + _textBox->boundingRect().height();
    }
    // A title and text ending at 90 leave the next part at 150, as long as SAFE is no more than
    // 60; ending at 300 they push it to 300 plus SAFE.
    double top = std::max(below + SAFE, MIN_Y_FOOTER);
    if (url) {
        placeTopLeft(url, QPointF((W - url->width()) / 2, top));
        top = bottomOf(url) + SAFE;
    }
    QList<QRectF> photoRects;
    if (strip && !_photos->addresses().isEmpty()) {
        strip->setPos(0, top);
        photoRects = layoutStrip(strip, _photos, W, 100 / scaleFactor());
        // A strip with no real height adds no gap, so the footer follows directly.
        if (strip->height() > 1)
            top = bottomOf(strip) + SAFE;
    }
    double bottom = top;
    if (footer) {
        placeTopLeft(footer, QPointF(shownRect(footer).left(), top));
        TextBox* dt = footer->text(QStringLiteral("txt_dt"));
        double dtLeft = W - SAFE;
        if (dt) {
            // The date is cut to half the width at most and set against the right edge; the name
            // gets what is left. With a width of 720, a SAFE of 20, the footer at 0 and a date 200
            // wide, the date starts at 500 and a name at 130 has 350.
            dt->setElided(_dt, W / 2);
            dt->setPos(W - SAFE - footer->x() - dt->boundingRect().width(), dt->y());
            dtLeft = footer->x() + dt->x();
        }
        if (TextBox* name = footer->text(QStringLiteral("txt_name")))
            name->setElided(_name, dtLeft - SAFE - (footer->x() + name->x()));
        bottom = bottomOf(footer);
    }
    if (bg)
        bg->setHeight(bottom + SAFE - shownRect(bg).top());
    if (line) {
        line->setWidth(W);
        placeTopLeft(line, QPointF(0, bottom + SAFE - line->height()));
    }

    QList<TapArea> areas;
    // The area's id is the photo's index, which `click` passes on for the viewer to open at.
    for (int i = 0; i < photoRects.size(); ++i)
        areas << TapArea(QStringLiteral("img"), photoRects.at(i), i);
    if (ava)
        areas << TapArea(QStringLiteral("ava"), shownRect(ava));
    if (url)
        areas << TapArea(QStringLiteral("url"), shownRect(url));
    setTapAreas(orientation, areas);

    // The bitmap has to be made while the smiles are in the text; only then is the box restored,
    // with `plain` as the fallback when `restore` leaves something different.
    makeBitmap(d, orientation);
    if (_textBox) {
        WordSplitter::restore(words, _textBox);
        if (_textBox->toPlainText() != plain)
            _textBox->replaceText(plain);
    } else {
        // `restore` takes `words` only together with a text box, so without one the item is
        // deleted here.
        delete words;
    }
    raiseRotate();
    emit laidOut();
}

void QuestionHeader::raiseRotate() {
    // The page stacks its rows again on it; passes that come together share one.
    if (_rotatePending)
        return;
    _rotatePending = true;
    // Queued, so the page restacks after the running passes are done. The flag drops before the
    // dispatch, so a pass caused by the listeners can queue another ROTATE. With `this` as the
    // context the call is dropped if the block is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _rotatePending = false;
            if (EventDispatcher* stage = AppInfo::stage())
                stage->dispatchEvent(AppEvent(AppEvent::ROTATE));
        },
        Qt::QueuedConnection);
}

void QuestionHeader::click(const QPointF& point) {
    // The areas were stored in the drawing's units, so the point is scaled down first: 300 at a
    // scale of 1.5 is looked up at 200.
    const TapArea* area = areaAt(point / scaleFactor());
    if (!area)
        return;
    if (area->name == QLatin1String("img")) {
        dispatchEvent(
            AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("mas"), photoMas()},
                                           {QStringLiteral("id"), area->id},
                                           {QStringLiteral("btn"), Const::BTN_PHOTO_IN_Q}}));
    } else if (area->name == QLatin1String("ava")) {
        if (EventDispatcher* stage = AppInfo::stage())
            stage->dispatchEvent(
                AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_USER},
                                                 {QStringLiteral("id"), _userId}}));
    } else if (area->name == QLatin1String("url")) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(_url);
        if (EventDispatcher* stage = AppInfo::stage())
            stage->dispatchEvent(
                AppEvent(AppEvent::TOAST, {{QStringLiteral("text"), AppInfo::word(WORD_COPIED)}}));
    }
}
