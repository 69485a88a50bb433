/*
 * Counts open connections, in total and by address, under one mutex. Each admitted enter() needs
 * one leave() with the same address; a refused one changes no count and must not be followed by
 * leave().
 */
#include "ConnectionLedger.h"

#include "SiteLog.h"

#include <QMutexLocker>

ConnectionLedger::ConnectionLedger(int maxPerAddress, int maxOpen)
    : _maxPerAddress(maxPerAddress), _maxOpen(maxOpen) {}

ConnectionLedger::Entry ConnectionLedger::enter(const QHostAddress& peer) {
    bool filledNow = false;
    bool report = false;
    int open = 0;
    {
        const QMutexLocker lock(&_mutex);
        if (_open >= _maxOpen)
            return Entry::AllFull;
        const auto it = _byAddress.find(peer);
        const int fromPeer = it == _byAddress.end() ? 0 : it.value();
        if (_maxPerAddress > 0 && fromPeer >= _maxPerAddress)
            return Entry::AddressFull;
        if (it == _byAddress.end())
            _byAddress.insert(peer, 1);
        else
            ++it.value();
        open = ++_open;
        if (_open >= _maxOpen && !_full) {
            _full = filledNow = true;
            report = !_reported;
            _reported = true;
        }
    }
    // Logged and signalled after the lock is released, so a directly connected slot may call
    // isFull() or open() without deadlock.
    if (report)
        qCWarning(lcSite) << "holding" << open << "connections, the most it may;"
                          << "accepting again once one closes";
    if (filledNow)
        emit filled(open);
    return Entry::Admitted;
}

void ConnectionLedger::leave(const QHostAddress& peer) {
    bool room = false;
    {
        const QMutexLocker lock(&_mutex);
        const auto it = _byAddress.find(peer);
        if (it == _byAddress.end())
            return;
        // Addresses without connections are dropped, so the map does not grow with every past
        // visitor.
        if (--it.value() <= 0)
            _byAddress.erase(it);
        --_open;
        if (_full && _open < _maxOpen) {
            _full = false;
            room = true;
        }
        // Rearms the warning only at half load: with a limit of 100, swinging between 99 and 100
        // logs once, until the count falls to 50.
        if (_open <= _maxOpen / 2)
            _reported = false;
    }
    if (room)
        emit roomAgain();
}

bool ConnectionLedger::isFull() const {
    const QMutexLocker lock(&_mutex);
    return _open >= _maxOpen;
}

int ConnectionLedger::open() const {
    const QMutexLocker lock(&_mutex);
    return _open;
}
