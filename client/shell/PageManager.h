#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "ui/SimplePage.h"

class Main;
class QGraphicsItem;

// Holds the one current page and the history the back key walks. Pages never create each
// other: CHANGE_PAGE names the page, this makes it through the registry, titles the header
// and shows or hides it as the page's type says, starts the page and records it.
class PageManager : public QObject {
    Q_OBJECT
public:
    PageManager(Main* main, QGraphicsItem* contentLayer);

    // Opens `page`, or takes the back step for "show_prev_page".
    void pageManage(const QString& page, const QVariantMap& params = {});
    void clearHistoryOfPages();

    SimplePage* currentPage() const { return _current; }
    QString currentName() const;
    int historySize() const { return _prevPages.size(); }
    QList<SimplePage*> historyPages() const;

private:
    struct Entry {
        QPointer<SimplePage> page;
        QString title;
        bool hdr = false;
    };
    void openPage(const QString& page, const QVariantMap& params);
    void backStep();
    void release(SimplePage* page);
    bool inHistory(const SimplePage* page) const;

    Main* _main;
    QGraphicsItem* _content;
    QPointer<SimplePage> _current;
    QList<Entry> _prevPages;
};
