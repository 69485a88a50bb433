#pragma once

#include <QString>
#include <functional>

class SimplePage;

// Makes pages by page name. Pages this build does not have yet open as an EmptyPage that
// carries the name.
class PageRegistry {
public:
    using Factory = std::function<SimplePage*()>;
    static void registerPage(const QString& name, Factory factory);
    static bool has(const QString& name);
    static SimplePage* create(const QString& name);
};
