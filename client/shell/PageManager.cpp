/*
 * Swaps the page on screen and keeps the stack that back steps walk. pageManage() passes a request
 * to openPage(), which builds and records a page, or to backStep(), which shows an earlier one
 * again. Pages in the history stay alive but hidden, so going back needs no rebuilding. The
 * header's title decides both whether a new page gets its own entry and whether a back step drops
 * the top one.
 */
#include "PageManager.h"

#include "EmptyPage.h"
#include "Main.h"
#include "PageRegistry.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "ui/SimplePage.h"

PageManager::PageManager(Main* main, QGraphicsItem* contentLayer)
    : QObject(main), _main(main), _content(contentLayer) {}

QString PageManager::currentName() const {
    return _current ? _current->elementName() : QString();
}

QList<SimplePage*> PageManager::historyPages() const {
    QList<SimplePage*> pages;
    // A page deleted elsewhere leaves a null pointer in the result.
    for (const Entry& e : _prevPages)
        pages << e.page.data();
    return pages;
}

void PageManager::pageManage(const QString& page, const QVariantMap& params) {
    if (page == Const::PAGE_BACK)
        backStep();
    else
        openPage(page, params);
}

bool PageManager::inHistory(const SimplePage* page) const {
    for (const Entry& e : _prevPages) {
        if (e.page == page)
            return true;
    }
    return false;
}

void PageManager::release(SimplePage* page) {
    if (!page)
        return;
    // A page may be released from inside one of its own handlers (its back button); it is
    // hidden now and deleted once that handler has returned.
    page->setVisible(false);
    page->deleteLater();
}

void PageManager::openPage(const QString& name, const QVariantMap& params) {
    _main->hideMenu(false);
    SimplePage* previous = _current;
    if (previous)
        previous->setVisible(false);

    const PageType type = PageRegistry::type(name);
    SimplePage* page = type.create();
    const std::optional<QString> title = type.titleFor(params);
    if (title)
        _main->setHeaderTitle(*title);
    if (type.header == PageType::Header::Hidden)
        _main->hideHeader();
    else if (type.header == PageType::Header::Shown)
        _main->showHeader();
    if (auto* empty = qobject_cast<EmptyPage*>(page))
        empty->setTitle(title.value_or(QString()));
    page->start(params);

    if (type.entersHistory) {
        // The title is read back from the header, so a page that sets none counts under the one
        // already there. With "Feed" and "Tags" recorded, another page titled "Tags" takes over
        // the second entry and the old page is released.
        const QString now = _main->headerTitle();
        if (_prevPages.isEmpty() || _prevPages.last().title != now) {
            _prevPages.append(Entry{page, now, AppInfo::hdrShow()});
        } else {
            Entry& top = _prevPages.last();
            SimplePage* old = top.page;
            top.page = page;
            if (old) {
                release(old);
                // Cleared so that the check below does not release the same page again.
                if (old == previous)
                    previous = nullptr;
            }
        }
    }
    // A page outside the history is not shown again once another page replaces it. The
    // start screen stays behind the first page for good.
    if (previous && !inHistory(previous) && previous->elementName() != Const::PAGE_PRELOADER)
        release(previous);

    page->setParentItem(_content);
    _current = page;
}

void PageManager::backStep() {
    _main->hideMenu(false);
    if (_prevPages.isEmpty()) {
        openPage(Const::PAGE_MAIN, {});
        return;
    }
    Entry entry = _prevPages.takeLast();
    // A matching title means the top entry is the one in view, so the step goes to the entry
    // below; a lone entry is put back and nothing changes. From "Feed", "Tags" with "Tags" in the
    // header, only "Feed" remains. Under a different title, the top entry itself is shown and
    // stays recorded.
    if (entry.title == _main->headerTitle()) {
        if (_prevPages.isEmpty()) {
            _prevPages.append(entry);
            return;
        }
        entry = _prevPages.takeLast();
    }
    _prevPages.append(entry);
    SimplePage* leaving = _current;
    if (leaving && leaving != entry.page)
        release(leaving);
    _current = entry.page;
    if (_current)
        _current->setVisible(true);
    _main->setHeaderTitle(entry.title);
    if (entry.hdr)
        _main->showHeader();
    else
        _main->hideHeader();
}

void PageManager::clearHistoryOfPages() {
    const QList<Entry> entries = _prevPages;
    _prevPages.clear();
    for (const Entry& e : entries) {
        if (!e.page)
            continue;
        if (e.page == _current)
            _current = nullptr;
        release(e.page);
    }
}
