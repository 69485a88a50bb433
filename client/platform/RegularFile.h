#pragma once

#include <QByteArray>
#include <QString>

// Reads a file of the member's own storage whole, and only when it is a plain regular file:
// never through a symbolic link, never a FIFO, a socket or a device, and never more than a
// cap. A picture folder is writable by every application on a phone; a FIFO named like a
// photo would hang a plain read for ever, a link could hand another file's bytes to the site,
// and a device could be read without end.
//
// The checks are made on the path first (without following a link) and again on the opened
// descriptor, which must be the very file that was checked: a file swapped between the two is
// refused. Safe to call from any thread.
class RegularFile {
public:
    enum class Result {
        Ok,
        Missing,    // nothing at the path, or a folder on the way is missing
        NotRegular, // a link, a folder, a FIFO, a socket or a device
        TooLarge,   // over the cap (the bytes are not read)
        Unreadable, // no permission, or a read error
    };
    // Fills `bytes` with the whole file when the result is Ok; leaves it empty otherwise.
    static Result read(const QString& path, qint64 maxBytes, QByteArray* bytes);
};
