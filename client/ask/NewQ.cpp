/*
 * Runs the form in which a member writes a question with a title, a text, photos and poll options.
 * init() sets the words and brings back a draft, rotate() lays everything out from the current
 * screen size, and the poll panel lies as a second layer over the form. ask() checks the inputs,
 * keeps a draft and sends; answer() then either leaves the form filled in or moves on to the new
 * question. Poll rows are addressed by an id that has to equal their index in _opros, so adding or
 * removing a row also sets ids, arrows and layout.
 */
#include "NewQ.h"

#include "AskRules.h"
#include "OprosItem.h"
#include "QuestionDraft.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/ImgChooserCallback.h"
#include "core/Json.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPart.h"
#include "ui/Button.h"
#include "ui/Effects.h"
#include "ui/LineInput.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/TapTarget.h"
#include "ui/TextArea.h"
#include "ui/TextBox.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>
#include <QTextDocument>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

// Without a stage there is nobody to hear the event and it is dropped.
void dispatch(const AppEvent& e) {
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(e);
}

// Where an item shows in its parent: the drawn bounds of a part, the box of a text.
QRectF rectOf(const QGraphicsItem* item) {
    // A missing item gives an empty rectangle at 0, 0, so the layout can do its sums without
    // asking whether the part exists.
    if (!item)
        return {};
    // toGraphicsObject() gives null for a plain item, the cast passes the null on, and the item is
    // measured by its bounding box below.
    if (const auto* part = qobject_cast<const ArtPart*>(item->toGraphicsObject()))
        return part->mapRectToParent(part->contentRect());
    return item->mapRectToParent(item->boundingRect());
}

// Moves an item so that what it shows has its top-left corner at (x, y) in its parent.
void moveTo(QGraphicsItem* item, double x, double y) {
    if (!item)
        return;
    const QRectF r = rectOf(item);
    // What is drawn need not begin at the item's own origin, so the item moves by a difference: at
    // position 10 but showing from 12, and asked for 30, it moves by 18 to 28.
    item->setPos(item->pos() + QPointF(x - r.left(), y - r.top()));
}

} // namespace

// Builds the parts that last as long as the art and connects them once. Words, the draft and the
// layout wait for init().
NewQ::NewQ(QGraphicsItem* parent) : VectorPage(parent) {
    setElementName(Const::PAGE_NEW_QUESTION);
    _art = ArtLoader::load(QStringLiteral("newQ"), this);

    if (TextBox* box = _art->text(QStringLiteral("txt"))) {
        box->setText(QString());
        _title = new LineInput(box);
        connect(box->document(), &QTextDocument::contentsChanged, this, &NewQ::updatePlaceholders);
        // Return in the title goes on to the text.
        connect(_title, &LineInput::submitted, this, [this]() {
            // _text is created after this connection, and only if the art has its box, so it is
            // tested when the key is pressed.
            if (_text)
                _text->focusText();
        });
    }
    if (TextBox* box = _art->text(QStringLiteral("txt2"))) {
        box->setText(QString());
        _text = new TextArea(box);
        connect(_text, &TextArea::textChanged, this, &NewQ::updatePlaceholders);
    }
    for (const QString& hint : {QStringLiteral("txt_ph"), QStringLiteral("txt2_ph")}) {
        // The hints lie over the inputs and must let the touches through to them.
        if (TextBox* box = _art->text(hint))
            box->setAcceptedMouseButtons(Qt::NoButton);
    }

    _txt = new TextBox(_art);
    _txt->setFormat(QStringLiteral("Myriad Pro"), 40, Qt::black, Qt::AlignHCenter);
    _txt->setSingleLine(true);
    _txtRate = new TextBox(_art);
    _txtRate->setFormat(QStringLiteral("Myriad Pro"), 40, Qt::black, Qt::AlignHCenter);
    _txtRate->setVisible(false);

    // Draws nothing and takes no touches; layoutPoll() puts it at the end of the last row. It has
    // no parent yet and belongs to the page until init() hands it to _cont.
    _dummy = new QGraphicsRectItem(0, 0, 10, 10);
    _dummy->setPen(Qt::NoPen);
    _dummy->setBrush(Qt::NoBrush);
    _dummy->setAcceptedMouseButtons(Qt::NoButton);

    wireButtons();
}

// A parent item or a scene deletes what it holds, so deleting the filler here as well would free
// it twice. After desctructor() the pointer is null.
NewQ::~NewQ() {
    // The filler joins the option list only once the page is on screen.
    if (_dummy && !_dummy->parentItem() && !_dummy->scene())
        delete _dummy;
}

PageType NewQ::pageType() {
    PageType type;
    type.name = Const::PAGE_NEW_QUESTION;
    // Each call makes a new page without a parent, which is then the caller's to place and to
    // delete.
    type.create = [] { return new NewQ; };
    type.title = PageType::word(WORD_TITLE);
    type.entersHistory = false;
    return type;
}

// Null when there is no art, so callers have one pointer to test.
ArtPart* NewQ::part(const QString& path) const {
    return _art ? _art->part(path) : nullptr;
}

// Ties button paths to the methods they run; paths under "opros/" belong to the poll panel. Called
// once, from the constructor, as another run would add a second set of connections.
void NewQ::wireButtons() {
    const std::pair<QString, void (NewQ::*)()> buttons[] = {
        {QStringLiteral("btn"), &NewQ::ask},
        {QStringLiteral("btn_opros"), &NewQ::showPoll},
        {QStringLiteral("btn_smile"), &NewQ::showSmile},
        {QStringLiteral("btn_img"), &NewQ::showImgChooser},
        {QStringLiteral("opros/btn"), &NewQ::hidePoll},
        {QStringLiteral("opros/btn_var"), &NewQ::addOprosButton},
    };
    for (const auto& [path, slot] : buttons) {
        if (TapTarget* target = TapTarget::cover(part(path)))
            connect(target, &TapTarget::tapped, this, slot);
    }
    // Labels that code sets and that may wrap to two lines.
    for (const QString& path : {QStringLiteral("btn"), QStringLiteral("btn_opros"),
                                QStringLiteral("opros/btn"), QStringLiteral("opros/btn_var")})
        Button::wrap(part(path));
    // The open panel takes every touch that none of its own parts takes, so nothing of the
    // form under it reacts.
    TapTarget::cover(part(QStringLiteral("opros/bg")));
}

void NewQ::init() {
    VectorPage::init();
    // The option list and its touch layer live in the poll panel.
    if (ArtPart* panel = part(QStringLiteral("opros"))) {
        _cont->setParentItem(panel);
        _mask->setParentItem(panel);
    }
    hideProgress();

    _txt->setText(AppInfo::word(WORD_HEADING));
    // The rating is written into the notice only here; ratingRule() later just shows or hides it.
    _txtRate->setText(AskRules::ratingWarning(AppInfo::word(WORD_RATING), AppInfo::user()));
    _txtRate->setVisible(false);

    if (_art) {
        _art->setText(QStringLiteral("btn/txt"), AppInfo::word(WORD_ASK));
        _art->setText(QStringLiteral("btn_opros/txt"), AppInfo::word(WORD_POLL));
        _art->setText(QStringLiteral("opros/btn/txt"), QStringLiteral("Ok"));
        _art->setText(QStringLiteral("opros/btn_var/txt"), AppInfo::word(WORD_ADD_OPTION));
        _art->setText(QStringLiteral("txt_ph"), AppInfo::word(WORD_TITLE_HINT));
        _art->setText(QStringLiteral("txt2_ph"), AppInfo::word(WORD_TEXT_HINT));
        _art->setText(QStringLiteral("btn_img/txt"), QString());
        if (ArtPart* panel = part(QStringLiteral("opros"))) {
            panel->setVisible(false);
            // Items start at z 0, so 1 lifts the panel above its siblings in the form.
            panel->setZValue(1);
        }
    }

    _dummy->setParentItem(_cont);
    // Emptied first, so that the form starts blank when there is no draft.
    if (_title)
        _title->textBox()->setText(QString());
    if (_text)
        _text->setText(QString());
    // The draft goes in before the last two calls: the hints depend on whether the inputs are
    // empty, and the layout on the rows the draft has added.
    restoreDraft();
    updatePlaceholders();
    rotate();
}

void NewQ::restoreDraft() {
    if (!QuestionDraft::has())
        return;
    const QuestionDraft::Content& draft = QuestionDraft::content();
    if (_title)
        _title->textBox()->setText(draft.title);
    if (_text)
        _text->setText(draft.text);
    // ask() kept the texts of all rows, blank ones included, so the rows come back in their old
    // places.
    for (const QString& option : draft.options)
        addOpros(option);
    // Takes the same path as an answer from the chooser, so the key, the ids and the look of the
    // photo button are set in one place.
    imgChooserComplete({{QStringLiteral("key"), draft.key}, {QStringLiteral("id"), draft.photoId}});
}

// Runs on every change of either input. An input the art lacks counts as empty, and its hint
// stays.
void NewQ::updatePlaceholders() {
    if (!_art)
        return;
    _art->showPart(QStringLiteral("txt_ph"), !_title || _title->text().isEmpty());
    _art->showPart(QStringLiteral("txt2_ph"), !_text || _text->text().isEmpty());
}

// The panel's visibility is the only record of whether the poll is open, so there is no flag to
// keep in step with it.
bool NewQ::isPollOpen() const {
    ArtPart* panel = part(QStringLiteral("opros"));
    return panel && panel->isVisible();
}

// True means the press was used up by closing the panel; false leaves it to the caller.
bool NewQ::backButton() {
    if (!isPollOpen())
        return false;
    hidePoll();
    return true;
}

void NewQ::toast(int wordId) {
    dispatch(AppEvent(AppEvent::TOAST, {{QStringLiteral("text"), AppInfo::word(wordId)}}));
}

void NewQ::showSmile() {
    if (!_text || isPollOpen())
        return;
    // Hands over the box of the question text as a QObject pointer, whichever input has the focus.
    dispatch(AppEvent(AppEvent::SHOW_SMILE,
                      {{QStringLiteral("tf"), QVariant::fromValue<QObject*>(_text->textBox())}}));
}

void NewQ::showImgChooser() {
    if (isPollOpen())
        return;
    // The chooser may answer after the form is gone (a lost request took the member back).
    const QPointer<NewQ> self(this);
    const ImgChooserCallback func = [self](const QVariantMap& choice) {
        if (self && !self->isDestroyed())
            self->imgChooserComplete(choice);
    };
    dispatch(AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_IMG_CHOOSER},
                                            {QStringLiteral("func"), QVariant::fromValue(func)},
                                            {QStringLiteral("key"), _key}}));
}

// Replaces the earlier choice as a whole: an entry missing from the map empties its field. Three
// ids give frame 2 and the label "3"; none gives frame 1 and no label.
void NewQ::imgChooserComplete(const QVariantMap& choice) {
    _key = choice.value(QStringLiteral("key")).toString();
    _photoId = choice.value(QStringLiteral("id")).toList();
    if (!_art)
        return;
    const bool photos = !_photoId.isEmpty();
    _art->gotoFrame(QStringLiteral("btn_img"), photos ? 2 : 1);
    _art->setText(QStringLiteral("btn_img/txt"),
                  photos ? QString::number(_photoId.size()) : QString());
}

void NewQ::showPoll() {
    ArtPart* panel = part(QStringLiteral("opros"));
    if (!panel || isPollOpen())
        return;
    // Keys typed now belong to the panel's inputs, not to a form that is out of sight.
    if (QGraphicsItem* focused = scene() ? scene()->focusItem() : nullptr)
        focused->clearFocus();
    panel->setVisible(true);
    // An empty list starts with two rows, since ask() refuses a single option. Rows from a draft
    // or an earlier opening are kept.
    if (_opros.isEmpty()) {
        addOpros();
        addOpros();
    }
}

void NewQ::hidePoll() {
    ArtPart* panel = part(QStringLiteral("opros"));
    if (!panel || !panel->isVisible())
        return;
    if (QGraphicsItem* focused = scene() ? scene()->focusItem() : nullptr) {
        // Focus is taken only from an input inside the panel. The rows are hidden, not removed,
        // and ask() still reads their texts.
        if (panel->isAncestorOf(focused))
            focused->clearFocus();
    }
    panel->setVisible(false);
}

// Tells the member why no row appears; addOpros() keeps to the same limit but stops silently,
// which suits restoreDraft().
void NewQ::addOprosButton() {
    if (_opros.size() >= MAX_OPROS) {
        toast(WORD_TOO_MANY_OPTIONS);
        return;
    }
    addOpros();
}

void NewQ::addOpros(const QString& text) {
    if (!_cont || _opros.size() >= MAX_OPROS)
        return;
    auto* row = new OprosItem(_cont);
    row->setText(text);
    _opros.append(row);
    // The row is already in the list, so size - 1 is its own index: the first row gets 0.
    row->setId(int(_opros.size()) - 1);
    // This row took the last free place; removeOpros() takes the grey off again.
    if (_opros.size() >= MAX_OPROS)
        Effects::grey(part(QStringLiteral("opros/btn_var")), true);
    colorArrows();
    // A new row has no width or place until the layout runs, and the scroll range has to grow with
    // it.
    rotate();
}

void NewQ::removeOpros(int id) {
    if (id < 0 || id >= _opros.size())
        return;
    // Leaves the list before it is deleted, so _opros never holds a dead pointer.
    OprosItem* row = _opros.takeAt(id);
    delete row;
    // Rows behind the gap move up by one: with ids 0 to 3 and row 1 removed, the old 2 and 3
    // become 1 and 2.
    for (int i = id; i < _opros.size(); ++i)
        _opros[i]->setId(i);
    Effects::grey(part(QStringLiteral("opros/btn_var")), false);
    Effects::grey(part(QStringLiteral("opros/btn")), false);
    colorArrows();
    rotate();
}

// Swaps the texts of two neighbours and leaves the rows where they are, so ids, arrows and layout
// stay valid. The first row has nothing above it.
void NewQ::moveUp(int id) {
    if (id <= 0 || id >= _opros.size())
        return;
    const QString text = _opros[id]->text();
    _opros[id]->setText(_opros[id - 1]->text());
    _opros[id - 1]->setText(text);
}

void NewQ::moveDown(int id) {
    // The last row has nothing below it; with an empty list the bound is -1 and any id is refused.
    if (id < 0 || id >= _opros.size() - 1)
        return;
    const QString text = _opros[id]->text();
    _opros[id]->setText(_opros[id + 1]->text());
    _opros[id + 1]->setText(text);
}

// Has to follow each change in the number of rows, as the ends of the list move. A single row is
// first and last at once and gets both arrows grey.
void NewQ::colorArrows() {
    const int n = int(_opros.size());
    for (int i = 0; i < n; ++i) {
        _opros[i]->greyUp(i == 0);
        _opros[i]->greyDown(i == n - 1);
    }
}

void NewQ::makeClick(const QPointF& point) {
    if (!isPollOpen())
        return;
    // The tap point lies on the page below the header; the rows are found where they show.
    const QPointF scenePos = mapToScene(converToVectorClick(point));
    for (OprosItem* row : std::as_const(_opros)) {
        const QString name = row->partAt(scenePos);
        if (name.isEmpty())
            continue;
        // Read before the action, because removeOpros() deletes the row.
        const int id = row->id();
        if (name == OprosItem::TXT)
            row->focusInput();
        else if (name == OprosItem::TXT_DEL)
            removeOpros(id);
        else if (name == OprosItem::TXT_UP)
            moveUp(id);
        else if (name == OprosItem::TXT_DOWN)
            moveDown(id);
        // The walk has to end here: after a removal the list has changed under the loop and row
        // may be gone. Only the first row that reports a part is served.
        return;
    }
}

void NewQ::ask() {
    // _sending stays set until answer() clears it, so a second tap meanwhile does not send the
    // question again.
    if (_sending || isPollOpen())
        return;
    const QString title = _title ? _title->text() : QString();
    const QString text = _text ? _text->text() : QString();
    // The result doubles as the number of the word to show.
    if (const int problem = AskRules::titleProblem(title)) {
        toast(problem);
        return;
    }
    QStringList options;
    for (OprosItem* row : std::as_const(_opros))
        options << row->text();
    const QVariantMap params = AskRules::params(title, text, _photoId, options);
    // Blank rows do not count: two rows with one left blank are one option and are refused. No
    // option at all passes, as a question without a poll.
    if (AskRules::options(options).size() == 1) {
        toast(AskRules::WORD_ONE_OPTION);
        return;
    }
    // Kept before sending, so the input can be restored if the request fails or the page goes away
    // first. The options are the raw row texts, not the trimmed ones in params.
    QuestionDraft::keep({title, text, options, _key, _photoId});
    _sending = true;
    if (_progress)
        _progress->show();
    // The draft is the queue's business as much as the page's: a question the site took is
    // no draft any more, even when the member has left the form meanwhile.
    const QPointer<NewQ> self(this);
    Api::send(Api::METHOD_NEW_QUESTION, params, [self](const QJsonObject& reply) {
        // An id above 0 is the sign of success; with any other reply the draft stays for the next
        // init().
        if (Json::toInt(reply.value(QStringLiteral("question_id")), 0) > 0)
            QuestionDraft::clear();
        if (self && !self->isDestroyed())
            self->answer(reply);
    });
}

void NewQ::answer(const QJsonObject& reply) {
    // The wait ends before the reply is judged, so a refused question can be corrected and sent
    // again.
    _sending = false;
    hideProgress();
    dispatch(AppEvent(AppEvent::UPDATE_MENU));
    const qint64 id = Json::toInt(reply.value(QStringLiteral("question_id")), 0);
    // A refused question leaves the form as it is, filled in.
    if (id <= 0)
        return;
    dispatch(AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_QUESTION},
                                              {QStringLiteral("id"), id}}));
}

// Also called by init() and after a row is added or removed, so it has to give the same result
// however often it runs.
void NewQ::rotate(const AppEvent& event) {
    VectorPage::rotate(event);
    if (!_art)
        return;
    // The height is divided by this, so a scale that is not above 0 is replaced by 1.
    const double scale = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    const double W = DeviceInfo::screenWidthVector();
    // The header comes off in screen pixels, then the rest is converted: a height of 1000, a
    // header of 100 and a scale of 2 give 450.
    const double H = (DeviceInfo::screenHeight - AppInfo::hdrHeight()) / scale;
    if (ArtPart* bg = part(QStringLiteral("bg")))
        bg->setSize(W, H);
    layoutForm(W);
    layoutPoll(W, H);
    ratingRule();
}

// Works downwards: heading, title box, text box, buttons. Each block hangs on the bottom edge of
// the one above, so the order of the steps matters.
void NewQ::layoutForm(double W) {
    if (_txt) {
        _txt->setWrapWidth(W - 2 * SAFE);
        _txt->setPos(SAFE, SAFE);
    }
    const double headingBottom = _txt ? rectOf(_txt).bottom() : SAFE;

    ArtPart* titleBg = part(QStringLiteral("txt_bg"));
    if (titleBg) {
        titleBg->setWidth(W - 2 * SAFE);
        moveTo(titleBg, SAFE, headingBottom + SAFE);
    }
    // Measured after the box was widened and moved; taken earlier it would give the old place to
    // the input, the hint and everything below.
    const QRectF titleBox = rectOf(titleBg);
    if (_title) {
        _title->setWindowWidth(titleBox.width() - 2 * SAFE);
        // One line, centred in the box's height.
        const double h = _title->boundingRect().height();
        _title->setPos(titleBox.left() + SAFE, titleBox.center().y() - h / 2);
    }
    if (TextBox* hint = _art->text(QStringLiteral("txt_ph"))) {
        // The hint takes the width and place of the input it lies over, or the box less a margin
        // when there is no input.
        hint->setWrapWidth(_title ? _title->windowWidth() : titleBox.width() - 2 * SAFE);
        hint->setPos(_title ? _title->pos() : titleBox.topLeft() + QPointF(SAFE, SAFE));
    }

    ArtPart* textBg = part(QStringLiteral("txt_bg2"));
    if (textBg) {
        textBg->setWidth(W - 2 * SAFE);
        moveTo(textBg, SAFE, titleBox.bottom() + SAFE);
    }
    const QRectF textBox = rectOf(textBg);
    ArtPart* smile = part(QStringLiteral("btn_smile"));
    const QRectF smileRect = rectOf(smile);
    if (smile)
        moveTo(smile, textBox.right() - SAFE - smileRect.width(), textBox.top() + SAFE);
    if (ArtPart* img = part(QStringLiteral("btn_img"))) {
        const QRectF r = rectOf(img);
        moveTo(img, textBox.right() - SAFE - r.width(), textBox.bottom() - SAFE - r.height());
    }
    // Keeps the text clear of the smile button with a gap of 30: if the box is 600 wide, the
    // button 80 and SAFE 20, the input gets 600 - 40 - 110 = 450.
    const QSizeF inputSize(textBox.width() - 2 * SAFE - (smileRect.width() + 30),
                           textBox.height() - 2 * SAFE);
    if (_text) {
        _text->setWindow(inputSize.width(), inputSize.height());
        _text->setPos(textBox.left() + SAFE, textBox.top() + SAFE);
    }
    if (TextBox* hint = _art->text(QStringLiteral("txt2_ph"))) {
        hint->setWrapWidth(inputSize.width());
        hint->setPos(textBox.left() + SAFE, textBox.top() + SAFE);
    }

    // The two buttons stand on either side of the middle, 2 * SAFE apart. The rating notice has
    // the same top, as ratingRule() shows either it or them.
    const double buttonsTop = textBox.bottom() + SAFE;
    if (ArtPart* btn = part(QStringLiteral("btn")))
        moveTo(btn, W / 2 + SAFE, buttonsTop);
    if (ArtPart* btn = part(QStringLiteral("btn_opros")))
        moveTo(btn, W / 2 - SAFE - rectOf(btn).width(), buttonsTop);
    if (_txtRate) {
        _txtRate->setWrapWidth(W - 2 * SAFE);
        _txtRate->setPos(SAFE, buttonsTop);
    }
}

// Sets the buttons from the bottom edge and the rows from the top; the rows scroll in the space
// between.
void NewQ::layoutPoll(double W, double H) {
    ArtPart* panel = part(QStringLiteral("opros"));
    if (!panel)
        return;
    if (ArtPart* bg = panel->part(QStringLiteral("bg"))) {
        bg->setSize(W, H);
        moveTo(bg, 0, 0);
    }
    ArtPart* ok = panel->part(QStringLiteral("btn"));
    ArtPart* add = panel->part(QStringLiteral("btn_var"));
    // The taller button decides, so both share one top edge and neither reaches into the bottom
    // margin.
    const double buttonsHeight = qMax(rectOf(ok).height(), rectOf(add).height());
    const double buttonsTop = H - SAFE - buttonsHeight;
    if (ok)
        moveTo(ok, W / 2 + SAFE, buttonsTop);
    if (add)
        moveTo(add, W / 2 - SAFE - rectOf(add).width(), buttonsTop);

    // Rows stack by their own heights: with a top of 100, rows of 60 and a gap of 10 they start at
    // 100, 170 and 240.
    double y = OPROS_TOP;
    for (OprosItem* row : std::as_const(_opros)) {
        row->setWidth(W - 2 * SAFE);
        row->setPos(SAFE, y);
        y += row->height() + OPROS_GAP;
    }
    // The bottom edge of the last row without the gap after it, 300 for the three rows above; an
    // empty list ends where it would begin.
    const double last = _opros.isEmpty() ? OPROS_TOP : _opros.last()->y() + _opros.last()->height();
    if (_dummy)
        _dummy->setPos(SAFE, last);

    if (!_cont || !_mask)
        return;
    // Attached afresh: the list starts at its top again.
    _scroll->detach();
    _cont->setPos(0, 0);
    _mask->setPos(0, 0);
    // The touch layer stops a margin above the buttons; on a very low screen the difference could
    // fall below 0 and is held there.
    _mask->setRect(0, 0, W, qMax(0.0, buttonsTop - SAFE));
    _scroll->setVertical(true);
    _scroll->setHorizontal(false);
    // Outside a scene the list stays detached until a later layout. The range ends 10 below the
    // last row.
    if (_mask->scene())
        _scroll->attach(_cont, _mask, QRectF(), QRectF(0, 0, W, last + 10));
}

// The rating and the limit are read afresh at each layout. Exactly one of the two shows, the
// buttons or the notice.
void NewQ::ratingRule() {
    const bool may = AskRules::mayAsk(AppInfo::user(), AppInfo::cnst());
    if (_art) {
        _art->showPart(QStringLiteral("btn"), may);
        _art->showPart(QStringLiteral("btn_opros"), may);
    }
    if (_txtRate)
        _txtRate->setVisible(!may);
}

void NewQ::desctructor() {
    // The scroller lets go while the list and its touch layer still exist.
    _scroll->detach();
    VectorPage::desctructor();
    // The rows and the filler went with the option list.
    _opros.clear();
    // updatePlaceholders(), the layout and the destructor test these pointers, so they must not go
    // on pointing at deleted items.
    _dummy = nullptr;
    _title = nullptr;
    _text = nullptr;
    _txt = nullptr;
    _txtRate = nullptr;
}
