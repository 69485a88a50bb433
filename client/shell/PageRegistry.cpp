#include "PageRegistry.h"

#include "EmptyPage.h"
#include "Preloader.h"
#include "core/Const.h"
#include "feed/MainPage.h"

#include <QHash>

namespace {
QHash<QString, PageRegistry::Factory>& factories() {
    static QHash<QString, PageRegistry::Factory> map = [] {
        QHash<QString, PageRegistry::Factory> m;
        m.insert(Const::PAGE_PRELOADER, [] { return new Preloader; });
        m.insert(Const::PAGE_MAIN, [] { return new MainPage; });
        return m;
    }();
    return map;
}
} // namespace

void PageRegistry::registerPage(const QString& name, Factory factory) {
    factories().insert(name, std::move(factory));
}

bool PageRegistry::has(const QString& name) {
    return factories().contains(name);
}

SimplePage* PageRegistry::create(const QString& name) {
    const auto it = factories().constFind(name);
    if (it != factories().constEnd())
        return (*it)();
    return new EmptyPage(name);
}
