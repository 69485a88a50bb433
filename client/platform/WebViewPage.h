#pragma once

#include <QWebEnginePage>

// The page of the client's web view: it goes only to http and https addresses. A link or a
// redirect elsewhere (file:, data:, javascript:, a custom scheme that would start another
// program) leaves the page where it is. Frames inside a page may also hold the browser's
// own empty documents (about:blank, about:srcdoc), which sign-in pages build their widgets
// in and which reach nothing.
class WebViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    WebViewPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    static bool isAllowed(const QUrl& url, bool isMainFrame);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};
