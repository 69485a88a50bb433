#pragma once

#include <QString>
#include <QVariantMap>

// The one event type by which screens ask the shell (or the question page) for something.
// It is a plain value: a kind text and a free-form data record. It neither bubbles nor can
// be cancelled.
class AppEvent {
public:
    static inline const QString ROTATE = QStringLiteral("rotate");
    static inline const QString PRESS_BTN = QStringLiteral("press_btn");
    static inline const QString CHANGE_PAGE = QStringLiteral("chng_page");
    static inline const QString UPDATE_MENU = QStringLiteral("upd_menu");
    static inline const QString SHOW_SMILE = QStringLiteral("show_smile");
    static inline const QString RESET_QUERY = QStringLiteral("reset_query");
    static inline const QString TO_LOG = QStringLiteral("to_log");
    static inline const QString OPEN_CLOSE_MENU = QStringLiteral("open_close_menu");
    static inline const QString EXIT = QStringLiteral("exit");
    static inline const QString TOAST = QStringLiteral("toast");
    // The smile pictures of the start-up reply have all arrived (sent by the shell once), so
    // rows drawn before them can draw their smiles.
    static inline const QString SMILES_READY = QStringLiteral("smiles_ready");

    AppEvent() = default;
    explicit AppEvent(const QString& kind, const QVariantMap& data = {})
        : _kind(kind), _data(data) {}

    const QString& kind() const { return _kind; }
    const QVariantMap& data() const { return _data; }

private:
    QString _kind;
    QVariantMap _data;
};
