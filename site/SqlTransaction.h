#pragma once

#include "Database.h"

// One unit of writes of a service method: begun on construction and rolled back on
// destruction unless commit() went through, so an early return or a failed check leaves the
// database as it was. Not for use inside another transaction (the seeding's): isOpen() is
// false then, and commit() refuses.
class SqlTransaction {
public:
    explicit SqlTransaction(Database& db) : _db(db), _open(db.transaction()) {}
    ~SqlTransaction() {
        if (_open)
            _db.rollback();
    }
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    bool isOpen() const { return _open; }
    // True when every write since construction is stored.
    bool commit() {
        if (!_open)
            return false;
        _open = false;
        return _db.commit();
    }

private:
    Database& _db;
    bool _open;
};
