/*
 * Hands out web views from a replaceable factory, and makes a WebViewEngine while the stored
 * factory is empty.
 */
#include "WebView.h"

#include "WebViewEngine.h"

namespace {
WebView::Factory& factory() {
    static WebView::Factory f;
    return f;
}
} // namespace

WebView::~WebView() = default;

WebView* WebView::create(QWidget* host) {
    if (factory())
        return factory()(host);
    return new WebViewEngine(host);
}

void WebView::setFactory(Factory f) {
    factory() = std::move(f);
}
