#include "WebViewEngine.h"

#include "WebViewEnvironment.h"
#include "WebViewPage.h"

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
    connect(_page, &QWebEnginePage::loadFinished, this,
            [this](bool) { emit pageLoaded(_page->url(), _page->title()); });
}

WebViewEngine::~WebViewEngine() {
    // The page goes before its profile, as WebEngine requires.
    const bool hadFocus = _view && _view->isVisible() && _view->hasFocus();
    delete _view;
    _page = nullptr;
    delete _profile;
    _profile = nullptr;
    if (hadFocus && _host)
        _host->setFocus();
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
    } else if (_host) {
        _host->setFocus();
    }
}

bool WebViewEngine::isShown() const {
    return _shown;
}
