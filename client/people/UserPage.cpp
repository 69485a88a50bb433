/*
 * Requests one member's record, shows it in a loaded drawing and turns taps on its parts into
 * requests or page changes. setId() asks for the record; userInfo() stores it, fill() writes it
 * into the parts and deletes those that don't apply, and layout() stacks what is left and attaches
 * the scroller. layout() does nothing until both init() and the reply have happened, in whichever
 * order. _own, decided in fill(), selects the order of the parts and the controls that answer
 * taps. The status label and the toggle's frame hold the current status and follow state after the
 * member changes them, while _user keeps the record as received.
 */
#include "UserPage.h"

#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/InputLimits.h"
#include "core/Json.h"
#include "platform/SoftKeyboard.h"
#include "ui/ArtLoader.h"
#include "ui/ChangeTF.h"
#include "ui/ImgLoader.h"
#include "ui/ItemRenderer.h"
#include "ui/LineInput.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/TapTarget.h"
#include "ui/TextBox.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QPen>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;
// The light ground under the status text.
constexpr QRgb STATUS_GROUND = 0xEEF2F5;

// The kinds the profile's buttons open.
const QString USER_Q = QStringLiteral("user_q_on_id");
const QString USER_A = QStringLiteral("user_a_on_id");
const QString USER_TAG = QStringLiteral("tag_on_id");
// Sent as `type` to the list page, so these must equal UserListPage's constants of the same names;
// its start() turns an unknown value into SUB_I_AM.
constexpr int SUB_ON_ME = 105;
constexpr int SUB_I_AM = 104;

// Part names inside block_btn. makeClick() tries them in this order and passes the one hit to
// openList(), which compares against the same strings, so a rename has to be made in both places.
const QStringList BUTTONS{QStringLiteral("btn_q"), QStringLiteral("btn_a"),
                          QStringLiteral("btn_tag"), QStringLiteral("btn_sub_on_me"),
                          QStringLiteral("btn_sub_i_am")};

// Without a stage the event is dropped.
void dispatch(const AppEvent& e) {
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(e);
}

// A field of the member record as shown, cut as every text from the site is.
QString field(const QJsonObject& user, const char* name,
              int maxChars = InputLimits::MAX_FIELD_CHARS) {
    return InputLimits::cut(Json::toText(user.value(QLatin1String(name))), maxChars);
}

// An id outside the int range becomes 0, which fill() never takes for the signed-in member's.
int readId(const QJsonValue& v) {
    const qint64 n = Json::toInt(v);
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n)
                                                                                        : 0;
}

// What `item` shows, in its parent's coordinates.
QRectF shownRect(const QGraphicsItem* item) {
    return item->mapRectToParent(ItemRenderer::visibleBounds(item));
}

// Moves the item by the distance between its visible corner and the wanted one, since a part's
// origin need not be at its corner. An item at (10, 10) that shows from (4, 6), wanted at (20,
// 20), goes to (26, 24).
void placeTopLeft(QGraphicsItem* item, const QPointF& topLeft) {
    item->setPos(item->pos() + topLeft - shownRect(item).topLeft());
}

} // namespace

UserPage::UserPage(QGraphicsItem* parent) : VectorPage(parent) {
    setElementName(Const::PAGE_USER);
    _art = ArtLoader::load(QStringLiteral("userPage"), this);
    _contPart = _art->part(QStringLiteral("cont"));
    _editor = _art->part(QStringLiteral("input_status"));
    if (_contPart) {
        // A fresh wrapping box, on a ground of its own.
        _txtStatus = ChangeTF::change(_contPart->text(QStringLiteral("txt_status")), _contPart);
        if (_txtStatus)
            _txtStatus->setBackground(QColor::fromRgb(STATUS_GROUND));
        // Stays hidden until userInfo() has a record to show.
        _contPart->setVisible(false);
    }
    if (_editor) {
        _editor->setText(QStringLiteral("btn/txt"), AppInfo::word(WORD_SAVE));
        if (TextBox* box = _editor->text(QStringLiteral("txt"))) {
            _input = new LineInput(box);
            // The keyboard's Enter saves, as the button does.
            connect(_input, &LineInput::submitted, this, &UserPage::saveStatus);
            // Listening to the document catches typing, pasting and the text set by openEditor()
            // alike. The cut made by capInput() comes back through here too, hence its _capping
            // flag.
            connect(box->document(), &QTextDocument::contentsChanged, this, &UserPage::capInput);
        }
        if (TapTarget* tap = TapTarget::cover(_editor->part(QStringLiteral("btn"))))
            connect(tap, &TapTarget::tapped, this, &UserPage::saveStatus);
        _editor->setVisible(false);
    }
    _contPart->setText(QStringLiteral("btn_status/txt"), AppInfo::word(WORD_CHANGE));
}

// While attached, the content stands in the scroll controller's clip. It is released here, before
// the base class destructor begins to take the page apart.
UserPage::~UserPage() {
    _scroll->detach();
}

PageType UserPage::pageType() {
    PageType type;
    type.name = Const::PAGE_USER;
    type.create = [] { return new UserPage; };
    type.title = PageType::word(WORD_TITLE);
    return type;
}

void UserPage::start(const QVariantMap& params) {
    setId(readId(QJsonValue::fromVariant(params.value(QStringLiteral("id")))));
}

// The id asked for is kept because a record may come without one; memberId() then falls back on
// it.
void UserPage::setId(int id) {
    _id = id;
    Api::send(
        Api::METHOD_USER_INFO, {{QStringLiteral("id"), id}},
        [this](const QJsonObject& reply) { userInfo(reply); }, this);
}

void UserPage::init() {
    VectorPage::init();
    // Above the content the touch layer, above it the editor, which covers the whole page
    // when open and takes its own touches.
    _mask->setParentItem(this);
    if (_editor)
        _editor->setParentItem(this);
    // Setting the parent an item already has does nothing in Qt. Going through null makes the
    // circle the last child added, and so drawn above siblings of the same z value.
    _progress->setParentItem(nullptr);
    _progress->setParentItem(this);
    // The reply may have come before the page was inited; in that case the content is already
    // filled and shown, and just the circle has to go.
    if (_hasReply)
        hideProgress();
    else if (_contPart)
        _contPart->setVisible(false);
    // Runs the layout that userInfo() couldn't do if it was called before init().
    rotate();
}

// A late reply to a page being destroyed is dropped. The order matters: the content is shown, then
// filled, then laid out, because layout() skips hidden parts and needs the final texts for its
// heights.
void UserPage::userInfo(const QJsonObject& reply) {
    if (isDestroyed() || !_art)
        return;
    _hasReply = true;
    hideProgress();
    const QJsonValue user = reply.value(QStringLiteral("user"));
    _user = Json::toObject(user);
    // Shown first: the parts measure only what shows.
    if (_contPart)
        _contPart->setVisible(true);
    // Whether a record came is passed separately, since _user alone can't tell a missing record
    // from an empty one.
    fill(user.isObject());
    layout();
}

// Writes the record into the drawing. Parts that don't apply are deleted for good, so later code
// asks has() before touching them, and a second call can't bring them back.
void UserPage::fill(bool known) {
    if (!_contPart)
        return;
    const int userId = memberId();
    // An id of 0 never counts as the signed-in member's, even if myId() is 0 as well.
    _own = known && userId != 0 && userId == AppInfo::myId();
    auto remove = [this](const QString& path) {
        if (_contPart->has(path))
            delete _contPart->item(path);
    };
    // Without a record all four controls go; the own profile keeps btn_status, and another
    // member's keeps the other three.
    if (!known || _own) {
        remove(QStringLiteral("btn_sub"));
        remove(QStringLiteral("block_btn"));
        remove(QStringLiteral("line3"));
    }
    if (!_own)
        remove(QStringLiteral("btn_status"));

    const QString name = field(_user, "name", InputLimits::MAX_NAME_CHARS);
    const QString surname = field(_user, "surname", InputLimits::MAX_NAME_CHARS);
    _contPart->setText(QStringLiteral("block_user/txt"), name + QLatin1Char('\n') + surname);
    _contPart->showPart(QStringLiteral("block_user/online"),
                        Json::toInt(_user.value(QStringLiteral("online"))) == 1);
    const QString ava = InputLimits::within(Json::toText(_user.value(QStringLiteral("ava"))),
                                            InputLimits::MAX_ADDRESS_CHARS)
                            .trimmed();
    // The picture replaces the drawn one inside the same part, so it follows the part wherever
    // layout() moves it.
    ArtPart* img = _contPart->part(QStringLiteral("block_user/ava/img"));
    if (img && !ava.isEmpty()) {
        // The drawing's stand-in gives way to the picture.
        for (QGraphicsItem* piece : img->childItems())
            piece->setVisible(false);
        // Stops the part from painting itself while its children are still drawn. The old pieces
        // are hidden before the circle is added, otherwise the loop would hide the circle too.
        img->setFlag(QGraphicsItem::ItemHasNoContents);
        // A square picture fitted to 100 × 100, cut to the frame's circle.
        ArtPart* frame = _contPart->part(QStringLiteral("block_user/ava"));
        // The frame's rectangle is converted into the part's own coordinates, which cancels any
        // offset or scale of the part and keeps the circle on the frame.
        auto* round = new QGraphicsEllipseItem(img->mapRectFromParent(frame->contentRect()), img);
        // With neither outline nor fill the ellipse paints nothing and serves purely as a clip;
        // having no pen, its shape isn't widened by an outline.
        round->setPen(Qt::NoPen);
        round->setBrush(Qt::NoBrush);
        round->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        _avaLoader = new ImgLoader(this);
        _avaLoader->load(ava, ImgLoader::ALIGN_CENTER, 100, 100)->setParentItem(round);
    }

    const bool follows = Json::toInt(_user.value(QStringLiteral("sub"))) != 0;
    // From here on the frame is the follow state: toggleFollow() reads it back instead of `sub`.
    // The label names what a tap will do, so it is the opposite of the frame.
    _contPart->gotoFrame(QStringLiteral("btn_sub/btn_sub"),
                         follows ? FRAME_FOLLOWING : FRAME_NOT_FOLLOWING);
    _contPart->setText(QStringLiteral("btn_sub/txt"),
                       AppInfo::word(follows ? WORD_UNFOLLOW : WORD_FOLLOW));

    const QString status = field(_user, "status");
    if (_txtStatus) {
        // An empty status has two forms. The own profile shows the WORD_NO_STATUS text, which
        // openEditor() recognises and turns back into an empty field; on another profile the box
        // is hidden, so layout() leaves no gap for it.
        if (status.isEmpty() && _own) {
            _txtStatus->setText(AppInfo::word(WORD_NO_STATUS));
        } else if (status.isEmpty()) {
            _txtStatus->setText(QString());
            _txtStatus->setVisible(false);
        } else {
            _txtStatus->setText(status);
        }
    }

    // The dash depends on whether a record came at all, not on the single field being filled.
    auto value = [this, known](const QString& text) { return known ? text : NO_VALUE; };
    // A `sex` of 2 selects WORD_FEMALE; any other number selects WORD_MALE.
    _contPart->setText(
        QStringLiteral("block_private/txt_sex"),
        value(AppInfo::word(Json::toInt(_user.value(QStringLiteral("sex"))) == 2 ? WORD_FEMALE
                                                                                 : WORD_MALE)));
    _contPart->setText(QStringLiteral("block_private/txt_bd"), value(field(_user, "bd")));
    _contPart->setText(
        QStringLiteral("block_private/txt_place"),
        value(field(_user, "country") + QStringLiteral(", ") + field(_user, "city")));
    _contPart->setText(QStringLiteral("block_private/txt_rating"), value(field(_user, "rating")));

    const std::pair<QString, int> labels[] = {
        {QStringLiteral("btn_q"), WORD_USER_Q},
        {QStringLiteral("btn_a"), WORD_USER_A},
        {QStringLiteral("btn_tag"), WORD_USER_TAG},
        {QStringLiteral("btn_sub_on_me"), WORD_SUB_ON_ME},
        {QStringLiteral("btn_sub_i_am"), WORD_SUB_I_AM},
    };
    // block_btn may have been deleted above, so each path is checked before its label is set.
    for (const auto& [button, word] : labels) {
        const QString path = QStringLiteral("block_btn/") + button + QStringLiteral("/txt");
        if (_contPart->has(path))
            _contPart->setText(path, AppInfo::word(word));
    }
}

// The height below the header in the drawing's units: 1336 points with a header of 136 and a scale
// of 2 give 600.
double UserPage::pageHeight() const {
    return (DeviceInfo::screenHeight - AppInfo::hdrHeight()) / DeviceInfo::scaleFactor;
}

void UserPage::rotate(const AppEvent& event) {
    VectorPage::rotate(event);
    layout();
}

// Places everything from scratch for the current screen size, so it can be repeated after the
// reply, a turn or a changed status. _layingOut stops a nested call while parts are being moved.
void UserPage::layout() {
    if (!isInited() || isDestroyed() || !_art || !_hasReply || _layingOut)
        return;
    _layingOut = true;
    const double w = DeviceInfo::screenWidthVector();
    const double h = pageHeight();
    if (ArtPart* bg = _art->part(QStringLiteral("bg")))
        bg->setSize(w, h);
    // Never below 1, so a very narrow screen can't produce a zero or negative width.
    const double room = std::max(1.0, w - 2 * SAFE);

    // Read before detaching and put back at the end, so a new layout doesn't throw the member to
    // the top.
    const QPointF kept = _scroll->position();
    _scroll->detach();
    double bottom = 0;
    if (_contPart) {
        _contPart->setPos(0, 0);
        // The wrap width comes first, because it decides the height of the status and so the place
        // of the parts below it.
        if (_txtStatus)
            _txtStatus->setWrapWidth(room);
        QStringList order;
        if (_own)
            order = {QStringLiteral("block_user"),    QStringLiteral("line1"),
                     QStringLiteral("txt_status"),    QStringLiteral("btn_status"),
                     QStringLiteral("block_private"), QStringLiteral("line2")};
        else
            order = {QStringLiteral("block_user"),    QStringLiteral("line1"),
                     QStringLiteral("btn_sub"),       QStringLiteral("txt_status"),
                     QStringLiteral("block_private"), QStringLiteral("line2"),
                     QStringLiteral("block_btn"),     QStringLiteral("line3")};
        // Stacks the visible parts, with one SAFE between neighbours and two above block_private.
        // Taking SAFE as 10, a first block 100 high covers 10 to 110 and the next part starts at
        // 120. A part that is missing or hidden takes no room and no gap.
        double y = SAFE;
        bool first = true;
        for (const QString& name : std::as_const(order)) {
            if (!_contPart->has(name))
                continue;
            QGraphicsObject* part = _contPart->item(name);
            if (!part->isVisible())
                continue;
            if (name.startsWith(QLatin1String("line"))) {
                if (auto* line = qobject_cast<ArtPart*>(part)) {
                    // The scale is reset so that the stretch from an earlier layout doesn't enter
                    // into this one.
                    line->setScaleXY(1, 1);
                    line->setWidth(room);
                }
            }
            const double gap = first ? 0 : (name == QLatin1String("block_private") ? 2 : 1) * SAFE;
            placeTopLeft(part, QPointF(SAFE, y + gap));
            // Taken from the bottom actually shown, so a status that wraps onto more lines pushes
            // down what follows.
            y = shownRect(part).bottom();
            first = false;
        }
        bottom = y + SAFE;
    }

    if (_editor) {
        _editor->setPos(0, 0);
        if (ArtPart* ebg = _editor->part(QStringLiteral("bg")))
            ebg->setSize(w, h);
        ArtPart* field = _editor->part(QStringLiteral("txt_bg"));
        ArtPart* btn = _editor->part(QStringLiteral("btn"));
        if (field && _input) {
            field->setScaleXY(1, 1);
            const double fieldW = room;
            field->setWidth(fieldW);
            const QRectF f = shownRect(field);
            // The field's centre sits a third of the way down: with h at 600 and a field 40 high,
            // its top is at 180 and its centre at 200.
            placeTopLeft(field, QPointF(SAFE, h / 3 - f.height() / 2));
            const QRectF placed = shownRect(field);
            // The text keeps the drawing's inset from the field's left edge on both sides.
            const double inset = 24;
            _input->setWindowWidth(std::max(1.0, fieldW - 2 * inset));
            // Subtracting the top of the bounds allows for a rectangle that doesn't start at 0.
            // With the field's centre at 200 and bounds 30 high starting at -5, y is 190 and the
            // input covers 185 to 215.
            _input->setPos(placed.left() + inset, placed.center().y() -
                                                      _input->boundingRect().height() / 2 -
                                                      _input->boundingRect().top());
            if (btn) {
                const QRectF b = shownRect(btn);
                placeTopLeft(btn, QPointF((w - b.width()) / 2, placed.bottom() + 3 * SAFE));
            }
        }
    }

    _mask->setPos(0, 0);
    _mask->setRect(0, 0, w, h);
    // Attaching waits until the touch layer is in a scene.
    if (_contPart && _mask->scene()) {
        _scroll->setVertical(true);
        _scroll->setHorizontal(false);
        _scroll->attach(_contPart, _mask, QRectF(), QRectF(0, 0, w, bottom));
        // The kept offset is limited to the new range: content 900 high on a page of 600 ends at
        // 300, so an old offset of 450 becomes 300. Content that fits gives 0.
        const double end = std::max(0.0, bottom - h);
        _scroll->scrollTo(QPointF(0, std::clamp(kept.y(), 0.0, end)));
    }
    _lastScrollPos = _scroll->position();
    // Cleared before the signal, so a slot that causes another layout isn't ignored.
    _layingOut = false;
    emit laidOut();
}

// Qt reports an item as invisible when an ancestor is hidden, so the editor counts as closed then
// too.
bool UserPage::isEditorOpen() const {
    return _editor && _editor->isVisible();
}

// Also 0 when no record came, since fill() deletes the toggle in that case as well.
int UserPage::toggleFrame() const {
    ArtPart* inner = _art && _contPart->has(QStringLiteral("btn_sub/btn_sub"))
                         ? _contPart->part(QStringLiteral("btn_sub/btn_sub"))
                         : nullptr;
    return inner ? inner->currentFrame() : 0;
}

// Finds the control under a tap, as the touch layer covers the content and the parts get no
// touches of their own. Taps are ignored before the reply and while the editor is open.
void UserPage::makeClick(const QPointF& point) {
    if (!_hasReply || !_contPart || isEditorOpen())
        return;
    const QPointF p = converToVectorClick(point);
    // The part's visible bounds are mapped to the page, which takes the current scroll offset into
    // account, so the test needs no correction for it. Deleted and hidden parts never match.
    auto hit = [this, &p](const QString& path) {
        if (!_contPart->has(path))
            return false;
        QGraphicsObject* part = _contPart->item(path);
        return part->isVisible() &&
               part->mapRectToItem(this, ItemRenderer::visibleBounds(part)).contains(p);
    };
    if (_own && hit(QStringLiteral("btn_status"))) {
        openEditor();
        return;
    }
    // On the own profile fill() has deleted the controls tested below.
    if (_own)
        return;
    if (hit(QStringLiteral("btn_sub"))) {
        toggleFollow();
        return;
    }
    for (const QString& button : BUTTONS) {
        if (hit(QStringLiteral("block_btn/") + button)) {
            openList(button);
            return;
        }
    }
}

// Starts from the label rather than from _user, so a status saved a moment ago is what opens for
// editing. The WORD_NO_STATUS text opens as an empty field.
void UserPage::openEditor() {
    if (!_editor || !_input || !_own)
        return;
    const QString shown = _txtStatus ? _txtStatus->toPlainText() : QString();
    const QString start = shown.trimmed() == AppInfo::word(WORD_NO_STATUS) ? QString() : shown;
    TextBox* box = _input->textBox();
    // The profile may show a status longer than the editor takes, so it is cut to STATUS_MAX
    // first.
    box->setText(start.left(STATUS_MAX));
    // Shown before the focus is set, because a hidden item can't hold the keyboard focus.
    _editor->setVisible(true);
    box->setFocus();
    // Setting the text doesn't put the caret behind it, so it is moved to the end for the member
    // to go on typing.
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    box->setTextCursor(cursor);
    SoftKeyboard::instance()->show();
}

// Runs on each change of the text. Removing the surplus is itself a change and calls this again;
// _capping makes that inner call return.
void UserPage::capInput() {
    if (_capping || !_input)
        return;
    TextBox* box = _input->textBox();
    const QString text = box->toPlainText();
    if (text.size() <= STATUS_MAX)
        return;
    // Typed or pasted past the limit: what lies beyond it goes, the caret stays at the end.
    _capping = true;
    QTextCursor cursor(box->document());
    // Selects from the limit to the end: of 103 characters the last three are removed and the
    // first 100 stay.
    cursor.setPosition(STATUS_MAX);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    box->setTextCursor(cursor);
    _capping = false;
}

// Reached from both Enter and the button. Closing the editor makes a second call return at once,
// so one edit is sent once. The label shows the trimmed text, while the request carries it as
// typed.
void UserPage::saveStatus() {
    if (!isEditorOpen() || !_input)
        return;
    const QString typed = _input->text();
    const QString trimmed = typed.trimmed();
    if (_txtStatus) {
        _txtStatus->setText(trimmed.isEmpty() ? AppInfo::word(WORD_NO_STATUS) : trimmed);
        // The box may be hidden, and layout() would then skip it.
        _txtStatus->setVisible(true);
    }
    _input->textBox()->clearFocus();
    _editor->setVisible(false);
    Api::send(Api::METHOD_CHANGE_STATUS, {{QStringLiteral("status"), typed}});
    // The new status may wrap onto a different number of lines, which moves the parts below it.
    layout();
}

// Flips the frame and label first and then tells the site, without waiting for an answer. From
// FRAME_NOT_FOLLOWING the frame becomes FRAME_FOLLOWING and the label WORD_UNFOLLOW. The request
// names the member but not the wanted state.
void UserPage::toggleFollow() {
    if (_own || !_contPart->has(QStringLiteral("btn_sub/btn_sub")))
        return;
    const bool follows = toggleFrame() == FRAME_FOLLOWING;
    _contPart->gotoFrame(QStringLiteral("btn_sub/btn_sub"),
                         follows ? FRAME_NOT_FOLLOWING : FRAME_FOLLOWING);
    _contPart->setText(QStringLiteral("btn_sub/txt"),
                       AppInfo::word(follows ? WORD_FOLLOW : WORD_UNFOLLOW));
    Api::send(Api::METHOD_SUBSCRIBE_TO_USER, {{QStringLiteral("id"), memberId()}});
}

// The fallback applies when the record has no `id` key; an `id` that is present but out of range
// gives 0, not _id.
int UserPage::memberId() const {
    return _user.contains(QStringLiteral("id")) ? readId(_user.value(QStringLiteral("id"))) : _id;
}

// Builds the CHANGE_PAGE record for a button. `type` is a string for questions, answers and tags
// but an int for the two member lists, where UserListPage::start() reads it as a number; `name`
// ends up in that page's title. A name that isn't one of the five opens nothing.
void UserPage::openList(const QString& button) {
    if (_own || !_hasReply)
        return;
    const QString name = field(_user, "name", InputLimits::MAX_NAME_CHARS) + QLatin1Char(' ') +
                         field(_user, "surname", InputLimits::MAX_NAME_CHARS);
    QVariantMap data{{QStringLiteral("id"), memberId()}, {QStringLiteral("name"), name}};
    if (button == QLatin1String("btn_q")) {
        data.insert(QStringLiteral("page"), Const::PAGE_MAIN);
        data.insert(QStringLiteral("type"), USER_Q);
    } else if (button == QLatin1String("btn_a")) {
        data.insert(QStringLiteral("page"), Const::PAGE_MAIN);
        data.insert(QStringLiteral("type"), USER_A);
    } else if (button == QLatin1String("btn_tag")) {
        data.insert(QStringLiteral("page"), Const::PAGE_TAG);
        data.insert(QStringLiteral("type"), USER_TAG);
    } else if (button == QLatin1String("btn_sub_on_me")) {
        data.insert(QStringLiteral("page"), Const::PAGE_USERS_LIST);
        data.insert(QStringLiteral("type"), SUB_ON_ME);
    } else if (button == QLatin1String("btn_sub_i_am")) {
        data.insert(QStringLiteral("page"), Const::PAGE_USERS_LIST);
        data.insert(QStringLiteral("type"), SUB_I_AM);
    } else {
        return;
    }
    dispatch(AppEvent(AppEvent::CHANGE_PAGE, data));
}
