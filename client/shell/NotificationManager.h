#pragma once

#include <QObject>

class DesktopNotifier;

// Owns the client's one system notification, "NOTICE_MSG": new answers or comments are
// waiting. A tap on it withdraws it and opens the side menu.
class NotificationManager : public QObject {
    Q_OBJECT
public:
    static inline const QString NOTICE_MSG = QStringLiteral("NOTICE_MSG");

    explicit NotificationManager(QObject* parent = nullptr);

    void showNotice();
    void hideNotice();
    void hideAll(bool wait = false);
    bool isShown() const;

private:
    DesktopNotifier* _notifier = nullptr;
};
