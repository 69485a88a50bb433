#pragma once

#include "ui/PageType.h"

#include <QString>

// The pages the client can open, by page name: each page's type (factory, title rule, what
// it does to the header, whether it enters the history). A page of a subsystem this build
// does not have yet is a stand-in (EmptyPage) that carries the page's name and title, so
// navigation and history work the same; a name nobody registered is one too, titled as it
// was.
class PageRegistry {
public:
    // Adds `type` under its name, replacing one of the same name.
    static void registerPage(const PageType& type);
    static bool has(const QString& name);
    // The type of `name`; a stand-in that keeps the title for a name not registered.
    static PageType type(const QString& name);
};
