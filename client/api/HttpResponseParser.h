#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

// Reads one HTTP/1.x response as it comes off a connection, in pieces of any size: the
// status line, the header lines, then a body framed by Content-Length, by chunks or by the
// end of the connection. Interim 1xx responses are skipped.
//
// The peer is not trusted: every size is checked against its cap before the bytes are
// kept (a Content-Length past the cap fails at once, without reading on), no byte is
// scanned twice, and anything that does not parse ends in Failed rather than in a guess.
// It judges framing only; what a status means is the caller's business.
class HttpResponseParser {
public:
    enum class State { Head, Body, Done, Failed };

    // Status line and header lines together, and the trailer lines of a chunked body.
    static constexpr qsizetype MAX_HEAD_BYTES = 64 * 1024;
    // A chunk-size line: hex digits and perhaps an extension nobody needs.
    static constexpr qsizetype MAX_CHUNK_LINE = 1024;

    explicit HttpResponseParser(qint64 maxBody);

    // Takes the next bytes from the connection and returns the state after them. Bytes
    // after a complete response are ignored.
    State feed(QByteArrayView data);
    // The peer has closed the connection: a body that runs to the close is complete, any
    // other unfinished response was cut short.
    State closeReceived();

    State state() const { return _state; }
    bool finished() const { return _state == State::Done || _state == State::Failed; }
    // True once the final head has been read; status() and header() are valid from then.
    bool headDone() const { return _headDone; }
    int status() const { return _status; }
    // The value of a header, the name compared without case; repeated headers joined by
    // ", ". Empty when absent.
    QByteArray header(QByteArrayView name) const;
    // The body read so far; whole once Done.
    const QByteArray& body() const { return _body; }
    // What this reply costs in memory so far: the body plus input not consumed yet, which
    // between two feeds is at most a partial line (within MAX_HEAD_BYTES).
    qint64 bytesHeld() const { return _buf.size() + _body.size(); }
    QString errorString() const { return _error; }

private:
    enum class Framing { Length, Chunked, UntilClose };
    enum class Chunk { Size, Data, DataEnd, Trailer };

    void run();
    // The next line from _buf, without its "\n" or "\r\n"; false when none is complete.
    bool takeLine(QByteArray* line, qsizetype cap);
    bool headLine(const QByteArray& line);
    bool statusLine(const QByteArray& line);
    bool startBody();
    bool chunkStep();
    void fail(const QString& why);

    qint64 _maxBody;
    State _state = State::Head;
    QByteArray _buf; // bytes received and not consumed yet
    qsizetype _pos = 0;
    qsizetype _scanned = 0; // how far _buf has been searched for the end of a line
    qsizetype _headBytes = 0;
    bool _gotBytes = false;
    bool _headDone = false;
    bool _statusRead = false;
    int _status = 0;
    QList<QPair<QByteArray, QByteArray>> _headers; // names in lower case
    Framing _framing = Framing::UntilClose;
    qint64 _remaining = 0; // of a Content-Length body or of the current chunk
    Chunk _chunk = Chunk::Size;
    QByteArray _body;
    QString _error;
};
