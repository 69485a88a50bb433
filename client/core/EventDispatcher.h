#pragma once

#include "AppEvent.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

// Synchronous listener registry for AppEvent. The stage and every screen element are one.
//
// dispatchEvent runs every listener of the event's kind, in the order they were added,
// before it returns: senders rely on that (a language change clears the history before the
// next page opens). A listener added with an owner is dropped as soon as the owner is
// destroyed, so a released page never hears another event. Listeners may add or remove
// listeners while a dispatch runs; a removed listener that has not run yet does not run.
class EventDispatcher {
public:
    using Listener = std::function<void(const AppEvent&)>;

    // A reference to a dispatcher that turns null once the dispatcher is destroyed: for
    // those that must unsubscribe later from a dispatcher that may have gone first.
    class Ref {
    public:
        Ref() = default;
        EventDispatcher* get() const { return _target ? *_target : nullptr; }

    private:
        friend class EventDispatcher;
        explicit Ref(std::shared_ptr<EventDispatcher*> target) : _target(std::move(target)) {}
        std::shared_ptr<EventDispatcher*> _target;
    };

    EventDispatcher() = default;
    virtual ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Returns an id for removeEventListener. `owner` may be null for listeners that live as
    // long as the dispatcher.
    int addEventListener(const QString& kind, QObject* owner, Listener listener);
    void removeEventListener(int id);
    // Removes every listener of `kind` that `owner` added (all kinds when kind is empty).
    void removeEventListeners(QObject* owner, const QString& kind = {});
    bool hasEventListener(const QString& kind) const;

    void dispatchEvent(const AppEvent& event);

    Ref ref();

private:
    struct Entry {
        int id;
        QString kind;
        QPointer<QObject> owner;
        bool owned;
        Listener listener;
    };
    std::vector<Entry> _listeners;
    int _nextId = 1;
    // Made on the first ref(): most elements are never referred to this way.
    std::shared_ptr<EventDispatcher*> _self;
};
