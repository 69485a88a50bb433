#pragma once

#include "ui/SimplePage.h"

class SimpleText;

// Stands in for a page that this build does not have yet: it carries the page's name, so
// navigation and history work the same, and shows only the page's title, as the feed shows
// its notices, on the feed's grey ground.
class EmptyPage : public SimplePage {
    Q_OBJECT
public:
    explicit EmptyPage(const QString& name, QGraphicsItem* parent = nullptr);
    // The header title the page manager set for the page; empty when it set none.
    void setTitle(const QString& title);
    QString title() const { return _title; }

protected:
    void init() override;

private:
    QString _title;
    SimpleText* _label = nullptr;
};
