#include "WebViewEngine.h"

#include "WebViewEnvironment.h"
#include "WebViewPage.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

WebViewEngine::WebViewEngine(QWidget* host) : _host(host) {
    // Before the first profile: that is when the browser reads its switches.
    WebViewEnvironment::prepare();
    // A profile without a storage name is off the record: a sign-in leaves nothing behind.
    _profile = new QWebEngineProfile(this);
    _profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    _profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The host is the parent: a key the page does not use is handed to the view's parent.
    _view = new QWebEngineView(host);
    _view->setVisible(false);
    _page = new WebViewPage(_profile, _view);
    QWebEngineSettings* settings = _page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    _view->setPage(_page);
    // The widget that takes the page's keys is made by the view as it needs one.
    watch(_view);
    connect(_page, &QWebEnginePage::loadFinished, this,
            [this](bool) { emit pageLoaded(_page->url(), _page->title()); });
}

WebViewEngine::~WebViewEngine() {
    // The page goes before its profile, as WebEngine requires.
    delete _view;
    _page = nullptr;
    delete _profile;
    _profile = nullptr;
    giveKeyboardBack();
}

void WebViewEngine::giveKeyboardBack() {
    if (!_host)
        return;
    // The page's widget may have taken the window's activation with it: the member types
    // into the client's own fields next.
    if (_host->isVisible()) {
        _host->activateWindow();
        _host->setFocus();
    }
}

void WebViewEngine::watch(QObject* widget) {
    widget->installEventFilter(this);
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            watch(child);
    }
}

bool WebViewEngine::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child && child->isWidgetType())
            watch(child);
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool back = key->key() == Qt::Key_Back || key->key() == Qt::Key_Escape ||
                      (key->key() == Qt::Key_Left && (key->modifiers() & Qt::AltModifier));
    if (!back || !_host)
        return false;
    if (event->type() == QEvent::KeyPress) {
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(),
                       key->isAutoRepeat(), ushort(key->count()));
        QCoreApplication::sendEvent(_host, &copy);
    }
    // The page never sees it.
    event->accept();
    return true;
}

void WebViewEngine::open(const QUrl& url) {
    if (_page)
        _page->load(url);
}

bool WebViewEngine::canGoBack() const {
    return _page && _page->history()->canGoBack();
}

void WebViewEngine::back() {
    if (canGoBack())
        _page->history()->back();
}

void WebViewEngine::setViewport(const QRect& rect) {
    _viewport = rect;
    if (_view)
        _view->setGeometry(rect);
}

QRect WebViewEngine::viewport() const {
    return _viewport;
}

void WebViewEngine::setShown(bool shown) {
    _shown = shown;
    if (!_view)
        return;
    _view->setVisible(shown);
    if (shown) {
        _view->raise();
        _view->setFocus();
    } else {
        giveKeyboardBack();
    }
}

bool WebViewEngine::isShown() const {
    return _shown;
}
