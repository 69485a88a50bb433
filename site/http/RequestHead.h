#pragma once

#include <QByteArray>

// The head of one HTTP/1.x request (request line and header block), read strictly, so that
// what reaches the HTTP server is a request it cannot mistake: anything a lenient parser
// might read two ways, or stall on, is refused here with the status that says why.
class RequestHead {
public:
    // head: the bytes of one request up to, not including, the empty line that ends its
    // header block. One empty line before the request line is allowed (some clients send a
    // line break after a body).
    static RequestHead parse(const QByteArray& head);

    // False for a byte that can stand nowhere in a head (control characters but the line
    // breaks and tabs), so junk is refused at its first byte, before any line is complete.
    static bool isHeadByte(char c);

    // 0 when the site takes the head; else the status that refuses it: 400 for a head that
    // does not parse, 411 for a body of no stated length, 413 for a length beyond any limit,
    // 414 and 431 for a request line or header block past its limit, 505 for another HTTP.
    int refusal() const { return _refusal; }
    // The request line's address as sent, and its path: up to the query, without the scheme
    // and host of an absolute address.
    QByteArray target() const { return _target; }
    QByteArray path() const { return _path; }
    // The body's stated length; 0 when the head states none.
    qint64 contentLength() const { return _contentLength; }

private:
    int _refusal = 400;
    QByteArray _target;
    QByteArray _path;
    qint64 _contentLength = 0;
};
