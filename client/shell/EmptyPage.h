#pragma once

#include "ui/SimplePage.h"

class TextBox;

// Stands in for a page that this build does not have yet: it carries the page's name and
// title, so navigation and history work the same.
class EmptyPage : public SimplePage {
    Q_OBJECT
public:
    explicit EmptyPage(const QString& name, QGraphicsItem* parent = nullptr);
    void setTitle(const QString& title);

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    TextBox* _label = nullptr;
};
