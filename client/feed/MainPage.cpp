#include "MainPage.h"

#include "FeedReply.h"
#include "FeedRow.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/Json.h"
#include "platform/Log.h"
#include "ui/LoaderCircle.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"

// The rows' headers keep QPointers to these, which need the full classes.
#include "ui/ArtPart.h"
#include "ui/Layer.h"
#include "ui/TextBox.h"

#include "QuestionItem.h"
#include "QuestionItemWA.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QJsonArray>
#include <QPen>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

bool sameKind(const QVariant& a, const QVariant& b) {
    return MainPage::normalKind(a) == MainPage::normalKind(b);
}

} // namespace

MainPage::MainPage(QGraphicsItem* parent) : SimplePage(parent) {
    setElementName(Const::PAGE_MAIN);
    setElementType(NEW);
    _bg = new QGraphicsRectItem(this);
    _bg->setPen(Qt::NoPen);
    _bg->setBrush(QColor::fromRgb(GROUND));

    // Made here rather than at the first showing, so that a reply can never find them
    // missing; they stay hidden until a reply says what to show.
    _loadOld = new SimpleText(AppInfo::word(WORD_LOAD_OLD));
    _loadNew = new SimpleText(AppInfo::word(WORD_LOAD_NEW));
    for (SimpleText* hint : {_loadOld, _loadNew}) {
        hint->setVisible(false);
        hint->setParentItem(_cont);
    }
    _keeper = new RowKeeper(_cont, this);
    // Any move of the content (finger, glide, thumb drag, layout) may bring far rows near the
    // window; the layout itself runs the policy once it has placed everything.
    connect(_cont, &QGraphicsObject::yChanged, this, &MainPage::manageCopies);
    // A copy that came out taller or shorter than measured moves the rows below it.
    connect(_keeper, &RowKeeper::heightsChanged, this, &MainPage::layoutLater);
    if (EventDispatcher* stage = AppInfo::stage())
        stage->addEventListener(AppEvent::SMILES_READY, this,
                                [this](const AppEvent&) { smilesArrived(); });
}

PageType MainPage::pageType() {
    PageType type;
    type.name = Const::PAGE_MAIN;
    type.create = [] { return new MainPage; };
    type.title = [](const QVariantMap& params) -> std::optional<QString> {
        return headerTitle(params);
    };
    type.header = PageType::Header::Shown;
    return type;
}

QString MainPage::headerTitle(const QVariantMap& params) {
    const QString type = params.value(QStringLiteral("type")).toString();
    if (!params.contains(QStringLiteral("type")) || type.isEmpty())
        return AppInfo::word(NEW);
    const QString sep = QStringLiteral(": ");
    const QString text = params.value(QStringLiteral("text")).toString();
    const QString name = params.value(QStringLiteral("name")).toString();
    if (type == QString::number(TAG))
        return AppInfo::word(TAG) + sep + text;
    if (type == QString::number(SEARCH))
        return AppInfo::word(SEARCH) + sep + text;
    if (type == USER_Q)
        return AppInfo::word(WORD_USER_Q) + sep + name;
    if (type == USER_A)
        return AppInfo::word(WORD_USER_A) + sep + name;
    return PageType::wordOfKind(type);
}

QVariant MainPage::normalKind(const QVariant& kind) {
    if (kind.typeId() == QMetaType::QString) {
        bool ok = false;
        const int n = kind.toString().trimmed().toInt(&ok);
        return ok ? QVariant(n) : kind;
    }
    bool ok = false;
    const int n = kind.toInt(&ok);
    return ok ? QVariant(n) : QVariant(kind.toString());
}

bool MainPage::isAnswerKind(const QVariant& kind) {
    return sameKind(kind, MY_A) || sameKind(kind, MY_A_UNREAD) || sameKind(kind, USER_A);
}

void MainPage::start(const QVariantMap& params) {
    const QVariant type = params.value(QStringLiteral("type"));
    if (!type.isValid() || type.isNull() || type.toString().isEmpty()) {
        showOnMain();
        return;
    }
    const QVariant kind = normalKind(type);
    if (sameKind(kind, TAG) || sameKind(kind, USER_Q) || sameKind(kind, USER_A))
        showOnMain(kind, params.value(QStringLiteral("id")));
    else if (sameKind(kind, SEARCH))
        showOnMain(kind, params.value(QStringLiteral("text")));
    else
        showOnMain(kind, params.value(QStringLiteral("text"), QStringLiteral("none")));
}

void MainPage::showOnMain(const QVariant& kind, const QVariant& search) {
    _search = search;
    setElementType(normalKind(kind));
    _nowLoadingQ = true;
    sendGetQ();
}

void MainPage::sendGetQ() {
    const int from = int(_questionList.size());
    // The first page asks for entries 0 to 9; later pages send the count of entries shown and
    // a fixed 9, which is how the service reads them.
    const int to = from == 0 ? from + Q_ON_PAGE - 1 : Q_ON_PAGE - 1;
    Api::send(
        Api::METHOD_GET_QUESTIONS,
        {{QStringLiteral("from"), from},
         {QStringLiteral("to"), to},
         {QStringLiteral("type"), _type},
         {QStringLiteral("search"), _search}},
        [this](const QJsonObject& reply) { getQ(reply); }, this);
}

void MainPage::sendGetNewQ() {
    FeedRow* first = _questionList.isEmpty() ? nullptr : qobject_cast<FeedRow*>(_questionList[0]);
    Api::send(
        Api::METHOD_GET_NEW_QUESTIONS,
        {{QStringLiteral("type"), _type},
         {QStringLiteral("search"), _search},
         {QStringLiteral("sqldate"), first ? first->sql_date() : QString()},
         {QStringLiteral("first_answer_id"), first ? first->answer_id() : 0}},
        [this](const QJsonObject& reply) { getNewQ(reply); }, this);
}

FeedRow* MainPage::makeRow(const QJsonObject& record, bool withAnswer) {
    if (withAnswer)
        return new QuestionItemWA(record);
    return new QuestionItem(record);
}

void MainPage::addEntry(BasicUIElement* entry, double x, bool front) {
    entry->setPos(x, 0);
    // Transparent until the layout has put it in its place.
    entry->setOpacity(0);
    // Rows join the content layer when the window comes near them; headings are few.
    if (qobject_cast<FeedRow*>(entry))
        _keeper->adopt(entry);
    else
        entry->setParentItem(_cont);
    if (front)
        _questionList.prepend(entry);
    else
        _questionList.append(entry);
}

void MainPage::addRecords(const QList<QJsonObject>& records, bool front) {
    const bool withAnswer = isAnswerKind(_type);
    for (const QJsonObject& record : records) {
        if (FeedRow* row = makeRow(record, withAnswer))
            addEntry(row, FeedRow::INDENT(), front);
    }
}

FeedReply MainPage::readReply(const QJsonObject& reply, bool sections) {
    const FeedReply read = FeedReply::read(reply, sections);
    if (read.ignored > 0)
        qCDebug(lcVopramo).noquote()
            << QStringLiteral("%1: %2 records past the %3 of one reply left out")
                   .arg(Json::toText(reply.value(QStringLiteral("method"))))
                   .arg(read.ignored)
                   .arg(FeedReply::MAX_RECORDS);
    return read;
}

void MainPage::addHeading(int wordId) {
    addEntry(new SimpleText(AppInfo::word(wordId), false, 0xFFFFFF, 0x1893BF), SimpleText::INDENT,
             false);
}

void MainPage::getQ(const QJsonObject& reply) {
    if (isDestroyed() || !_cont)
        return;
    const FeedReply read = readReply(reply, sameKind(_type, MY_A_UNREAD));
    const bool sections = !read.sections.isEmpty();
    for (const FeedReply::Section& section : read.sections) {
        addHeading(section.field == QLatin1String("best")      ? WORD_SECTION_BEST
                   : section.field == QLatin1String("comment") ? WORD_SECTION_COMMENT
                                                               : WORD_SECTION_VOTE);
        addRecords(section.records, false);
    }
    if (sections)
        addHeading(WORD_SECTION_END);
    const bool questions = read.hasQuestions;
    addRecords(read.questions, false);

    if (!questions && _questionList.isEmpty()) {
        if (!_noQuestions) {
            _noQuestions = new SimpleText(AppInfo::word(WORD_NO_QUESTIONS));
            _noQuestions->setPos(0, 2 * SAFE);
            _noQuestions->setParentItem(_cont);
        }
        _loadOld->setVisible(false);
        _loadNew->setVisible(false);
    } else if (!questions) {
        // No more pages: the bottom hint goes for good, and with it the paging.
        _pagingEnded = true;
        _loadOld->setVisible(false);
        _loadNew->setVisible(true);
    } else {
        _loadOld->setVisible(!_pagingEnded);
        _loadNew->setVisible(true);
    }
    // The answer feed with sections cannot be refreshed: its top hint promises nothing.
    if (sections)
        _loadNew->setText(QStringLiteral(" "));

    visibleScroll();
    hideScroll();
    hideProgress();
    _nowLoadingQ = false;
    layoutList();
}

void MainPage::getNewQ(const QJsonObject& reply) {
    if (isDestroyed() || !_cont)
        return;
    // Each record goes in front in turn: the service sends the newer ones oldest first, so
    // the newest ends up on top.
    addRecords(readReply(reply, false).questions, true);
    hideProgress();
    _nowLoadingQ = false;
    layoutList();
}

void MainPage::init() {
    SimplePage::init();
    initScroll(_mask, _loadNew->height() + SAFE, _loadOld->height() - SAFE);
    // Entries that arrived before the page came on screen have only now made their copies.
    if (!_questionList.isEmpty())
        layoutList();
}

void MainPage::rotate(const AppEvent& event) {
    SimplePage::rotate(event);
    layoutList();
}

void MainPage::desctructor() {
    _layingOut = true;
    // The rows go before the content layer: some are in it, the others only the keeper holds.
    _keeper->deleteRows();
    SimplePage::desctructor();
    // The entries and hints went with the content layer.
    _questionList.clear();
    _loadNew = _loadOld = _noQuestions = nullptr;
}

double MainPage::viewportHeight() const {
    return _mask ? _mask->rect().height() : 0;
}

void MainPage::layoutList() {
    // Before the page is on screen its rows have no copies and so no heights; init lays out.
    if (!isInited() || isDestroyed() || !_cont || !_loadNew || !_loadOld || !_mask)
        return;
    _layingOut = true;
    _layoutPending = false;
    double edge = 0;
    if (_loadNew->isVisibleTo(_cont)) {
        _loadNew->setPos(0, SAFE);
        edge = _loadNew->height() + SAFE;
    }
    QList<BasicUIElement*> rows;
    rows.reserve(_questionList.size());
    // The room of all the rows, whether in the content layer or not.
    QRectF extent;
    for (BasicUIElement* entry : std::as_const(_questionList)) {
        auto* row = qobject_cast<FeedRow*>(entry);
        if (row)
            row->rotateBlock();
        entry->setY(edge + SAFE);
        edge = entry->y() + entry->height();
        entry->setOpacity(1);
        if (row) {
            rows.append(row);
            extent |= QRectF(row->pos(), row->copySize(DeviceInfo::aspectRatio));
        }
    }
    _loadOld->setPos(0, edge + SAFE);
    if (auto* layer = qobject_cast<Layer*>(_cont))
        layer->setExtent(extent);
    _keeper->setRows(rows);

    const double topH = _loadNew->height();
    const double botH = _loadOld->height();
    // Measured as the scene would measure the content, the rows off screen included.
    _contentHeight = (_cont->boundingRect() | _cont->childrenBoundingRect()).height();
    const double H = _contentHeight;
    const double V = viewportHeight();
    // Both hints lie outside the range: they show only while the list is pulled past an end.
    const QRectF range(0, topH + SAFE, DeviceInfo::screenWidth, H - topH - botH);

    if (edge > V) {
        // Layouts come at any time (a reply, a turn, every picture that arrives in the answer
        // feeds): an attached list only takes the new range, so that a finger holding it
        // keeps it and a glide or spring-back goes on.
        if (_scroll->content() == _cont)
            _scroll->setContentRect(range);
        else {
            _scroll->detach();
            _scroll->attach(_cont, _mask, QRectF(), range);
        }
        // Content at rest goes back to where it was; moving content is the scroller's.
        if (!_scroll->isMoving() && !_scroll->isTouched()) {
            const double top = range.top();
            const double bottom = std::max(top, range.bottom() - V);
            double y = _lastScrollPos.y();
            if (y > H - V)
                y = bottom;
            else if (y == 0)
                y = top;
            // A reply that lands while the list still springs back from a pull would
            // otherwise leave it resting past an end with a hint in view.
            y = std::clamp(y, top, bottom);
            _scroll->scrollTo(QPointF(0, y));
            _lastScrollPos = _scroll->position();
        }
    } else {
        _scroll->detach();
        // Rows that fit cannot be pulled, so they neither page nor refresh.
        _loadOld->setVisible(false);
        _cont->setPos(0, 0);
        if (_loadNew->isVisibleTo(_cont)) {
            _loadNew->setVisible(false);
            _cont->setY(-(topH - SAFE));
        }
    }
    updateScrollRect();
    _layingOut = false;
    manageCopies();
    emit laidOut();
}

void MainPage::getPosition(const QPointF& position) {
    SimplePage::getPosition(position);
    if (isDestroyed() || !_loadOld)
        return;
    const double y = position.y();
    const double pull = ScrollController::PULL_DISTANCE * DeviceInfo::scaleFactor;
    if (y > _contentHeight - viewportHeight() + pull && !_nowLoadingQ &&
        _loadOld->isVisibleTo(_cont)) {
        // Flagged before the scroll: its position changes must not ask a second time.
        _nowLoadingQ = true;
        _progress->show();
        _scroll->scrollToBottom(true);
        sendGetQ();
    } else if (y < -pull && !_nowLoadingQ) {
        if (sameKind(_type, MY_A_UNREAD))
            return;
        _nowLoadingQ = true;
        _progress->show();
        _scroll->scrollToTop(true);
        sendGetNewQ();
    }
}

void MainPage::makeClick(const QPointF& point) {
    if (!_cont)
        return;
    // The tap point lies on the page; the content is wherever scrolling (or a short list's
    // shift) has put it.
    const double y = _cont->mapFromItem(this, point).y();
    for (BasicUIElement* entry : std::as_const(_questionList)) {
        const double top = entry->y();
        if (!(y > top && y < top + entry->height()))
            continue;
        auto* row = qobject_cast<FeedRow*>(entry);
        if (!row || !AppInfo::stage())
            return;
        const bool avatar = point.x() < AVATAR_COLUMN * DeviceInfo::scaleFactor;
        const QVariantMap data = avatar
                                     ? QVariantMap{{QStringLiteral("page"), Const::PAGE_USER},
                                                   {QStringLiteral("id"), row->user_id()}}
                                     : QVariantMap{{QStringLiteral("page"), Const::PAGE_QUESTION},
                                                   {QStringLiteral("id"), row->id()}};
        // The page manager hides this page while the dispatch runs: nothing may follow it.
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, data));
        return;
    }
}

void MainPage::layoutLater() {
    if (_layoutPending)
        return;
    _layoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (_layoutPending)
                layoutList();
        },
        Qt::QueuedConnection);
}

void MainPage::smilesArrived() {
    // Texts with smiles gain room between their lines: the rows are measured again, and the
    // window's rows drawn again, before anything is painted.
    bool any = false;
    for (BasicUIElement* entry : std::as_const(_questionList)) {
        if (auto* row = qobject_cast<QuestionItemWA*>(entry)) {
            row->refresh();
            any = true;
        }
    }
    if (any)
        layoutList();
}

void MainPage::manageCopies() {
    if (_layingOut || isDestroyed() || !_cont || !scene() || _questionList.isEmpty())
        return;
    const double v = viewportHeight();
    if (v <= 0)
        return;
    _keeper->setWindow(_cont->mapFromItem(this, QPointF(0, 0)).y(), v);
}
