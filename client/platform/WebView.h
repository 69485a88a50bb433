#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// A browser view laid over the client's window, for the sign-in pages of the social
// services. It opens an address, reports every page that has finished loading with its
// address and title, steps back in its own history, and is shown over a rectangle of the
// window or kept hidden while it loads. Releasing it is deleting it.
//
// The view on a desktop or phone is Qt WebEngine's (WebViewEngine); tests put a scripted
// view in its place with setFactory, so a sign-in can be played without a browser.
class WebView : public QObject {
    Q_OBJECT
public:
    // Makes a view over `host` (whose child it becomes on screen); the view is not shown.
    using Factory = std::function<WebView*(QWidget* host)>;

    // A new view from the factory in force: WebEngine's unless setFactory gave another.
    // The caller owns it.
    static WebView* create(QWidget* host);
    // Replaces the factory; an empty one brings WebEngine's back.
    static void setFactory(Factory factory);

    ~WebView() override;

    virtual void open(const QUrl& url) = 0;
    // Whether the view's own history has a page before the current one, and the step there.
    virtual bool canGoBack() const = 0;
    virtual void back() = 0;
    // The rectangle the view covers, in the host's coordinates (screen points).
    virtual void setViewport(const QRect& rect) = 0;
    virtual QRect viewport() const = 0;
    // Shown over its rectangle, or hidden; a hidden view goes on loading.
    virtual void setShown(bool shown) = 0;
    virtual bool isShown() const = 0;

signals:
    // A page has finished loading (or failed to, and shows the browser's error page).
    void pageLoaded(const QUrl& url, const QString& title);

protected:
    explicit WebView(QObject* parent = nullptr) : QObject(parent) {}
};
