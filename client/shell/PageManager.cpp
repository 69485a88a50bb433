#include "PageManager.h"

#include "EmptyPage.h"
#include "Main.h"
#include "PageRegistry.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/Json.h"
#include "ui/SimplePage.h"

PageManager::PageManager(Main* main, QGraphicsItem* contentLayer)
    : QObject(main), _main(main), _content(contentLayer) {}

QString PageManager::currentName() const {
    return _current ? _current->elementName() : QString();
}

QList<SimplePage*> PageManager::historyPages() const {
    QList<SimplePage*> pages;
    for (const Entry& e : _prevPages)
        pages << e.page.data();
    return pages;
}

bool PageManager::entersHistory(const QString& page) {
    static const QStringList never = {Const::PAGE_ADD_DATA,     Const::PAGE_PRELOADER,
                                      Const::PAGE_AUTH,         Const::PAGE_AUTH_SOC,
                                      Const::PAGE_NEW_QUESTION, Const::PAGE_CONFIG};
    return !never.contains(page);
}

QString PageManager::titleFor(const QString& page, const QVariantMap& params, bool* unchanged) {
    *unchanged = false;
    const QString type = params.value(QStringLiteral("type")).toString();
    const bool hasType = params.contains(QStringLiteral("type")) && !type.isEmpty();
    auto wordOf = [](const QString& kind) {
        bool ok = false;
        const int id = kind.toInt(&ok);
        return ok ? AppInfo::word(id) : AppInfo::word(0);
    };
    const QString sep = QStringLiteral(": ");
    if (page == Const::PAGE_CONFIG)
        return AppInfo::word(393);
    if (page == Const::PAGE_NEWS)
        return AppInfo::word(1);
    if (page == Const::PAGE_USER)
        return AppInfo::word(238);
    if (page == Const::PAGE_NEW_QUESTION)
        return AppInfo::word(261);
    if (page == Const::PAGE_QUESTION)
        return AppInfo::word(179);
    if (page == Const::PAGE_USERS_LIST) {
        const int id =
            int(Json::toInt(QJsonValue::fromVariant(params.value(QStringLiteral("id"))), -1));
        if (id == AppInfo::myId())
            return wordOf(type);
        return wordOf(type) + sep + params.value(QStringLiteral("name")).toString();
    }
    if (page == Const::PAGE_TAG) {
        if (!hasType)
            return AppInfo::word(346);
        if (type == QLatin1String("tag_on_id"))
            return AppInfo::word(346) + sep + params.value(QStringLiteral("name")).toString();
        return wordOf(type);
    }
    if (page == Const::PAGE_MAIN) {
        if (!hasType)
            return AppInfo::word(28);
        if (type == QLatin1String("404"))
            return AppInfo::word(404) + sep + params.value(QStringLiteral("text")).toString();
        if (type == QLatin1String("255"))
            return AppInfo::word(255) + sep + params.value(QStringLiteral("text")).toString();
        if (type == QLatin1String("user_q_on_id"))
            return AppInfo::word(107) + sep + params.value(QStringLiteral("name")).toString();
        if (type == QLatin1String("user_a_on_id"))
            return AppInfo::word(11) + sep + params.value(QStringLiteral("name")).toString();
        return wordOf(type);
    }
    *unchanged = true;
    return {};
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

    SimplePage* page = PageRegistry::create(name);
    bool unchanged = false;
    const QString title = titleFor(name, params, &unchanged);
    if (!unchanged)
        _main->setHeaderTitle(title);
    if (name == Const::PAGE_AUTH_SOC || name == Const::PAGE_ADD_DATA)
        _main->hideHeader();
    else if (name == Const::PAGE_MAIN)
        _main->showHeader();
    if (auto* empty = qobject_cast<EmptyPage*>(page))
        empty->setTitle(unchanged ? QString() : title);
    page->start(params);

    if (entersHistory(name)) {
        const QString now = _main->headerTitle();
        if (_prevPages.isEmpty() || _prevPages.last().title != now) {
            _prevPages.append(Entry{page, now, AppInfo::hdrShow()});
        } else {
            Entry& top = _prevPages.last();
            SimplePage* old = top.page;
            top.page = page;
            if (old) {
                release(old);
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
