#pragma once

#include "WebView.h"

#include <QPointer>
#include <QWidget>

class QWebEngineProfile;
#include <QWebEngineView>
class WebViewPage;

// The web view of Qt WebEngine, a widget over the host window. Each view browses in a
// profile of its own that keeps nothing on the device (no cookies, cache or history survive
// it), its pages may not read local files, and it follows links to http and https only
// (WebViewPage). Keys that a page does not use go on to the host, so the back key still
// reaches the client while a page has the focus.
//
// The first view of the run prepares the browser's environment (WebViewEnvironment).
class WebViewEngine : public WebView {
    Q_OBJECT
public:
    explicit WebViewEngine(QWidget* host);
    ~WebViewEngine() override;

    void open(const QUrl& url) override;
    bool canGoBack() const override;
    void back() override;
    void setViewport(const QRect& rect) override;
    QRect viewport() const override;
    void setShown(bool shown) override;
    bool isShown() const override;

    // The widget and its page, for tests that drive a page as a member does.
    QWebEngineView* widget() const { return _view; }
    WebViewPage* page() const { return _page; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* widget);
    void giveKeyboardBack();

    QPointer<QWidget> _host;
    QWebEngineProfile* _profile = nullptr;
    QPointer<QWebEngineView> _view;
    WebViewPage* _page = nullptr;
    QRect _viewport;
    bool _shown = false;
};
