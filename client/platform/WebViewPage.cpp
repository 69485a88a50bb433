/*
 * Each navigation request is answered by a static check of the scheme and the frame; the
 * navigation type plays no part.
 */
#include "WebViewPage.h"

WebViewPage::WebViewPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

bool WebViewPage::isAllowed(const QUrl& url, bool isMainFrame) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    if (isMainFrame || scheme != QLatin1String("about"))
        return false;
    // The path leaves out a query or fragment, so about:blank#x passes like about:blank.
    const QString path = url.path();
    return path == QLatin1String("blank") || path == QLatin1String("srcdoc");
}

bool WebViewPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    return isAllowed(url, isMainFrame);
}
