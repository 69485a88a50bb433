#pragma once

#include <QObject>

class DesktopNotifier;

// Owns the client's one system notification, "NOTICE_MSG": new answers or comments are
// waiting. A tap on it withdraws it, asks for the window to come forward (activationRequested,
// answered by the shell, which owns the window) and then opens the side menu.
class NotificationManager : public QObject {
    Q_OBJECT
public:
    static inline const QString NOTICE_MSG = QStringLiteral("NOTICE_MSG");

    explicit NotificationManager(QObject* parent = nullptr);

    void showNotice();
    void hideNotice();
    void hideAll(bool wait = false);
    bool isShown() const;

signals:
    // The member tapped the notice: the window should come forward and take the focus.
    // `activationToken` is the notification server's, for WindowActivation; may be empty.
    void activationRequested(const QString& activationToken);

private:
    DesktopNotifier* _notifier = nullptr;
};
