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
#include "question/QuestionPage.h"
#include "tags/Tag.h"

#include <QHash>

namespace {

PageType standIn(const QString& name, PageType::TitleRule title = {},
                 PageType::Header header = PageType::Header::Unchanged, bool entersHistory = true) {
    PageType type;
    type.name = name;
    type.create = [name] { return new EmptyPage(name); };
    type.title = std::move(title);
    type.header = header;
    type.entersHistory = entersHistory;
    return type;
}

// The member lists (followed members, followers): the list's word, and the member's name
// unless they are the member's own.
std::optional<QString> usersListTitle(const QVariantMap& params) {
    const QString kind = PageType::wordOfKind(params.value(QStringLiteral("type")));
    const int id =
        int(Json::toInt(QJsonValue::fromVariant(params.value(QStringLiteral("id"))), -1));
    if (id == AppInfo::myId())
        return kind;
    return kind + QStringLiteral(": ") + params.value(QStringLiteral("name")).toString();
}

QHash<QString, PageType>& types() {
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
        add(QuestionPage::pageType());
        // Pages of subsystems not built yet, with what their own classes will carry.
        add(standIn(Const::PAGE_NEWS, PageType::word(1)));
        add(standIn(Const::PAGE_USER, PageType::word(238)));
        add(standIn(Const::PAGE_USERS_LIST, usersListTitle));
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
    return standIn(name);
}
