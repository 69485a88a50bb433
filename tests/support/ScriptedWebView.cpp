/*
 * Hands out scripted views through WebView's factory and keeps guarded pointers to them in one
 * static list. install() and uninstall() both empty that list, so views of an earlier suite are
 * not counted in the next.
 */
#include "ScriptedWebView.h"

#include <QTimer>

void ScriptedWebView::install() {
    made().clear();
    WebView::setFactory([](QWidget* host) -> WebView* { return new ScriptedWebView(host); });
}

void ScriptedWebView::uninstall() {
    WebView::setFactory({});
    made().clear();
}

QList<QPointer<ScriptedWebView>>& ScriptedWebView::made() {
    static QList<QPointer<ScriptedWebView>> views;
    return views;
}

ScriptedWebView* ScriptedWebView::last() {
    // A deleted view keeps its place as a null entry, so this gives null even if an earlier view
    // still lives.
    return made().isEmpty() ? nullptr : made().last().data();
}

ScriptedWebView::ScriptedWebView(QWidget* host) : _host(host) {
    made().append(this);
}

ScriptedWebView::~ScriptedWebView() = default;

void ScriptedWebView::back() {
    ++backs;
    if (history.size() < 2)
        return;
    history.removeLast();
    const Page page = history.last();
    // With this as the context, the report is dropped if the view is deleted first.
    QTimer::singleShot(0, this, [this, page] { emit pageLoaded(QUrl(page.url), page.title); });
}

void ScriptedWebView::load(const QString& url, const QString& title) {
    history.append({url, title});
    emit pageLoaded(QUrl(url), title);
}
