#include "Main.h"

#include "DragStrip.h"
#include "Header.h"
#include "LogPanel.h"
#include "MainView.h"
#include "Menu.h"
#include "MenuSlider.h"
#include "NotificationManager.h"
#include "PageManager.h"
#include "Toast.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/FirstReply.h"
#include "core/ImgChooserCallback.h"
#include "core/Json.h"
#include "core/RatingReply.h"
#include "core/Timer.h"
#include "core/UnreadNoticeReply.h"
#include "images/ImgChooser.h"
#include "platform/DeviceId.h"
#include "platform/Log.h"
#include "platform/WindowActivation.h"
#include "ui/ImgLoader.h"
#include "ui/Layer.h"
#include "ui/SimplePage.h"
#include "ui/SmilePage.h"
#include "ui/SmileRegistry.h"
#include "ui/Stage.h"
#include "ui/TextBox.h"

#include <QApplication>
#include <QBrush>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPen>
#include <QPointer>
#include <QScreen>

namespace {

bool isBackKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_Back || e->key() == Qt::Key_Escape ||
           (e->key() == Qt::Key_Left && (e->modifiers() & Qt::AltModifier));
}

} // namespace

const QList<int>& Main::firstWordIds() {
    static const QList<int> ids = {
        385, 261, 57,  321, 237, 320, 389, 148, 255, 28,  29,  30,  31,  32,  75,  86,  390,
        391, 392, 260, 393, 394, 395, 396, 230, 187, 204, 199, 196, 200, 399, 400, 54,  401,
        402, 24,  403, 404, 346, 405, 406, 407, 408, 409, 410, 290, 411, 412, 108, 413, 179,
        238, 327, 328, 197, 198, 107, 11,  111, 104, 105, 414, 145, 415, 416, 90,  417, 1,
        418, 419, 421, 422, 201, 202, 203, 431, 432, 433, 434, 440, 441, 9,   443, 444, 445,
        428, 446, 447, 449, 450, 451, 314, 286, 333, 453, 454, 455, 456};
    return ids;
}

Main::Main(const QSize& windowSize, QObject* parent) : QObject(parent) {
    setUpWindow(windowSize);
    qCInfo(lcVopramo) << "VPM start!";
    setUpStage();
    if (AppInfo::DEBUG)
        createLogPanel();
    createBackgroundAndDragStrip();
    listenOnStage();
    getDeviceInfo();
    addContentLayer();
    createNotificationManager();
    createToast();
    openStartScreen();
    AppInfo::setMain(this);
    startUnreadPoll();
    sendFirst();
    createImgChooser();
    // The poll's first round, at once: with no member linked yet it sends nothing.
    tmrComplete();
    _view->show();
}

void Main::setUpWindow(const QSize& windowSize) {
    // One scene unit is one screen point, origin at the top left: the view has no transform.
    // No cross-domain policy is needed on this platform.
    _scene = new QGraphicsScene(this);
    _view = new MainView(_scene);
    _view->resize(windowSize.isValid() ? windowSize : QSize(405, 720));
    // Touches reach items as touch events, and the primary touch as mouse events.
    _view->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
}

void Main::setUpStage() {
    _stage = new Stage;
    _scene->addItem(_stage);
    AppInfo::setStage(_stage);
    forwardQueueReports();
}

void Main::createLogPanel() {
    _log = new LogPanel;
    _log->setParentItem(_stage);
}

void Main::createBackgroundAndDragStrip() {
    // The strip is invisible but still takes touches; it goes on the stage with the menu.
    _dragStrip = new DragStrip;
    _dragStrip->setZValue(4);
    _bg = new QGraphicsRectItem(_stage);
    _bg->setBrush(Qt::white);
    _bg->setPen(Qt::NoPen);
    _bg->setZValue(0);
}

void Main::listenOnStage() {
    connect(_view, &MainView::resized, this, &Main::resizer);
    _stage->addEventListener(AppEvent::PRESS_BTN, this,
                             [this](const AppEvent& e) { btnManager(e); });
    _stage->addEventListener(AppEvent::CHANGE_PAGE, this,
                             [this](const AppEvent& e) { changePage(e); });
    _stage->addEventListener(AppEvent::UPDATE_MENU, this,
                             [this](const AppEvent& e) { updateMenu(e); });
    _stage->addEventListener(AppEvent::SHOW_SMILE, this,
                             [this](const AppEvent& e) { showSmile(e); });
    _stage->addEventListener(AppEvent::RESET_QUERY, this,
                             [this](const AppEvent& e) { resetQuery(e); });
    _stage->addEventListener(AppEvent::TO_LOG, this, [this](const AppEvent& e) {
        toLog(e.data().value(QStringLiteral("text")).toString());
    });
    _stage->addEventListener(AppEvent::OPEN_CLOSE_MENU, this,
                             [this](const AppEvent& e) { openCloseMenu(e); });
    _stage->addEventListener(AppEvent::EXIT, this, [this](const AppEvent& e) { deactivate(e); });
    _stage->addEventListener(AppEvent::TOAST, this, [this](const AppEvent& e) { remoteToast(e); });
    _view->keyHandler = [this](QKeyEvent* e) { return keyManage(e); };
}

void Main::addContentLayer() {
    _content = new Layer;
    _content->setZValue(1);
    _content->setParentItem(_stage);
}

void Main::createNotificationManager() {
    _notices = new NotificationManager(this);
    // A tapped notice brings the window forward before the menu opens in it.
    connect(_notices, &NotificationManager::activationRequested, this,
            [this](const QString& token) {
                WindowActivation::bringForward(_view->windowHandle(), token);
            });
}

void Main::createToast() {
    _toast = new Toast;
    _toast->setParentItem(_stage);
    _toast->setScale(DeviceInfo::scaleFactor);
}

void Main::openStartScreen() {
    _pages = new PageManager(this, _content);
    pageManage(Const::PAGE_PRELOADER);
}

void Main::startUnreadPoll() {
    _poll = new Timer(this);
    _poll->setInterval(POLL_INTERVAL);
    connect(_poll, &Timer::timeout, this, &Main::tmrComplete);
    _poll->start();
}

void Main::sendFirst() {
    QVariantList trans;
    for (int id : firstWordIds())
        trans << id;
    const QVariantMap params{{QStringLiteral("trans"), trans},
                             {QStringLiteral("imei"), DeviceInfo::imei},
                             {QStringLiteral("email"), DeviceInfo::email}};
    toLog(QStringLiteral("IMEI\n") + Api::maskForLog(QStringLiteral("imei"), DeviceInfo::imei));
    Api::send(
        Api::METHOD_FIRST, params, [this](const QJsonObject& r) { funcFirst(r); }, this);
}

Main::~Main() {
    if (AppInfo::stage() == _stage)
        AppInfo::setStage(nullptr);
    if (AppInfo::main() == this)
        AppInfo::setMain(nullptr);
    AppInfo::setHdr(nullptr);
    // The drag strip joins the stage only with the start-up reply; until then nothing else
    // owns it (the client may be closed on the start screen after "Connection error").
    if (!_dragStrip->parentItem())
        delete _dragStrip;
    // Off the screen the chooser belongs to nobody else either.
    if (_chooser && !_chooser->scene())
        delete _chooser;
    delete _view;
}

void Main::createImgChooser() {
    // One for the whole run, off the screen until a caller asks for it; it follows the
    // screen's turns meanwhile.
    _chooser = new ImgChooser;
}

bool Main::imgChooserShown() const {
    return _chooser && _chooser->scene();
}

void Main::showImgChooser(const AppEvent& e) {
    if (!_chooser)
        return;
    // Above everything, the header included; only the toast (and the log) stand higher.
    _chooser->setZValue(500);
    _chooser->setPos(0, 0);
    if (_chooser->parentItem() != _stage)
        _chooser->setParentItem(_stage);
    _chooser->show(e.data().value(QStringLiteral("key")).toString(),
                   e.data().value(QStringLiteral("func")).value<ImgChooserCallback>());
}

void Main::hideImgChooser() {
    if (!imgChooserShown())
        return;
    _chooser->setParentItem(nullptr);
    if (QGraphicsScene* scene = _chooser->scene())
        scene->removeItem(_chooser);
}

void Main::forwardQueueReports() {
    // The queue reports to whoever listens; on screen that is the stage's listeners, the
    // log panel and the page manager's reaction to a lost request.
    connect(Api::instance(), &Api::logLine, this, [](const QString& text) {
        if (EventDispatcher* stage = AppInfo::stage())
            stage->dispatchEvent(AppEvent(AppEvent::TO_LOG, {{QStringLiteral("text"), text}}));
    });
    connect(Api::instance(), &Api::requestLost, this, [](const QString& method) {
        if (EventDispatcher* stage = AppInfo::stage())
            stage->dispatchEvent(
                AppEvent(AppEvent::RESET_QUERY, {{QStringLiteral("method"), method}}));
    });
}

void Main::getDeviceInfo() {
    resizer();
    DeviceInfo::imei = DeviceId::read();
    DeviceInfo::scaleFactor =
        DeviceInfo::scaleFactorFor(DeviceInfo::screenWidth, DeviceInfo::screenHeight);
    qCInfo(lcVopramo) << "Scale Factor: " << DeviceInfo::scaleFactor;
}

void Main::resizer() {
    // The view has no frame and no scroll bars, so its size is the display area.
    const QSize area = _view->size();
    DeviceInfo::aspectRatio = DeviceInfo::orientationFor(area.width(), area.height());
    DeviceInfo::screenWidth = area.width();
    DeviceInfo::screenHeight = area.height();
    if (const QScreen* screen = _view->screen())
        DeviceInfo::statusBarHeight = screen->availableGeometry().top() - screen->geometry().top();
    _bg->setRect(0, 0, area.width(), area.height());
    if (_toast && _toast->isShowing())
        _toast->place();
    _stage->dispatchEvent(AppEvent(AppEvent::ROTATE, {{QStringLiteral("rotateDevice"), true}}));
    hideMenu(false);
    if (_hdr) {
        _dragStrip->setSize(DeviceInfo::screenWidth * 0.05,
                            DeviceInfo::screenHeight - AppInfo::hdrHeight() - 100);
        _dragStrip->setY(AppInfo::hdrHeight());
    }
    qCInfo(lcVopramo) << "Change screen size to: " << area.width() << "x" << area.height();
}

void Main::funcFirst(const QJsonObject& reply) {
    const FirstReply first = FirstReply::read(reply);
    toLog(QStringLiteral("MyID ") + QString::number(first.userId));
    if (first.ignoredSmiles > 0 || first.ignoredWords > 0)
        qCDebug(lcVopramo).noquote()
            << QStringLiteral("first: %1 smiles and %2 words past their limits left out")
                   .arg(first.ignoredSmiles)
                   .arg(first.ignoredWords);
    // A missing or malformed language keeps the language in force.
    if (!first.lang.isEmpty())
        AppInfo::setLang(first.lang);
    AppInfo::setUser(first.user);
    AppInfo::setCnst(first.cnst);
    AppInfo::setSoc(first.soc);
    AppInfo::setAllSmile(first.smile);
    loadSmilePictures(AppInfo::allSmile());
    // Words first: the header and the menu show dictionary texts as soon as they exist.
    for (const auto& [wordId, texts] : first.words)
        AppInfo::newWord(wordId, texts);
    createHeader();
    createMenu();
    _dragStrip->setParentItem(_stage);
    resizer();
    showHeader();
    openFirstPage(first.user, first.userId);
    emit firstHandled();
}

void Main::loadSmilePictures(const QJsonArray& smiles) {
    // In the background, one after another; nothing waits for them.
    QStringList urls;
    for (const QJsonValue& s : smiles) {
        const QString path = Json::toText(Json::toObject(s).value(QStringLiteral("path")));
        urls << AppInfo::SITE_URL + path;
    }
    if (urls.isEmpty())
        return;
    delete _smiles;
    _smiles = new ImgLoader(this);
    _smiles->onLoad([](const QList<QGraphicsObject*>& parts) {
        // The records get their pictures in the same order; the parts were only carriers.
        QList<QPixmap> pictures;
        for (QGraphicsObject* part : parts) {
            const auto children = part->childItems();
            auto* bitmap = children.isEmpty()
                               ? nullptr
                               : qgraphicsitem_cast<QGraphicsPixmapItem*>(children.first());
            pictures << (bitmap ? bitmap->pixmap() : QPixmap());
            delete part;
        }
        SmileRegistry::setPictures(pictures);
        if (EventDispatcher* stage = AppInfo::stage())
            stage->dispatchEvent(AppEvent(AppEvent::SMILES_READY));
    });
    // Shown at most as wide as the picker shows them (in texts they are smaller still).
    _smiles->setWidestShown(SmilePage::PICTURE_WIDTH);
    _smiles->setLargestAccepted(SmilePage::MAX_PICTURE_SIDE);
    _smiles->loadMas(urls, ImgLoader::ALIGN_TOP_LEFT);
}

void Main::createHeader() {
    if (_hdr)
        return;
    _hdr = new Header;
    _hdr->setZValue(2);
    _hdr->setParentItem(_stage);
    _hdr->setTitle(_headerTitle);
    AppInfo::setHdr(_hdr);
}

void Main::createMenu() {
    if (_menu)
        return;
    // Fully off-screen to the left until it slides in.
    _menu = new Menu;
    _menu->setZValue(3);
    _menu->setParentItem(_stage);
    _menu->setX(-_menu->width());
    _menuSlider = new MenuSlider(_menu, _content, _hdr, _dragStrip, this);
}

void Main::openFirstPage(const QJsonObject& user, int id) {
    if (id == 0) {
        toLog(QStringLiteral("12"));
        _firstRoute = Const::PAGE_AUTH_SOC;
    } else {
        toLog(QStringLiteral("13"));
        const QString email = Json::toText(user.value(QStringLiteral("email")));
        const qint64 sex = Json::toInt(user.value(QStringLiteral("sex")), 0);
        const QString bd =
            Json::toText(user.value(QStringLiteral("bd")), QStringLiteral("0000-00-00"));
        if (email.isEmpty() || sex == 0 || bd == QLatin1String("0000-00-00")) {
            _firstRoute = Const::PAGE_ADD_DATA;
        } else {
            toLog(QStringLiteral("14"));
            _firstRoute = Const::PAGE_MAIN;
        }
    }
    pageManage(_firstRoute);
}

void Main::toLog(const QString& text) {
    if (!AppInfo::DEBUG || !_log)
        return;
    _log->toLog(text);
}

void Main::pageManage(const QString& page, const QVariantMap& params) {
    _pages->pageManage(page, params);
}

void Main::changePage(const AppEvent& e) {
    pageManage(e.data().value(QStringLiteral("page")).toString(), e.data());
}

void Main::btnManager(const AppEvent& e) {
    const QString btn = e.data().value(QStringLiteral("btn")).toString();
    if (btn == Const::BTN_AUTH_OK) {
        Api::send(
            Api::METHOD_CONFIRM_AUTH_CODE,
            {{QStringLiteral("code"), e.data().value(QStringLiteral("code"))},
             {QStringLiteral("imei"), DeviceInfo::imei}},
            [this](const QJsonObject& r) {
                if (Json::toInt(r.value(QStringLiteral("code"))) == 1)
                    pageManage(Const::PAGE_MAIN);
            },
            this);
    } else if (btn == Const::BTN_SEARCH_IN_MENU) {
        pageManage(Const::PAGE_MAIN,
                   {{QStringLiteral("type"), 255},
                    {QStringLiteral("text"), e.data().value(QStringLiteral("text"))}});
        hideMenu(false);
    } else if (btn == Const::BTN_CHANGE_LANGUE) {
        if (_menu)
            _menu->changeLang();
        _pages->clearHistoryOfPages();
    } else if (btn == Const::BTN_MENU) {
        if (menuOpen())
            hideMenu(true);
        else
            showMenu(true);
    } else if (btn == Const::BTN_IMG_CHOOSER) {
        showImgChooser(e);
    } else if (btn == Const::BTN_IMG_SELECT) {
        hideImgChooser();
    }
}

void Main::resetQuery(const AppEvent& e) {
    const QString method = e.data().value(QStringLiteral("method")).toString();
    if (method == Api::METHOD_UNREAD_NOTICE)
        return;
    if (method == Api::METHOD_FIRST) {
        showToast(QStringLiteral("Connection error"), 60);
        if (SimplePage* page = _pages->currentPage())
            page->hideProgress();
        return;
    }
    showToast(AppInfo::word(421));
    if (_pages->currentName() == Const::PAGE_MAIN)
        pageManage(Const::PAGE_MAIN);
    else
        pageManage(Const::PAGE_BACK);
}

bool Main::keyManage(QKeyEvent* event) {
    const QRectF kb = QGuiApplication::inputMethod()->keyboardRectangle();
    toLog(QStringLiteral("keyManage\ncode") + QString::number(event->key()) +
          QStringLiteral("\nmenu ") +
          (menuOpen() ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('\n') +
          _pages->currentName() + QLatin1Char('\n') +
          QStringLiteral("%1,%2 %3x%4").arg(kb.x()).arg(kb.y()).arg(kb.width()).arg(kb.height()));
    const bool back = isBackKey(event);
    SimplePage* page = _pages->currentPage();
    if (back && page && page->backButton())
        return true;
    // Any key closes the chooser, and hands the caller nothing.
    if (imgChooserShown()) {
        hideImgChooser();
        return true;
    }
    if (back && menuOpen()) {
        hideMenu(true);
        return true;
    }
    if (SmilePage* picker = smilePicker(); back && picker && !picker->isClosed()) {
        picker->close();
        _smilePage = nullptr;
        return true;
    }
    const QString name = _pages->currentName();
    if (back && (name == Const::PAGE_ADD_DATA || name == Const::PAGE_PRELOADER))
        return true;
    if (back) {
        toLog(QStringLiteral("back\n") + name);
        pageManage(Const::PAGE_BACK);
        return true;
    }
    return kb.height() == 0 && DeviceInfo::isPortrait();
}

void Main::showHeader() {
    if (!_hdr)
        return;
    _hdr->setVisible(true);
    _content->setY(AppInfo::hdrHeight());
    AppInfo::setHdrShow(true);
}

void Main::hideHeader() {
    if (_hdr)
        _hdr->setVisible(false);
    _content->setY(0);
    AppInfo::setHdrShow(false);
}

void Main::setMenuDragEnabled(bool on) {
    // A hidden strip takes no touches: the press reaches what lies under it.
    _dragStrip->setVisible(on);
}

void Main::setHeaderTitle(const QString& title) {
    _headerTitle = title;
    if (_hdr)
        _hdr->setTitle(title);
}

QString Main::headerTitle() const {
    return _hdr ? _hdr->title() : _headerTitle;
}

bool Main::menuOpen() const {
    return _menuSlider && _menuSlider->isOpen();
}

// Before the start-up reply there is no menu to move.
void Main::showMenu(bool animated) {
    if (_menuSlider)
        _menuSlider->open(animated);
}

void Main::hideMenu(bool animated) {
    if (_menuSlider)
        _menuSlider->close(animated);
}

void Main::openCloseMenu(const AppEvent& e) {
    if (e.data().value(QStringLiteral("position")).toString() == QLatin1String("open"))
        showMenu(true);
    else
        hideMenu(true);
}

void Main::updateMenu(const AppEvent&) {
    Api::send(
        Api::METHOD_UNREAD_NOTICE, {}, [this](const QJsonObject& r) { setUnreadNotice(r); }, this);
    Api::send(
        Api::METHOD_GET_RATING, {},
        [this](const QJsonObject& r) {
            const RatingReply rating = RatingReply::read(r);
            if (!rating.rating || !AppInfo::hasUser())
                return;
            QJsonObject user = AppInfo::user();
            user.insert(QStringLiteral("rating"), *rating.rating);
            AppInfo::setUser(user);
            if (_menu)
                _menu->changeLang();
        },
        this);
}

void Main::tmrComplete() {
    if (AppInfo::myId() == 0)
        return;
    Api::send(
        Api::METHOD_UNREAD_NOTICE, {}, [this](const QJsonObject& r) { setUnreadNotice(r); }, this);
}

void Main::setUnreadNotice(const QJsonObject& reply) {
    if (!_menu)
        return;
    // A count that is missing or not a number leaves what the menu shows.
    const UnreadNoticeReply notice = UnreadNoticeReply::read(reply);
    const int A = _menu->unreadAnswer();
    const int C = _menu->unreadComment();
    const int a = notice.answers.value_or(A);
    const int c = notice.comments.value_or(C);
    if ((A > 0 && a == 0) || (C > 0 && c == 0))
        _notices->hideNotice();
    if (a > A || c > C)
        _notices->showNotice();
    _menu->setUnreadAnswer(a);
    _menu->setUnreadComment(c);
}

SmilePage* Main::smilePicker() const {
    return qobject_cast<SmilePage*>(_smilePage.data());
}

void Main::showSmile(const AppEvent& e) {
    if (SmilePage* old = smilePicker())
        old->close();
    auto* tf = qobject_cast<TextBox*>(e.data().value(QStringLiteral("tf")).value<QObject*>());
    auto* picker = new SmilePage;
    picker->setTF(tf);
    // Above the current page, in the shell's content layer; not a page of the history.
    picker->setZValue(10);
    picker->setParentItem(_content);
    _smilePage = picker;
}

void Main::showToast(const QString& text, int time) {
    _toast->showToast(text, time);
}

void Main::remoteToast(const AppEvent& e) {
    const QVariant time = e.data().value(QStringLiteral("time"));
    bool ok = false;
    const int seconds = time.toInt(&ok);
    showToast(e.data().value(QStringLiteral("text")).toString(), ok ? seconds : 3);
}

void Main::deactivate(const AppEvent&) {
    hideMenu(false);
    _notices->hideAll(true);
    QCoreApplication::quit();
}
