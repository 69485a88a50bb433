#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

class HttpGet;
class Timer;

// The one owner of all traffic to the service: a first-in, first-out queue that sends one
// GET at a time, on a 100 ms tick, adds the envelope, matches the reply by its echoed
// `method` and hands it to the caller's handler. A watchdog ends a request that gets no
// reply in time: the whole queue is dropped (no handler runs) and requestLost is emitted.
// Every failure of the transport ends up there; nothing else reports errors. The queue knows
// nothing of screens: the shell passes requestLost and logLine on to the stage.
//
// Each request goes out once, on a connection of its own (HttpGet), and only the call of
// the request now in flight may deliver a reply: a call the watchdog gave up on is
// aborted, so its late answer cannot be taken for the next request of the same method.
class Api : public QObject {
    Q_OBJECT
public:
    static inline const QString METHOD_FIRST = QStringLiteral("first");
    static inline const QString METHOD_UNREAD_NOTICE = QStringLiteral("unread_notice");
    static inline const QString METHOD_GET_RATING = QStringLiteral("get_rating");
    static inline const QString METHOD_CONFIRM_AUTH_CODE = QStringLiteral("confirm_auth_code");
    static inline const QString METHOD_DEVICE_TO_USER = QStringLiteral("device_to_user");
    static inline const QString METHOD_ADD_DATA = QStringLiteral("add_data");
    static inline const QString METHOD_CHANGE_LANG = QStringLiteral("change_lang");
    static inline const QString METHOD_RESET_CONNECT_TO_DEVICE =
        QStringLiteral("reset_connect_to_device");
    static inline const QString METHOD_GET_QUESTIONS = QStringLiteral("get_q");
    static inline const QString METHOD_GET_NEW_QUESTIONS = QStringLiteral("get_new_q");
    static inline const QString METHOD_GET_ONE_QUESTION = QStringLiteral("get_one_q");
    static inline const QString METHOD_NEW_ANSWER = QStringLiteral("new_answer");
    static inline const QString METHOD_VOTE = QStringLiteral("vote");
    static inline const QString METHOD_CHOSE_BEST_ANSWER = QStringLiteral("chose_best_answer");
    static inline const QString METHOD_NEW_QUESTION = QStringLiteral("new_q");
    static inline const QString METHOD_GET_TAG = QStringLiteral("tag");
    static inline const QString METHOD_TAG_SUB = QStringLiteral("tag_sub");
    static inline const QString METHOD_Q_SUB = QStringLiteral("q_sub");
    static inline const QString METHOD_USER_INFO = QStringLiteral("user_info");
    static inline const QString METHOD_CHANGE_STATUS = QStringLiteral("change_status");
    static inline const QString METHOD_SUBSCRIBE_TO_USER = QStringLiteral("subscribe_to_user");
    static inline const QString METHOD_USERS_LIST = QStringLiteral("users_list");
    static inline const QString METHOD_NEWS = QStringLiteral("news");

    static constexpr int WDT = 30000;
    static constexpr int TICK = 100;
    // The largest replies (a long thread with all its answers and comments, the start-up
    // dictionary in every language) stay well under 1 MB; this leaves room for them to grow
    // while a peer that sends without end is cut off before it fills memory. A reply past
    // it is a failed request.
    static constexpr qint64 MAX_REPLY_BYTES = 8 * 1024 * 1024;

    using Handler = std::function<void(const QJsonObject&)>;

    static Api* instance();

    // Queues a request. `func` receives the decoded reply once. `owner` is the page or
    // element the handler belongs to: once it has been destroyed, the reply is still
    // awaited (the queue stays in order) but the handler does not run.
    static void send(const QString& method, const QVariantMap& vars = {}, Handler func = {},
                     QObject* owner = nullptr);

    // SITE_URL + "mobile/api_" + VERSION + ".php".
    static QUrl serviceUrl();
    // Watchdog delay for a method: twice WDT for the slow ones.
    static int watchdogFor(const QString& method);
    // The parameters of a request as sent: the caller's fields (lists joined by ",") with
    // the envelope replacing fields of the same names.
    static QList<QPair<QString, QString>> buildParams(const QString& method,
                                                      const QVariantMap& vars);
    // The reply a body holds and the `method` it names ("" when it names none); none when the
    // body is no JSON object (including JSON nested 1024 levels deep or more, which the parser
    // refuses). Every reply the queue hands out went through here.
    static std::optional<QJsonObject> decodeReply(const QByteArray& body,
                                                  QString* method = nullptr);
    // Parameter values that must never reach the log panel in the clear.
    static QString maskForLog(const QString& name, const QString& value);

    int queueLength() const { return _queue.size(); }
    bool inFlight() const { return _inFlight; }
    bool ticking() const;
    // The transport of the request on the wire; null when none is.
    const HttpGet* callInFlight() const;
    // Drops everything without a word; for tests that need a fresh queue.
    void clear();

signals:
    // A line for the log panel: each parameter of a request as it goes out, each reply's
    // method check.
    void logLine(const QString& text);
    // The watchdog ended the request for `method`; the queue has been emptied.
    void requestLost(const QString& method);

private:
    explicit Api(QObject* parent = nullptr);
    struct Entry {
        QString method;
        QVariantMap vars;
        Handler func;
        QPointer<QObject> owner;
        bool owned = false;
    };

    void enqueue(Entry e);
    void tick();
    void callFinished(HttpGet* call);
    void replyArrived(const QByteArray& body);
    void dropCall();
    void watchdogFired();
    void toLog(const QString& text);

    QList<Entry> _queue;
    bool _inFlight = false;
    // Bumped whenever the queue is dropped, so a handler that caused a drop does not
    // remove an entry queued after it.
    quint64 _generation = 0;
    Timer* _tick = nullptr;
    Timer* _watchdog = nullptr;
    // The transport of the request in flight; null when none is on the wire.
    QPointer<HttpGet> _call;
};
