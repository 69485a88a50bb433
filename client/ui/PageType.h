#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class SimplePage;

// What the page manager knows of one kind of page: how to make one, the header title it
// opens with, what it does to the header first, and whether it enters the history. A page
// class describes itself (MainPage::pageType()); the shell's registry holds them by name,
// so the page manager needs no knowledge of any page.
struct PageType {
    enum class Header { Unchanged, Shown, Hidden };
    using Factory = std::function<SimplePage*()>;
    // The header title for the page's parameters; no value keeps the title as it is.
    using TitleRule = std::function<std::optional<QString>(const QVariantMap& params)>;

    QString name;
    Factory create;
    TitleRule title;
    Header header = Header::Unchanged;
    bool entersHistory = true;

    std::optional<QString> titleFor(const QVariantMap& params) const {
        return title ? title(params) : std::nullopt;
    }

    // A title rule that always gives word `wordId`.
    static TitleRule word(int wordId);
    // The word a kind names: kinds of feeds, tag lists and member lists are word ids, sent
    // as numbers or as texts of digits. A kind that is no number names word 0.
    static QString wordOfKind(const QVariant& kind);
};
