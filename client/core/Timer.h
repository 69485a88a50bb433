#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// A timer that follows Clock: a QTimer in normal runs, virtual time in tests.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void setInterval(int ms) { _interval = ms; }
    int interval() const { return _interval; }
    void setSingleShot(bool s) { _singleShot = s; }
    bool isSingleShot() const { return _singleShot; }
    bool isActive() const;

    void start();
    void start(int ms) {
        _interval = ms;
        start();
    }
    void stop();

    // Calls `fn` once after `ms`, unless `context` is destroyed first.
    static void singleShot(int ms, QObject* context, std::function<void()> fn);

signals:
    void timeout();

private:
    friend class Clock;
    void fire();

    QTimer* _real = nullptr;
    int _interval = 0;
    bool _singleShot = false;
    bool _virtualActive = false;
    qint64 _due = 0;
    quint64 _seq = 0;
};
