#include "EmptyPage.h"

#include "AppInfo.h"
#include "feed/MainPage.h"
#include "ui/LoaderCircle.h"
#include "ui/SimpleText.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>

EmptyPage::EmptyPage(const QString& name, QGraphicsItem* parent) : SimplePage(parent) {
    setElementName(name);
    _bg = new QGraphicsRectItem(this);
    _bg->setBrush(QColor::fromRgb(MainPage::GROUND));
    _bg->setPen(Qt::NoPen);
    _label = new SimpleText(QString());
    // Where the feed puts its notice of an empty list.
    _label->setPos(SimpleText::INDENT, 2 * AppInfo::SAFE_ZONE);
    _label->setParentItem(this);
}

void EmptyPage::setTitle(const QString& title) {
    _title = title;
    // Titles carry names and search texts that members typed: text, never markup.
    if (_label)
        _label->setText(title.toHtmlEscaped());
}

void EmptyPage::init() {
    SimplePage::init();
    _progress->hide();
}
