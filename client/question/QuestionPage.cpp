/*
 * Loads one question and shows it as a scrolled thread: the header block, then its answers or poll
 * options, with the input bar below. The first reply builds the blocks, and `layout` is the one
 * place that stacks them, sizes the viewport and sets the scroll range; replies, turns, late
 * pictures and a growing bar all end there. Taps are mapped to a block, which raises PRESS_BTN
 * back to `onPress`, where the service calls start. `_commnetMode` is -1 for the whole thread or
 * the index of the row being commented, which is then shown alone. A new answer is appended in
 * place, while a comment, a poll vote or a best answer opens the page afresh.
 */
#include "QuestionPage.h"

#include "AnswerDrafts.h"
#include "AnswerInput.h"
#include "AnswerItem.h"
#include "AnswerItemOpros.h"
#include "QuestionHeader.h"
#include "ThreadReader.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/Json.h"
#include "images/ImgViewer.h"
#include "ui/Layer.h"
#include "ui/LoaderCircle.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QJsonArray>
#include <QPen>
#include <algorithm>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;
// The poll option of the tag page that shows one question's tags.
constexpr int TAG_QUESTION = 408;

// A field that is null counts as absent, so `variant: null` is an ordinary question, while an
// empty list still makes it a poll.
bool holds(const QJsonObject& reply, const QString& field) {
    const QJsonValue v = reply.value(field);
    return !v.isUndefined() && !v.isNull();
}

} // namespace

QuestionPage::QuestionPage(QGraphicsItem* parent) : SimplePage(parent) {
    setElementName(Const::PAGE_QUESTION);
    _bg = new QGraphicsRectItem(this);
    _bg->setPen(Qt::NoPen);
    _bg->setBrush(QColor::fromRgb(GROUND));
    _answerInput = new AnswerInput;
    // Transparent until the first layout with the thread.
    _answerInput->setOpacity(0);
    _subText = new SimpleText(AppInfo::word(WORD_PULL_HINT));
    _subText->setParentItem(_cont);
    _keeper = new RowKeeper(_cont, this);
    // Each move of the content shifts the window that the keeper holds rows ready for.
    connect(_cont, &QGraphicsObject::yChanged, this, &QuestionPage::manageCopies);
    connect(_keeper, &RowKeeper::heightsChanged, this, &QuestionPage::layoutLater);
    // A bar grown with its text leaves the list less room.
    connect(_answerInput, &AnswerInput::heightChanged, this, &QuestionPage::layoutLater);
    if (EventDispatcher* stage = AppInfo::stage())
        stage->addEventListener(AppEvent::SMILES_READY, this,
                                [this](const AppEvent&) { smilesArrived(); });
}

QuestionPage::~QuestionPage() = default;

PageType QuestionPage::pageType() {
    PageType type;
    type.name = Const::PAGE_QUESTION;
    type.create = [] { return new QuestionPage; };
    type.title = PageType::word(WORD_TITLE);
    type.header = PageType::Header::Shown;
    return type;
}

void QuestionPage::start(const QVariantMap& params) {
    // Goes through `Json::toInt` so that the id may come as a number or as digit text.
    setId(int(Json::toInt(QJsonValue::fromVariant(params.value(QStringLiteral("id"))))));
}

void QuestionPage::setId(int id) {
    _id = id;
    // Passing `this` as the owner ties the reply to the page, unlike the post in `newAnswer`,
    // which has to outlive it.
    Api::send(
        Api::METHOD_GET_ONE_QUESTION,
        {{QStringLiteral("id"), _id}, {QStringLiteral("my_id"), AppInfo::myId()}},
        [this](const QJsonObject& reply) { getOneQ(reply); }, this);
}

void QuestionPage::init() {
    SimplePage::init();
    // Above the content and the touch layer; the progress circle above the bar.
    _answerInput->setZValue(10);
    _answerInput->setParentItem(this);
    _progress->setZValue(20);
    _answerInput->addEventListener(AppEvent::PRESS_BTN, this,
                                   [this](const AppEvent& e) { onPress(e.data()); });
    _subText->setPos(0, SAFE);
    // The reply can come before `init`; `layout` refused to run then, so it is made up for here.
    if (_qHeader)
        layout();
}

void QuestionPage::rotate(const AppEvent& event) {
    SimplePage::rotate(event);
    layout();
}

void QuestionPage::desctructor() {
    closeViewer();
    // Never set back: it keeps `layout` and `manageCopies` from running on rows that are being
    // deleted when the deletion moves or resizes something.
    _layingOut = true;
    _keeper->deleteRows();
    SimplePage::desctructor();
    // The rows are already deleted, so the list must not keep their pointers. The null header
    // makes a late `layout`, tap or smiles event return at once.
    _answerList.clear();
    _qHeader = nullptr;
    _subText = nullptr;
}

QVariant QuestionPage::itemChange(GraphicsItemChange change, const QVariant& value) {
    // A page that goes out of sight takes its viewer with it: the viewer hides the header,
    // which the next page needs.
    if (change == ItemVisibleHasChanged && !value.toBool())
        closeViewer();
    // Back from the tags (or wherever the page led): the pull may lead there again.
    if (change == ItemVisibleHasChanged && value.toBool())
        _leaving = false;
    return SimplePage::itemChange(change, value);
}

void QuestionPage::getOneQ(const QJsonObject& reply) {
    // Only the first reply builds the thread; a second one would stack a second header and set of
    // rows over it.
    if (isDestroyed() || !_cont || _qHeader)
        return;
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(AppEvent(AppEvent::UPDATE_MENU));
    const QJsonObject question = Json::toObject(reply.value(QStringLiteral("question")));
    const bool open = ThreadReader::questionOpen(question);
    if (!open)
        _answerInput->closedQuestion();

    _qHeader = new QuestionHeader(question, reply.value(QStringLiteral("photo")),
                                  Json::toText(reply.value(QStringLiteral("url"))));
    _qHeader->addEventListener(AppEvent::PRESS_BTN, this,
                               [this](const AppEvent& e) { onPress(e.data()); });
    _qHeader->setParentItem(_cont);
    _qHeader->setPos(0, _subText->height() + SAFE);

    if (holds(reply, QStringLiteral("variant"))) {
        // A poll: its options, and no answers whatever the reply holds.
        _poll = true;
        const QList<QJsonObject> options =
            ThreadReader::options(reply.value(QStringLiteral("variant")));
        for (const QJsonObject& option : options) {
            addRow(new AnswerItemOpros(option));
            _answerInput->setVisible(false);
        }
    } else {
        // The question's state goes in, and each entry comes out with its own `open` flag, which
        // is the one the row gets.
        const QList<ThreadReader::Entry> entries =
            ThreadReader::rows(reply.value(QStringLiteral("answers")), open);
        for (const ThreadReader::Entry& entry : entries) {
            addRow(new AnswerItem(entry.record, entry.record.value(QStringLiteral("photo")),
                                  entry.open ? 1 : 0, entry.comment));
        }
    }
    // Comment id 0 stands for an answer to the question itself. Polls and closed questions take no
    // such answer, so their drafts stay where they are.
    if (open && !_poll)
        putDraftBack(0);
    layout();
}

// The row stays transparent at 0 until `layout` gives it a place, so that it does not flash over
// the header.
void QuestionPage::addRow(ThreadBlock* row) {
    row->setPos(0, 0);
    row->setOpacity(0);
    // Numbered before the append, so the number equals the row's index: the first row gets 0. The
    // row sends it back with BTN_COMMENT_IN_Q and `enterCommentMode` uses it as the index, so rows
    // may only be added at the end.
    if (auto* answer = qobject_cast<AnswerItem*>(row))
        answer->setArrayNum(int(_answerList.size()));
    row->addEventListener(AppEvent::PRESS_BTN, this,
                          [this](const AppEvent& e) { onPress(e.data()); });
    connect(row, &ThreadBlock::grew, this, &QuestionPage::layoutLater);
    _keeper->adopt(row);
    _answerList.append(row);
}

double QuestionPage::viewportHeight() const {
    return _mask ? _mask->rect().height() : 0;
}

// Needs the page inited and the header built; otherwise it returns, and `init` or `getOneQ` calls
// it again. `_layingOut` stops re-entry, since moving and resizing rows raises signals that lead
// back here. Clearing `_layoutPending` turns a layout already queued by `layoutLater` into a
// no-op.
void QuestionPage::layout() {
    if (!isInited() || isDestroyed() || !_cont || !_qHeader || !_mask || _layingOut)
        return;
    _layingOut = true;
    _layoutPending = false;
    const double hdr = AppInfo::hdrHeight();

    // The blocks switch orientation first, because the stacking below reads their heights.
    _qHeader->rotateBlock();
    for (ThreadBlock* row : std::as_const(_answerList))
        row->rotateBlock();

    hideProgress();
    const bool bar = _answerInput->isVisible();
    double barH = 0;
    if (bar) {
        _answerInput->setOpacity(1);
        // It places itself: at the bottom, or above the soft keyboard while that shows.
        _answerInput->relayout();
        // Read after `relayout`, which can change it; the list's height is what the bar leaves
        // over.
        barH = _answerInput->height();
    }
    // With a screen of 1280, the mask at 100, a bar of 120 and a header of 80 the list gets 980.
    // The floor of 1 covers a keyboard that leaves no room.
    const double V = std::max(1.0, DeviceInfo::screenHeight - _mask->y() - barH - hdr);
    _mask->setRect(0, 0, DeviceInfo::screenWidth, V);

    const double hintH = _subText->height();
    const double top = hintH + SAFE;
    // The index is checked as well as the mode, so a number that fits no row falls back to the
    // whole thread.
    const bool commenting = _commnetMode >= 0 && _commnetMode < _answerList.size();
    QList<BasicUIElement*> placed;
    double edge = top;
    QRectF range;
    if (commenting) {
        _qHeader->setVisible(false);
        _subText->setVisible(false);
        ThreadBlock* row = _answerList.at(_commnetMode);
        // The hint and header are hidden, so the row starts at 0 and the range does too, instead
        // of at `top`.
        row->setY(0);
        row->setOpacity(1);
        placed << row;
        edge = row->height();
        range = QRectF(0, 0, DeviceInfo::screenWidth, edge);
        _answerInput->showKeyboard();
    } else {
        _qHeader->setVisible(true);
        _subText->setVisible(true);
        _qHeader->setY(top);
        edge = top + _qHeader->height();
        placed.reserve(_answerList.size());
        // Each row starts where the last one ended: with the header at 60 and 300 high, the first
        // row is at 360, and if that is 200 high the next is at 560.
        for (ThreadBlock* row : std::as_const(_answerList)) {
            row->setY(edge);
            row->setOpacity(1);
            edge += row->height();
            placed << row;
        }
        // Starts below the hint, so the hint lies outside the resting range and comes into sight
        // only when the list is pulled down.
        range = QRectF(0, top, DeviceInfo::screenWidth, edge - top);
    }
    _contentHeight = edge;
    if (auto* layer = qobject_cast<Layer*>(_cont))
        layer->setExtent(QRectF(0, 0, DeviceInfo::screenWidth, edge));
    // Handed over after the rows have their places, since `makeClick` finds the tapped row by
    // position through the keeper.
    _keeper->setRows(placed);

    // Layouts come at any time (a reply, a turn, a picture): an attached list only takes its
    // new range, so that a finger holding it keeps it and a glide goes on.
    if (_scroll->content() == _cont) {
        _scroll->setContentRect(range);
    } else {
        _scroll->detach();
        _scroll->attach(_cont, _mask, QRectF(), range);
    }
    if (!_scroll->isMoving() && !_scroll->isTouched()) {
        // The furthest resting position: a range from 60 to 2000 with a viewport of 900 stops at
        // 1100. A thread shorter than the viewport has only its top, which also keeps the clamp's
        // bounds in order.
        const double bottom = std::max(range.top(), range.bottom() - V);
        // While commenting the current position is kept, so that the layouts coming with the
        // keyboard do not move the row.
        double y = commenting ? _scroll->position().y() : _lastScrollPos.y();
        // Where the member left it, unless that is past what the list now holds; the hint
        // stays above the resting top.
        if (!commenting && (y > edge - V || y == 0))
            y = range.top();
        y = std::clamp(y, range.top(), bottom);
        _scroll->scrollTo(QPointF(0, y));
        // Read back from the controller, so the position remembered is the one it really took.
        _lastScrollPos = _scroll->position();
    }
    _shown = true;
    // Has to drop before `manageCopies`, which returns while it is set; the window was not updated
    // for the moves made during the layout.
    _layingOut = false;
    manageCopies();
    // The flag waits for this point because the range must already include the new row. A thread
    // that fits the viewport has nowhere to scroll.
    if (_scrollToBottom) {
        _scrollToBottom = false;
        if (edge - range.top() > V)
            _scroll->scrollToBottom(true);
    }
    emit laidOut();
}

// Many rows can grow in one turn of the event loop; the first call queues a layout and the others
// join it. A direct `layout` in between clears the flag, and the queued call then does nothing.
void QuestionPage::layoutLater() {
    if (_layoutPending)
        return;
    _layoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (_layoutPending)
                layout();
        },
        Qt::QueuedConnection);
}

void QuestionPage::manageCopies() {
    if (_layingOut || isDestroyed() || !_cont || !scene() || _answerList.isEmpty())
        return;
    const double v = viewportHeight();
    if (v <= 0)
        return;
    // The mask's top edge in the content's coordinates: content moved up by 500 against the mask
    // gives a window starting at 500.
    _keeper->setWindow(_cont->mapFromItem(_mask, QPointF(0, 0)).y(), v);
}

void QuestionPage::smilesArrived() {
    if (!_qHeader)
        return;
    // Smiles can change how the texts wrap, so the blocks are redrawn first and then stacked again
    // with their new heights.
    _qHeader->refresh();
    for (ThreadBlock* row : std::as_const(_answerList))
        row->refresh();
    layout();
}

void QuestionPage::getPosition(const QPointF& position) {
    SimplePage::getPosition(position);
    // The pull works only on a thread already laid out and not while a row is being commented,
    // when the hint is hidden. `_leaving` drops again when the page is next shown.
    if (isDestroyed() || _leaving || _commnetMode >= 0 || !_shown)
        return;
    if (position.y() < -ScrollController::PULL_DISTANCE * DeviceInfo::scaleFactor) {
        // Once: the position keeps changing while the list springs back.
        _leaving = true;
        _scroll->scrollToTop();
        if (EventDispatcher* stage = AppInfo::stage())
            stage->dispatchEvent(
                AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_TAG},
                                                 {QStringLiteral("type"), TAG_QUESTION},
                                                 {QStringLiteral("id"), _id}}));
    }
}

void QuestionPage::makeClick(const QPointF& point) {
    if (!_shown || !_cont || !_qHeader)
        return;
    // Blocks are placed in the content's coordinates, so the scroll offset is taken out here; each
    // block then gets a point counted from its own top.
    const double y = _cont->mapFromItem(this, point).y();
    if (_commnetMode >= 0 && _commnetMode < _answerList.size()) {
        ThreadBlock* row = _answerList.at(_commnetMode);
        row->click(QPointF(point.x(), y - row->y()));
        return;
    }
    const double top = _qHeader->y();
    // Both edges are left out, so a tap exactly on the lower one goes on to the rows.
    if (y > top && y < top + _qHeader->height()) {
        _qHeader->click(QPointF(point.x(), y - top));
        return;
    }
    const int i = _keeper->rowAt(y);
    if (i < 0 || i >= _keeper->rows().size())
        return;
    // The cast holds because `layout` gives the keeper nothing but ThreadBlocks; any other kind of
    // row put there would break it.
    auto* row = static_cast<ThreadBlock*>(_keeper->rows().at(i));
    row->click(QPointF(point.x(), y - row->y()));
}

// The one handler for the bar, the header and the rows; `btn` tells the presses apart, and one it
// does not know is ignored.
void QuestionPage::onPress(const QVariantMap& data) {
    if (isDestroyed())
        return;
    const QString btn = data.value(QStringLiteral("btn")).toString();
    if (btn == Const::BTN_NEW_ANSWER) {
        newAnswer(data);
    } else if (btn == Const::BTN_VOTE) {
        // No reply handler: the row has already shown its new total, and nothing else on the page
        // depends on the answer.
        Api::send(Api::METHOD_VOTE,
                  {{QStringLiteral("cid"), data.value(QStringLiteral("cid"))},
                   {QStringLiteral("qid"), _id},
                   {QStringLiteral("value"), data.value(QStringLiteral("value"))}});
        if (EventDispatcher* stage = AppInfo::stage())
            stage->dispatchEvent(AppEvent(AppEvent::UPDATE_MENU));
    } else if (btn == Const::BTN_VOTE_IN_OPROS) {
        _progress->show();
        // A poll vote is posted as an answer whose `text` is the option's id. The rows cannot turn
        // from buttons into results, so the page is loaded again.
        Api::send(
            Api::METHOD_NEW_ANSWER,
            {{QStringLiteral("text"), data.value(QStringLiteral("text"))},
             {QStringLiteral("question_id"), _id},
             {QStringLiteral("comment_id"), 0},
             {QStringLiteral("opros"), 1}},
            [this](const QJsonObject&) { reload(); }, this);
    } else if (btn == Const::BTN_PHOTO_IN_Q) {
        openViewer(data);
    } else if (btn == Const::BTN_COMMENT_IN_Q) {
        // The same button enters and leaves the mode. While in it only the commented row takes
        // taps, so the id is not needed for the way out.
        if (_commnetMode < 0)
            enterCommentMode(data.value(QStringLiteral("id")).toInt());
        else
            leaveCommentMode();
    } else if (btn == Const::BTN_BEST_ANSWER) {
        _progress->show();
        Api::send(
            Api::METHOD_CHOSE_BEST_ANSWER,
            {{QStringLiteral("qid"), data.value(QStringLiteral("qid"))},
             {QStringLiteral("cid"), data.value(QStringLiteral("cid"))},
             {QStringLiteral("uid"), data.value(QStringLiteral("uid"))}},
            [this](const QJsonObject&) { reload(); }, this);
    }
}

// 0 means that the post answers the question itself; a row that is no AnswerItem gives 0 too.
int QuestionPage::commentedId() const {
    if (_commnetMode < 0 || _commnetMode >= _answerList.size())
        return 0;
    auto* row = qobject_cast<AnswerItem*>(_answerList.at(_commnetMode));
    return row ? row->id() : 0;
}

void QuestionPage::newAnswer(const QVariantMap& data) {
    const QString text = data.value(QStringLiteral("text")).toString().trimmed();
    // Photos alone are not posted: without text nothing is sent and no draft is stored.
    if (text.isEmpty())
        return;
    const QVariantList img = data.value(QStringLiteral("img")).toList();
    // Taken now and captured by value, because the member may enter or leave comment mode before
    // the reply comes, and the draft must be dropped under the key it was kept by.
    const int commentId = commentedId();
    QVariantMap params{{QStringLiteral("text"), text},
                       {QStringLiteral("question_id"), _id},
                       {QStringLiteral("comment_id"), commentId}};
    // The photos are numbered from 1: three of them go out as `upload1`, `upload2` and `upload3`.
    for (int i = 0; i < img.size(); ++i)
        params.insert(QStringLiteral("upload") + QString::number(i + 1), img.at(i));
    // Kept until the reply comes: a post the queue gives up on leaves it for the next time
    // the member opens this question (or comments this row).
    AnswerDrafts::keep(_id, commentId,
                       {data.value(QStringLiteral("text")).toString(),
                        data.value(QStringLiteral("key")).toString(), img});
    _progress->show();
    const int questionId = _id;
    // Becomes null if the page is deleted before the reply; the draft is then still forgotten, and
    // only the update of the page is left out.
    QPointer<QuestionPage> page(this);
    // No owner: the draft goes once the post has its reply, even when the member has left the
    // page meanwhile.
    Api::send(Api::METHOD_NEW_ANSWER, params,
              [page, questionId, commentId](const QJsonObject& reply) {
                  AnswerDrafts::forget(questionId, commentId);
                  if (page && !page->isDestroyed())
                      page->posted(reply);
              });
}

void QuestionPage::posted(const QJsonObject& reply) {
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(AppEvent(AppEvent::UPDATE_MENU));
    // Looks at the mode as it is when the reply comes. With a row standing alone there is no
    // thread to append to, so the whole question is loaded again.
    if (_commnetMode >= 0) {
        reload();
        return;
    }
    const QJsonArray answers = Json::toArray(reply.value(QStringLiteral("answers")));
    // Only the first record is used. A reply without one adds no row, but the progress circle
    // still goes and the page is laid out.
    if (!answers.isEmpty() && answers.first().isObject()) {
        const QJsonObject record = answers.first().toObject();
        const QJsonValue flag = record.value(QStringLiteral("comment"));
        // A flag of 1 makes the row a comment; a missing one, null or 0 makes it an answer.
        const bool comment =
            !flag.isUndefined() && !flag.isNull() && Json::toText(flag) != QLatin1String("0");
        addRow(new AnswerItem(record, record.value(QStringLiteral("photo")), 1, comment));
        // Set before `layout`, which uses it up once the new row has its place.
        _scrollToBottom = true;
    }
    hideProgress();
    layout();
}

void QuestionPage::enterCommentMode(int index) {
    if (index < 0 || index >= _answerList.size())
        return;
    // Set before `putDraftBack`, because `commentedId` reads the row from it.
    _commnetMode = index;
    // Where the member was in the thread, for the way back.
    _threadScrollPos = _scroll->position();
    putDraftBack(commentedId());
    layout();
    // Needed after `layout`, which in this mode keeps the current position and only clamps it, so
    // a tall row could open partway down.
    _scroll->scrollToTop();
}

void QuestionPage::leaveCommentMode() {
    // Has to change before `layout`, which picks the whole thread or the single row by it.
    _commnetMode = -1;
    // Back where the member left the thread, not at the top where the row being commented
    // stood alone.
    _lastScrollPos = _threadScrollPos;
    layout();
}

void QuestionPage::putDraftBack(int commentId) {
    const AnswerDrafts::Draft draft = AnswerDrafts::find(_id, commentId);
    // What the member is typing now wins over an old draft.
    if (draft.isEmpty() || _answerInput->isClosed() || !_answerInput->text().isEmpty())
        return;
    _answerInput->setDraft(draft.text, draft.key, draft.photoIds);
}

void QuestionPage::openViewer(const QVariantMap& data) {
    // One viewer at a time: a second tap while it is open changes nothing.
    if (_imgViewer)
        return;
    const QList<ImgViewer::Photo> photos = ImgViewer::photosFrom(data.value(QStringLiteral("mas")));
    if (photos.isEmpty())
        return;
    // An index outside the list is pulled in: 5 with three photos opens the last one, 2.
    const int index =
        std::clamp(data.value(QStringLiteral("id")).toInt(), 0, int(photos.size()) - 1);
    auto* viewer = new ImgViewer(photos, index);
    // Above the input bar at 10 and the progress circle at 20.
    viewer->setZValue(100);
    viewer->setParentItem(this);
    _imgViewer = viewer;
}

void QuestionPage::closeViewer() {
    if (!_imgViewer)
        return;
    ImgViewer* viewer = _imgViewer;
    // Cleared before `close()`, so that a call coming back here while the viewer closes finds
    // nothing left to do.
    _imgViewer = nullptr;
    viewer->close();
}

// True means the press was used up by closing the viewer; false leaves it to the caller.
bool QuestionPage::backButton() {
    if (!_imgViewer)
        return false;
    closeViewer();
    return true;
}

void QuestionPage::reload() {
    // The page manager replaces this page while the dispatch runs: nothing of it is used
    // after.
    EventDispatcher* stage = AppInfo::stage();
    if (!stage)
        return;
    const int id = _id;
    stage->dispatchEvent(
        AppEvent(AppEvent::CHANGE_PAGE,
                 {{QStringLiteral("page"), Const::PAGE_QUESTION}, {QStringLiteral("id"), id}}));
    // Goes through the local `stage` pointer, so it works even after the page itself has been
    // replaced.
    stage->dispatchEvent(AppEvent(AppEvent::UPDATE_MENU));
}
