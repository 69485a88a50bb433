/*
 * Keeps all listeners in one vector, in the order added, and runs those that match an event's
 * kind. Ids come from a rising counter and identify an entry even after the vector has shifted. An
 * entry whose owner has died stays until a dispatch of its kind reaches it or it is removed.
 */
#include "EventDispatcher.h"

#include <algorithm>

EventDispatcher::~EventDispatcher() {
    // Refs share this cell and can outlive the dispatcher; clearing it makes their get() return
    // null instead of a dangling pointer.
    if (_self)
        *_self = nullptr;
}

EventDispatcher::Ref EventDispatcher::ref() {
    if (!_self)
        _self = std::make_shared<EventDispatcher*>(this);
    return Ref(_self);
}

int EventDispatcher::addEventListener(const QString& kind, QObject* owner, Listener listener) {
    const int id = _nextId++;
    // The flag tells a listener added without an owner from one whose owner has died, since the
    // QPointer is null in both cases.
    _listeners.push_back(Entry{id, kind, owner, owner != nullptr, std::move(listener)});
    return id;
}

void EventDispatcher::removeEventListener(int id) {
    _listeners.erase(std::remove_if(_listeners.begin(), _listeners.end(),
                                    [id](const Entry& e) { return e.id == id; }),
                     _listeners.end());
}

void EventDispatcher::removeEventListeners(QObject* owner, const QString& kind) {
    _listeners.erase(std::remove_if(_listeners.begin(), _listeners.end(),
                                    [&](const Entry& e) {
                                        // A null `owner` matches only entries whose owner is gone;
                                        // ownerless listeners stay.
                                        return e.owned && e.owner == owner &&
                                               (kind.isEmpty() || e.kind == kind);
                                    }),
                     _listeners.end());
}

bool EventDispatcher::hasEventListener(const QString& kind) const {
    return std::any_of(_listeners.begin(), _listeners.end(),
                       [&](const Entry& e) { return e.kind == kind && (!e.owned || e.owner); });
}

void EventDispatcher::dispatchEvent(const AppEvent& event) {
    // Work from the ids present now: listeners added during this dispatch wait for the
    // next one, and listeners removed during it are skipped.
    std::vector<int> ids;
    for (const Entry& e : _listeners) {
        if (e.kind == event.kind())
            ids.push_back(e.id);
    }
    // Each id is looked up afresh because a listener may change the vector and invalidate
    // iterators. If 1, 2 and 3 match and 1 removes 2 and adds 4, then 1 and 3 run.
    for (int id : ids) {
        auto it = std::find_if(_listeners.begin(), _listeners.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == _listeners.end())
            continue;
        if (it->owned && !it->owner) {
            _listeners.erase(it);
            continue;
        }
        // Copy: the listener may remove itself (and so the entry) while it runs.
        Listener fn = it->listener;
        fn(event);
    }
}
