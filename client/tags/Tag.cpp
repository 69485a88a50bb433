/*
 * Shows a list of tags that two letter strips narrow down. A reply fills _allTag, _index groups it
 * by letter, and updateTag() turns the current choice into _shown, a list of positions in _allTag.
 * rotate() then computes the geometry of strips, question button and list, and ends in bindRows(),
 * which puts reused rows on the part near the window. Taps on a strip or on a row's mark enter the
 * same chain through makeClickLet() and tagSub(). Since _index and _shown refer to _allTag by
 * position, both must be renewed whenever that list is replaced.
 */
#include "Tag.h"

#include "LetterStrip.h"
#include "TagRecord.h"
#include "TagRow.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPart.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"
#include "ui/TapTarget.h"
#include "ui/TextBox.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

void dispatch(const AppEvent& e) {
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(e);
}

} // namespace

Tag::Tag(QGraphicsItem* parent) : VectorPage(parent) {
    setElementName(Const::PAGE_TAG);
    setElementType(ALL);
    _art = ArtLoader::load(QStringLiteral("tag"), this);
    _strip1 = new LetterStrip(this);
    _strip2 = new LetterStrip(this);
    connect(_strip1, &LetterStrip::tapped, this, [this](int i) { makeClickLet(1, i); });
    connect(_strip2, &LetterStrip::tapped, this, [this](int i) { makeClickLet(2, i); });
    // The strip on which the finger is lifted is the one tapped last.
    connect(_strip1, &LetterStrip::released, this, [this]() { _activeList = 1; });
    connect(_strip2, &LetterStrip::released, this, [this]() { _activeList = 2; });

    // This button and the prompt below start without a parent; init() puts them on the page, and
    // until then the destructor has to free them.
    _btnOfQ = new TagRow;
    _btnOfQ->setVisible(false);
    _chooseSymbol = new SimpleText(AppInfo::word(WORD_CHOOSE_LETTER), true);
    _chooseSymbol->setVisible(false);
    _spacer = new QGraphicsRectItem;
    _spacer->setPen(Qt::NoPen);
    _spacer->setBrush(Qt::NoBrush);
    _spacer->setAcceptedMouseButtons(Qt::NoButton);
    _spacer->setParentItem(_cont);
    {
        // One throwaway row gives the height used for all rows; the pitch, the hit test and the
        // list height rest on it.
        TagRow sample;
        _rowHeight = sample.height();
    }
    // Rows follow the list wherever it moves: finger, glide, thumb drag, layout.
    connect(_cont, &QGraphicsObject::yChanged, this, &Tag::bindRows);
}

Tag::~Tag() {
    for (QGraphicsItem* item :
         {static_cast<QGraphicsItem*>(_btnOfQ), static_cast<QGraphicsItem*>(_chooseSymbol)}) {
        if (item && !item->parentItem() && !item->scene())
            delete item;
    }
}

PageType Tag::pageType() {
    PageType type;
    type.name = Const::PAGE_TAG;
    type.create = [] { return new Tag; };
    type.title = &Tag::headerTitle;
    return type;
}

std::optional<QString> Tag::headerTitle(const QVariantMap& params) {
    const QString type = params.value(QStringLiteral("type")).toString();
    if (!params.contains(QStringLiteral("type")) || type.isEmpty())
        return AppInfo::word(WORD_ALL_TAGS);
    if (type == USER_TAG)
        return AppInfo::word(WORD_ALL_TAGS) + QStringLiteral(": ") +
               params.value(QStringLiteral("name")).toString();
    return PageType::wordOfKind(type);
}

void Tag::start(const QVariantMap& params) {
    const QVariant type = params.value(QStringLiteral("type"));
    if (!type.isValid() || type.isNull() || type.toString().isEmpty())
        showTag();
    else
        showTag(type, params);
}

// The kind is compared as text, since it may come as a number or a string. A kind other than the
// three below, or none, sends the request without any parameters.
void Tag::showTag(const QVariant& kind, const QVariantMap& record) {
    setElementType(kind);
    _record = record;
    const QString k = kind.toString().trimmed();
    QVariantMap vars;
    if (k == QString::number(QUESTION)) {
        vars = {{QStringLiteral("type"), QUESTION},
                {QStringLiteral("id"), record.value(QStringLiteral("id"))}};
    } else if (k == QString::number(FAV)) {
        vars = {{QStringLiteral("type"), FAV}};
    } else if (k == USER_TAG) {
        vars = {{QStringLiteral("type"), USER_TAG},
                {QStringLiteral("id"), record.value(QStringLiteral("id"))}};
    }
    Api::send(
        Api::METHOD_GET_TAG, vars, [this](const QJsonObject& r) { completeLoadTag(r); }, this);
}

void Tag::init() {
    VectorPage::init();
    _btnOfQ->setLabelFont(QStringLiteral("Myriad Pro Light"));
    if (ArtPart* art = _btnOfQ->drawing())
        art->setText(QStringLiteral("txt"), AppInfo::word(WORD_FOLLOW_Q));
    if (TapTarget* target = TapTarget::cover(_btnOfQ->drawing()))
        connect(target, &TapTarget::tapped, this, &Tag::qSub);

    // In this order: the question button, the strips, their touch layers, the list and its
    // touch layer on top.
    _btnOfQ->setParentItem(this);
    _strip1->cont()->setParentItem(this);
    _strip2->cont()->setParentItem(this);
    _strip1->mask()->setParentItem(this);
    _strip2->mask()->setParentItem(this);
    _cont->setParentItem(this);
    _mask->setParentItem(this);
    _chooseSymbol->setParentItem(this);
    initScroll(_mask);
    // A reply that came early is processed now, and that path ends in rotate() by itself. Without
    // one, the page is laid out empty.
    if (_firstPending) {
        _firstPending = false;
        completeLoadTag(_firstReply);
    } else {
        rotate();
    }
}

void Tag::completeLoadTag(const QJsonObject& reply) {
    if (isDestroyed())
        return;
    // The page goes on screen right after it is made; a reply that beats it waits for that.
    if (!isInited()) {
        _firstReply = reply;
        _firstPending = true;
        return;
    }
    hideProgress();
    visibleScroll();
    _loaded = true;
    _allTag = TagRecord::list(reply.value(QStringLiteral("tag")));
    // The first record decides for the whole list: with a "letter" field, the tags of a letter are
    // requested only when that letter is chosen.
    _reloadingMode = !_allTag.isEmpty() && _allTag.first().contains(QStringLiteral("letter"));

    const QJsonValue question = reply.value(QStringLiteral("question"));
    if (question.isObject()) {
        const QJsonObject q = question.toObject();
        _questionId = Json::toInt(q.value(QStringLiteral("id")), 0);
        _questionSub = TagRecord::sub(q);
        _btnOfQ->setMark(_questionSub);
        _btnOfQ->setVisible(true);
        _questionShown = true;
        if (ArtPart* art = _btnOfQ->drawing())
            art->setText(QStringLiteral("txt"),
                         AppInfo::word(_questionSub ? WORD_UNFOLLOW_Q : WORD_FOLLOW_Q));
    }
    _index.build(_allTag);
    buildStrip1();
}

void Tag::buildStrip1() {
    const QStringList keys = _index.letterKeys();
    // A question alone keeps the page going with empty strips; the "no tags" text appears only
    // when there is neither a key nor a question, and it is made once.
    if (keys.isEmpty() && !_questionShown) {
        if (!_noTags) {
            _noTags = new SimpleText(AppInfo::word(WORD_NO_TAGS), true);
            _noTags->setPos(0, SAFE);
            _noTags->setParentItem(this);
        }
        _shown.clear();
        rotate();
        return;
    }
    _strip1->setKeys(keys);
    updateTag();
}

void Tag::buildStrip2() {
    const int chosen = _strip1->chosen();
    const QStringList keys =
        chosen >= 0 ? _index.beginningsOf(_strip1->keys().at(chosen)) : QStringList();
    // A detached strip reports position 0, so the rotate() that follows starts the new beginnings
    // at their first button instead of the old scroll place.
    _strip2->detach();
    // One beginning says nothing the letter does not: the list follows strip 1 directly.
    _strip2->setKeys(keys.size() == 1 ? QStringList() : keys);
}

// _activeLevel selects the source: 0 is nothing chosen, 1 a letter of strip 1, 2 a beginning of
// strip 2. _shown must be complete before rotate(), which takes the list's height from it.
void Tag::updateTag() {
    _shown.clear();
    bool prompt = false;
    if (_activeLevel == 0) {
        if (!_reloadingMode && _allTag.size() <= MAX_UNCHOSEN) {
            for (int i = 0; i < _allTag.size(); ++i)
                _shown << i;
            // The sort moves positions, not records, so _allTag keeps its order; being stable, it
            // leaves tags with equal texts in the order of the reply.
            std::stable_sort(_shown.begin(), _shown.end(), [this](int a, int b) {
                return TagRecord::text(_allTag.at(a)) < TagRecord::text(_allTag.at(b));
            });
        } else {
            prompt = true;
        }
    } else if (_activeLevel == 1) {
        _shown = _index.letters1().value(_activeLetter);
    } else {
        _shown = _index.letters2().value(_activeLetter);
    }
    _chooseSymbol->setVisible(prompt && !_loadingLetter);
    rotate();
}

// Handles a tap on button `index` of strip 1 or 2; -1, a tap between buttons, is dropped. Tapping
// the chosen button again takes the choice back: on strip 1 to nothing chosen, on strip 2 to the
// letter still chosen on strip 1.
void Tag::makeClickLet(int strip, int index) {
    if (index < 0)
        return;
    if (strip == 1) {
        if (index != _strip1->chosen()) {
            _strip1->choose(index);
            _activeLetter = _strip1->keys().at(index);
            _activeLevel = 1;
            if (_reloadingMode) {
                // The beginnings of another letter would be wrong until its tags have come.
                _strip2->detach();
                _strip2->clear();
                loadTagByLetter(_activeLetter);
            } else {
                buildStrip2();
            }
        } else {
            _strip1->choose(-1);
            _activeLetter.clear();
            _activeLevel = 0;
            _strip2->detach();
            _strip2->clear();
        }
    } else {
        if (index != _strip2->chosen()) {
            _strip2->choose(index);
            _activeLetter = _strip2->keys().at(index);
            _activeLevel = 2;
        } else {
            _strip2->choose(-1);
            const int letter = _strip1->chosen();
            _activeLetter = letter >= 0 ? _strip1->keys().at(letter) : QString();
            _activeLevel = letter >= 0 ? 1 : 0;
        }
    }
    // While a letter is being loaded this still works on the old records, but the list is hidden
    // and makeClick() ignores taps; the reply runs updateTag() again.
    updateTag();
}

void Tag::setListShown(bool shown) {
    if (_cont)
        _cont->setVisible(shown);
    if (_mask)
        _mask->setVisible(shown);
}

void Tag::loadTagByLetter(const QString& letter) {
    // Set before anything else happens, since it keeps the prompt hidden and blocks taps on the
    // list until the reply clears it.
    _loadingLetter = true;
    setListShown(false);
    _chooseSymbol->setVisible(false);
    if (_progress) {
        _progress->setZValue(100);
        _progress->show();
    }
    Api::send(
        Api::METHOD_GET_TAG,
        {{QStringLiteral("type"), BY_LETTER}, {QStringLiteral("letter"), letter}},
        [this](const QJsonObject& r) { completeLoadTagByLetter(r); }, this);
}

void Tag::completeLoadTagByLetter(const QJsonObject& reply) {
    if (isDestroyed())
        return;
    // Cleared before updateTag(), which reads it to decide on the prompt.
    _loadingLetter = false;
    hideProgress();
    setListShown(true);
    _allTag = TagRecord::list(reply.value(QStringLiteral("tag")));
    _index.build(_allTag);
    // Strip 1 is not rebuilt: its keys and choice come from the first reply, while the index now
    // holds only the records of this one.
    buildStrip2();
    updateTag();
}

void Tag::qSub() {
    if (!_questionShown)
        return;
    // The request has no reply handler; the mark and the label switch at once on the page's own
    // copy of the state.
    Api::send(Api::METHOD_Q_SUB, {{QStringLiteral("id"), _questionId}});
    _questionSub = !_questionSub;
    _btnOfQ->setMark(_questionSub);
    if (ArtPart* art = _btnOfQ->drawing())
        art->setText(QStringLiteral("txt"),
                     AppInfo::word(_questionSub ? WORD_UNFOLLOW_Q : WORD_FOLLOW_Q));
}

void Tag::tagSub(int position) {
    if (position < 0 || position >= _allTag.size())
        return;
    // `position` counts in _allTag, not in _shown. The reference changes the stored record itself,
    // so the rows bound by updateTag() below show the new state.
    QJsonObject& record = _allTag[position];
    Api::send(Api::METHOD_TAG_SUB, {{QStringLiteral("id"), TagRecord::id(record)}});
    // Flipped at once, the reply is not read: 0 (as a number or a text) becomes "1", anything
    // else "0".
    const QJsonValue sub = record.value(QStringLiteral("sub"));
    const bool off = Json::toInt(sub, -1) == 0;
    record.insert(QStringLiteral("sub"), off ? QStringLiteral("1") : QStringLiteral("0"));
    // Without this, rotate() would put the list back to its top after each tap on a mark.
    _needScrollCont = true;
    updateTag();
}

double Tag::rowPitch() const {
    return _rowHeight + SAFE;
}

double Tag::listHeight() const {
    // No gap follows the last row: with rows 60 high and a SAFE of 10, say, 3 rows take 3 * 70 -
    // 10 = 200.
    return _shown.isEmpty() ? 0 : _shown.size() * rowPitch() - SAFE;
}

TagRow* Tag::rowOf(int index) const {
    for (TagRow* row : _rows) {
        if (row->index() == index && index >= 0)
            return row;
    }
    return nullptr;
}

// The list's touch layer lies above the rows, so the row and the part of it that was hit are
// worked out from the coordinates.
void Tag::makeClick(const QPointF& point) {
    if (!_cont || _loadingLetter || _shown.isEmpty())
        return;
    const QPointF p = _cont->mapFromItem(this, converToVectorClick(point));
    if (p.y() < 0 || p.x() < SAFE || p.x() > SAFE + _rowWidth)
        return;
    // With rows 60 high and a pitch of 70, y = 205 gives index 2 and 65 within the row, which is
    // past its end, so a tap in the gap does nothing.
    const int index = int(std::floor(p.y() / rowPitch()));
    const double inRow = p.y() - index * rowPitch();
    if (index >= _shown.size() || inRow > _rowHeight)
        return;
    const int position = _shown.at(index);
    const QPointF local(p.x() - SAFE, inRow);
    // In row coordinates the mark is taken to be alike in all rows, so any row can stand in when
    // the tapped one is not bound. With no rows the rectangle stays empty, contains nothing, and
    // the tap opens the tag.
    QRectF mark;
    if (TagRow* row = rowOf(index))
        mark = row->markRect();
    else if (!_rows.isEmpty())
        mark = _rows.first()->markRect();
    if (mark.contains(local)) {
        tagSub(position);
        return;
    }
    const QJsonObject& record = _allTag.at(position);
    // The page manager hides this page while the dispatch runs: nothing may follow it.
    dispatch(AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_MAIN},
                                              {QStringLiteral("type"), FEED_TAG},
                                              {QStringLiteral("id"), TagRecord::id(record)},
                                              {QStringLiteral("text"), TagRecord::text(record)}}));
}

void Tag::rotate(const AppEvent& event) {
    // Where the list was scrolled to, before the page's base layout moves its touch layer
    // (the list's window) and the controllers let go.
    const double wasList = _scroll->position().y();
    VectorPage::rotate(event);
    if (!isInited() || isDestroyed() || !_cont || !_mask || _layingOut)
        return;
    // Moving _cont below emits yChanged; while this flag is set bindRows() returns at once instead
    // of binding rows to half-finished sizes, and a nested rotate() stops after the base layout.
    _layingOut = true;
    const double scale = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    const double W = DeviceInfo::screenWidthVector();
    // The height below the header in design units: a screen of 1000 with a header of 100 at scale
    // 1.5 gives 600.
    const double H = (DeviceInfo::screenHeight - AppInfo::hdrHeight()) / scale;
    const bool portrait = DeviceInfo::isPortrait();
    const bool turned = event.data().value(QStringLiteral("rotateDevice")).toBool();
    if (ArtPart* bg = _art ? _art->part(QStringLiteral("bg")) : nullptr)
        bg->setSize(W, H);

    // Both positions must be read before layout(), which detaches the controllers and so makes
    // position() return 0.
    const double was1 = _strip1->position();
    const double was2 = _strip2->position();

    double listLeft = 0;
    double listTop = SAFE;
    double listBottom = H - 2 * SAFE;
    // After a turn of the device both strips start over. Otherwise strip 1 keeps its place, and
    // strip 2 does so only if the finger was last lifted on it; a tap on strip 1 sends it to the
    // start.
    double keep1 = turned ? 0 : was1;
    double keep2 = turned || _activeList != 2 ? 0 : was2;
    if (portrait) {
        const double stripLength = W - 2 * SAFE;
        _strip1->layout(true, QPointF(SAFE, SAFE), stripLength, keep1);
        // An empty strip takes no room. With a SAFE of 10 and buttons 40 high, strip 1 ends at 50
        // and strip 2 starts at 70; the list starts at 130, or at 70 when strip 2 is empty.
        double bottom = _strip1->isEmpty() ? 0 : SAFE + _strip1->size().height();
        const QPointF at2(SAFE, bottom + 2 * SAFE);
        _strip2->layout(true, at2, stripLength, keep2);
        if (!_strip2->isEmpty())
            bottom = at2.y() + _strip2->size().height();
        listTop = bottom + 2 * SAFE;
    } else {
        const double stripLength = H - 2 * SAFE;
        _strip1->layout(false, QPointF(SAFE, SAFE), stripLength, keep1);
        double right = _strip1->isEmpty() ? 0 : SAFE + _strip1->size().width();
        const QPointF at2(right + 2 * SAFE, SAFE);
        _strip2->layout(false, at2, stripLength, keep2);
        if (!_strip2->isEmpty())
            right = at2.x() + _strip2->size().width();
        // In landscape the strips are columns and the list stands to their right, down to the
        // bottom of the page; without strip 1 it takes the full width.
        listLeft = _strip1->isEmpty() ? 0 : right + 2 * SAFE;
        listTop = SAFE;
        listBottom = H;
    }
    const double listWidth = W - listLeft;
    _rowWidth = qMax(0.0, listWidth - 2 * SAFE);

    if (_questionShown) {
        _btnOfQ->setWidth(_rowWidth);
        _btnOfQ->setPos(listLeft + SAFE, listTop);
        // The question button sits above the list and does not scroll with it, so the list starts
        // lower by its height and a gap.
        listTop += _btnOfQ->height() + SAFE;
    }

    // The list: rows at SAFE from its left edge, its touch layer down to its bottom.
    _scroll->detach();
    _cont->setPos(listLeft, listTop);
    _mask->setPos(listLeft, listTop);
    _mask->setRect(0, 0, listWidth, qMax(0.0, listBottom - listTop));
    const double height = listHeight();
    // Rows exist only near the window, so this invisible item gives the content layer the extent
    // of the whole list.
    _spacer->setRect(0, 0, listWidth, height);
    for (TagRow* row : std::as_const(_rows))
        row->setWidth(_rowWidth);
    if (_mask->scene() && height > 0) {
        _scroll->setVertical(true);
        _scroll->setHorizontal(false);
        _scroll->attach(_cont, _mask, QRectF(), QRectF(0, 0, listWidth, height));
        double y = 0;
        // The old place is cut to the new range: a list 1000 high in a window of 400 allows at
        // most 600, so 700 becomes 600.
        if (_needScrollCont)
            y = qBound(0.0, wasList, qMax(0.0, height - _mask->rect().height()));
        _scroll->scrollTo(QPointF(0, y));
    }
    _needScrollCont = false;
    _lastScrollPos = _scroll->position();

    // The prompt stands centred over the list.
    _chooseSymbol->setPos(listLeft + listWidth / 2 - W / 2, listTop + SAFE);

    // The first time the strips show, strip 1 hints that it scrolls. A strip that fits its
    // window does not scroll (the controller would not slide it back either).
    if (_firstLaunch && !_strip1->isEmpty() && _strip1->mask()->scene()) {
        // Cleared even when the strip fits its window, so the hint is considered only once in the
        // life of the page.
        _firstLaunch = false;
        if (_strip1->scrolls()) {
            _strip1->scrollTo(HINT_JUMP);
            _strip1->scrollTo(0, true);
        }
    }
    updateScrollRect();
    // Has to be cleared before bindRows(), which does nothing while it is set; the calls it
    // skipped during the layout are made up for here.
    _layingOut = false;
    bindRows();
    emit laidOut();
}

void Tag::bindRows() {
    if (_layingOut || isDestroyed() || !_cont || !_mask)
        return;
    const int n = int(_shown.size());
    const double V = _mask->rect().height();
    const double top = _scroll->position().y();
    const double pitch = rowPitch();
    // The records near the window: half a window beyond each edge.
    const double reach = qMax(V / 2, pitch);
    const int first = n ? qMax(0, int(std::floor((top - reach) / pitch))) : 0;
    // With a window of 400, a pitch of 70 and the list scrolled to 700, reach is 200 and the rows
    // are 7 to 18, cut to the last record. An empty list gives 0 to -1, so both the size of `has`
    // and the loop come out as nothing.
    const int last = n ? qMin(n - 1, int(std::floor((top + V + reach) / pitch))) : -1;

    QList<TagRow*> free;
    QList<bool> has(qMax(0, last - first + 1), false);
    for (TagRow* row : std::as_const(_rows)) {
        const int i = row->index();
        // Unused rows carry index -1 and `first` is never below 0, so they always land among the
        // free ones.
        if (i >= first && i <= last) {
            has[i - first] = true;
        } else {
            row->setIndex(-1);
            row->setVisible(false);
            free << row;
        }
    }
    for (int i = first; i <= last; ++i) {
        TagRow* row = nullptr;
        if (has[i - first]) {
            row = rowOf(i);
        } else if (!free.isEmpty()) {
            row = free.takeFirst();
        } else {
            row = new TagRow(_cont);
            _rows << row;
        }
        // Rows that kept their index are bound again as well, because the same index may now stand
        // for another tag, or for one whose mark has just changed.
        row->setIndex(i);
        row->setWidth(_rowWidth);
        const QJsonObject& r = _allTag.at(_shown.at(i));
        row->bind(TagRecord::text(r), TagRecord::cnt(r), TagRecord::sub(r));
        row->setPos(SAFE, i * pitch);
        row->setVisible(true);
    }
}

void Tag::desctructor() {
    // The three controllers let go of their layers while these still exist, before the base class
    // takes the page apart.
    _strip1->detach();
    _strip2->detach();
    _scroll->detach();
    VectorPage::desctructor();
    // The rows, strips, buttons and texts went with the page's children.
    _rows.clear();
    // The destructor tests this pointer and the next one; null keeps it from touching items that
    // are already gone.
    _btnOfQ = nullptr;
    _chooseSymbol = nullptr;
    _noTags = nullptr;
    _spacer = nullptr;
}
