/*
 * Maps page names to the types that build them, in one table shared by registration and lookup.
 * The table starts with the client's own pages, and registerPage() can add to it or replace
 * entries later. A lookup that finds nothing still yields a usable type, so callers need not check
 * has() first.
 */
#include "PageRegistry.h"

#include "EmptyPage.h"
#include "Preloader.h"
#include "account/AddData.h"
#include "account/Auth.h"
#include "account/AuthSoc.h"
#include "account/Config.h"
#include "ask/NewQ.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/Json.h"
#include "feed/MainPage.h"
#include "people/NewsPage.h"
#include "people/UserListPage.h"
#include "people/UserPage.h"
#include "question/QuestionPage.h"
#include "tags/Tag.h"

#include <QHash>

namespace {

PageType standIn(const QString& name, PageType::TitleRule title = {},
                 PageType::Header header = PageType::Header::Unchanged, bool entersHistory = true) {
    PageType type;
    type.name = name;
    // The name is captured by value because the factory runs after this function has returned.
    type.create = [name] { return new EmptyPage(name); };
    type.title = std::move(title);
    type.header = header;
    type.entersHistory = entersHistory;
    return type;
}

QHash<QString, PageType>& types() {
    // Built on the first call and kept for the rest of the run, so it is ready however early a
    // caller comes.
    static QHash<QString, PageType> map = [] {
        QHash<QString, PageType> m;
        auto add = [&m](const PageType& type) { m.insert(type.name, type); };
        add(Preloader::pageType());
        add(MainPage::pageType());
        add(AuthSoc::pageType());
        add(Auth::pageType());
        add(AddData::pageType());
        add(Config::pageType());
        add(NewQ::pageType());
        add(Tag::pageType());
        add(NewsPage::pageType());
        add(UserPage::pageType());
        add(UserListPage::pageType());
        add(QuestionPage::pageType());
        return m;
    }();
    return map;
}

} // namespace

void PageRegistry::registerPage(const PageType& type) {
    types().insert(type.name, type);
}

bool PageRegistry::has(const QString& name) {
    return types().contains(name);
}

PageType PageRegistry::type(const QString& name) {
    const auto it = types().constFind(name);
    if (it != types().constEnd())
        return *it;
    // Made afresh for each lookup and not stored, so has() stays false for this name.
    return standIn(name);
}
