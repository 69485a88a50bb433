#pragma once

#include "platform/WebView.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// A web view without a browser, in place of WebEngine's while installed: it records what it
// is asked to open and shows, and a test plays the pages that "finish loading" (load). Its
// history is the pages loaded; back() drops the last one and, as a browser would, reports
// the page before it as loaded again (on the next turn of the event loop).
class ScriptedWebView : public WebView {
    Q_OBJECT
public:
    // Makes every new web view a scripted one until uninstall(); made() lists them.
    static void install();
    static void uninstall();
    static QList<QPointer<ScriptedWebView>>& made();
    // The last view made, while it lives.
    static ScriptedWebView* last();

    explicit ScriptedWebView(QWidget* host);
    ~ScriptedWebView() override;

    void open(const QUrl& url) override { opened.append(url); }
    bool canGoBack() const override { return history.size() > 1; }
    void back() override;
    void setViewport(const QRect& rect) override { _viewport = rect; }
    QRect viewport() const override { return _viewport; }
    void setShown(bool shown) override { _shown = shown; }
    bool isShown() const override { return _shown; }

    // A page has finished loading: it joins the history and is reported.
    void load(const QString& url, const QString& title = QString());

    QWidget* host() const { return _host; }
    QList<QUrl> opened;
    struct Page {
        QString url;
        QString title;
    };
    QList<Page> history;
    int backs = 0;

private:
    QPointer<QWidget> _host;
    QRect _viewport;
    bool _shown = false;
};
