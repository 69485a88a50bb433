/*
 * Posts, withdraws and queries one notice under a single code, through a notifier that this object
 * owns. A tap comes back by the notifier's activated signal and is handled in the constructor,
 * which turns it into a signal for the window and an event for the menu.
 */
#include "NotificationManager.h"

#include "AppEvent.h"
#include "AppInfo.h"
#include "Stage.h"
#include "platform/DesktopNotifier.h"

NotificationManager::NotificationManager(QObject* parent) : QObject(parent) {
    _notifier = new DesktopNotifier(this);
    connect(_notifier, &DesktopNotifier::activated, this,
            [this](const QString& code, const QString& token) {
                if (code != NOTICE_MSG)
                    return;
                hideNotice();
                // A menu that opens in a window behind others shows the member nothing.
                emit activationRequested(token);
                // With no stage the menu event is skipped, but by then the notice is withdrawn and
                // the window already asked for.
                if (Stage* stage = AppInfo::stage())
                    stage->dispatchEvent(
                        AppEvent(AppEvent::OPEN_CLOSE_MENU,
                                 {{QStringLiteral("position"), QStringLiteral("open")}}));
            });
}

void NotificationManager::showNotice() {
    DesktopNotifier::Notice n;
    n.ticker = AppInfo::word(440);
    n.title = QStringLiteral("VOPRAMO");
    n.body = AppInfo::word(441);
    n.icon = QStringLiteral("mail-unread");
    n.vibrate = true;
    _notifier->post(NOTICE_MSG, n);
}

void NotificationManager::hideNotice() {
    _notifier->cancel(NOTICE_MSG);
}

void NotificationManager::hideAll(bool wait) {
    _notifier->cancelAll(wait);
}

bool NotificationManager::isShown() const {
    return _notifier->isPosted(NOTICE_MSG);
}
