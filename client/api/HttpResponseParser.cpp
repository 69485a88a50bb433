/*
 * Turns a stream of bytes into a status, a header list and a body. feed() adds what arrived to one
 * buffer, and run() takes step after step from it until the state is final or the bytes run out:
 * headLine() consumes the head, startBody() picks the framing, and run() itself or chunkStep()
 * moves the body across. _pos marks what has been consumed and _scanned how far a line end has
 * been looked for, so a step that consumes bytes has to advance both. Done and Failed are final;
 * neither feed() nor closeReceived() changes anything after them.
 */
#include "HttpResponseParser.h"

#include <algorithm>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// More digits than this could overflow; no honest length comes near it.
constexpr int MAX_LENGTH_DIGITS = 18;
// Fifteen hex digits are 60 bits, so the largest size that passes is 2^60 - 1 and the sum in
// chunkStep() stays within qint64.
constexpr int MAX_CHUNK_SIZE_DIGITS = 15;

} // namespace

HttpResponseParser::HttpResponseParser(qint64 maxBody) : _maxBody(maxBody) {}

// Walks the whole list in arrival order; two Content-Length lines of 5 come out as "5, 5", which
// startBody() splits again.
QByteArray HttpResponseParser::header(QByteArrayView name) const {
    const QByteArray key = name.toByteArray().toLower();
    QByteArray out;
    for (const auto& [k, v] : _headers) {
        if (k != key)
            continue;
        if (!out.isEmpty())
            out += ", ";
        out += v;
    }
    return out;
}

HttpResponseParser::State HttpResponseParser::feed(QByteArrayView data) {
    if (finished() || data.isEmpty())
        return _state;
    // Lets closeReceived() tell a reply cut off in its head from no reply at all.
    _gotBytes = true;
    _buf.append(data);
    run();
    // Keep only the unconsumed tail: a partial line, at most a cap's worth.
    if (_pos > 0) {
        // Both positions are offsets into _buf, so they shift with it: with 100 bytes, _pos 80 and
        // _scanned 100, 20 bytes stay and _scanned becomes 20.
        _buf.remove(0, _pos);
        _scanned -= _pos;
        _pos = 0;
    }
    return _state;
}

HttpResponseParser::State HttpResponseParser::closeReceived() {
    if (finished())
        return _state;
    // With neither a length nor chunks the close is the only end mark; run() has already moved
    // everything received into _body.
    if (_state == State::Body && _framing == Framing::UntilClose)
        _state = State::Done;
    else if (_state == State::Head)
        fail(_gotBytes ? QStringLiteral("connection closed in the middle of the reply head")
                       : QStringLiteral("connection closed without a reply"));
    else
        fail(QStringLiteral("connection closed before the reply was complete"));
    return _state;
}

void HttpResponseParser::fail(const QString& why) {
    if (finished())
        return;
    _state = State::Failed;
    _error = why;
    // The unread input goes together with its positions, which have to fit the empty buffer. What
    // _body holds by now stays.
    _buf.clear();
    _pos = _scanned = 0;
}

bool HttpResponseParser::takeLine(QByteArray* line, qsizetype cap) {
    const qsizetype nl = _buf.indexOf('\n', qMax(_pos, _scanned));
    if (nl < 0) {
        _scanned = _buf.size();
        if (_buf.size() - _pos > cap)
            fail(QStringLiteral("reply line too long"));
        return false;
    }
    const qsizetype len = nl - _pos;
    // The line feed counts towards the cap: under a cap of 1024, 1023 bytes before it pass and
    // 1024 fail, a carriage return included.
    if (len + 1 > cap) {
        fail(QStringLiteral("reply line too long"));
        return false;
    }
    *line = _buf.mid(_pos, len);
    if (line->endsWith('\r'))
        line->chop(1);
    _pos = nl + 1;
    _scanned = _pos;
    return true;
}

void HttpResponseParser::run() {
    while (!finished()) {
        const qsizetype avail = _buf.size() - _pos;
        if (_state == State::Head) {
            QByteArray line;
            if (!takeLine(&line, MAX_HEAD_BYTES - _headBytes))
                return;
            // Each line lowers the cap of the next, so the head is limited as a whole. The count
            // runs on through interim responses and into the trailer.
            _headBytes += line.size() + 1;
            if (!headLine(line))
                return;
        } else if (_framing == Framing::Length) {
            if (avail == 0)
                return;
            // Takes no more than the length allows: with 10 bytes due and 25 in the buffer, 10 are
            // copied, the state becomes Done and the other 15 are never read.
            const qsizetype n = qsizetype(qMin<qint64>(_remaining, avail));
            _body.append(_buf.constData() + _pos, n);
            _pos += n;
            _scanned = _pos;
            _remaining -= n;
            if (_remaining == 0)
                _state = State::Done;
        } else if (_framing == Framing::UntilClose) {
            if (avail == 0)
                return;
            // No length was announced, so the cap is tested against the bytes themselves before
            // they are appended.
            if (_body.size() + avail > _maxBody) {
                fail(QStringLiteral("reply too large"));
                return;
            }
            _body.append(_buf.constData() + _pos, avail);
            _pos = _scanned = _buf.size();
        } else if (!chunkStep()) {
            return;
        }
    }
}

// Returns false only after fail(); true lets run() go on to the next line or to the body.
bool HttpResponseParser::headLine(const QByteArray& line) {
    if (!_statusRead) {
        // A stray empty line before the status line is tolerated, as the protocol asks.
        if (line.isEmpty())
            return true;
        return statusLine(line);
    }
    if (line.isEmpty()) {
        if (_status >= 100 && _status < 200) {
            // An interim response; the real one follows. A switch of protocols is not
            // something this reader can follow.
            if (_status == 101) {
                fail(QStringLiteral("unexpected protocol switch"));
                return false;
            }
            // Back to waiting for a status line, without the interim headers, which would
            // otherwise mix with those of the final response.
            _statusRead = false;
            _status = 0;
            _headers.clear();
            return true;
        }
        // Set before the framing is chosen, so HttpGet::check() can report a redirect as one even
        // when startBody() refuses its framing.
        _headDone = true;
        return startBody();
    }
    const char first = line.at(0);
    const qsizetype colon = line.indexOf(':');
    // A blank in front would continue the previous header, which is not supported; colon is -1
    // when there is none and 0 when the name is empty.
    if (first == ' ' || first == '\t' || colon <= 0) {
        fail(QStringLiteral("malformed header line"));
        return false;
    }
    const QByteArray name = line.left(colon);
    if (name.contains(' ') || name.contains('\t')) {
        fail(QStringLiteral("malformed header line"));
        return false;
    }
    // Only the first colon splits: "X: a:b" is kept as "x" and "a:b". header() lowers the name it
    // looks for and relies on lower case here.
    _headers.append({name.toLower(), line.mid(colon + 1).trimmed()});
    return true;
}

bool HttpResponseParser::statusLine(const QByteArray& line) {
    // "HTTP/1.1 200 OK": a 1.x version, one space, three digits, then a reason or nothing.
    const bool ok = line.size() >= 12 && line.startsWith("HTTP/1.") && isDigit(line.at(7)) &&
                    line.at(8) == ' ' && isDigit(line.at(9)) && isDigit(line.at(10)) &&
                    isDigit(line.at(11)) && (line.size() == 12 || line.at(12) == ' ');
    if (!ok) {
        fail(QStringLiteral("not an HTTP reply"));
        return false;
    }
    _status = line.mid(9, 3).toInt();
    _statusRead = true;
    return true;
}

bool HttpResponseParser::startBody() {
    // These statuses carry no body whatever the head says; waiting for one would last until the
    // close.
    if (_status == 204 || _status == 304) {
        _state = State::Done;
        return true;
    }
    // Looked at before Content-Length, so a reply that has both is read by chunks.
    const QByteArray coding = header("transfer-encoding").toLower();
    if (!coding.isEmpty()) {
        // We ask for no coding but chunked; any other would need decoding we do not do,
        // and guessing the length around it could take bytes that are not the body.
        if (coding != "chunked") {
            fail(QStringLiteral("unsupported transfer coding"));
            return false;
        }
        _framing = Framing::Chunked;
        _chunk = Chunk::Size;
        _state = State::Body;
        return true;
    }
    const QByteArray lengths = header("content-length");
    if (lengths.isEmpty()) {
        _framing = Framing::UntilClose;
        _state = State::Body;
        return true;
    }
    // Repeats of one length are allowed; lengths that disagree mean the framing cannot be
    // trusted at all.
    QByteArray length;
    // The parts are compared as text: "5, 5" passes, while "5, 6", "5, 05" and "5," fail.
    for (const QByteArray& part : lengths.split(',')) {
        const QByteArray v = part.trimmed();
        if (v.isEmpty() || v.size() > MAX_LENGTH_DIGITS ||
            !std::all_of(v.begin(), v.end(), isDigit) || (!length.isEmpty() && v != length)) {
            fail(QStringLiteral("invalid Content-Length"));
            return false;
        }
        length = v;
    }
    const qint64 n = length.toLongLong();
    if (n > _maxBody) {
        fail(QStringLiteral("reply too large"));
        return false;
    }
    _framing = Framing::Length;
    _remaining = n;
    // An empty body is complete at once; in Body, run() would wait for bytes that need not come.
    _state = n == 0 ? State::Done : State::Body;
    return true;
}

// One step of the cycle Size, Data, DataEnd and back to Size, until a size of 0 leads to Trailer
// and then Done. False means that bytes are missing or the reply has failed; _chunk remembers
// where the next feed() goes on.
bool HttpResponseParser::chunkStep() {
    QByteArray line;
    switch (_chunk) {
    case Chunk::Size: {
        if (!takeLine(&line, MAX_CHUNK_LINE))
            return false;
        const qsizetype ext = line.indexOf(';');
        // An extension is cut off: "1A;x=1" leaves "1A", a chunk of 26 bytes.
        const QByteArray digits = (ext < 0 ? line : line.left(ext)).trimmed();
        if (digits.isEmpty() || digits.size() > MAX_CHUNK_SIZE_DIGITS) {
            fail(QStringLiteral("malformed chunk size"));
            return false;
        }
        qint64 size = 0;
        for (char c : digits) {
            const int v = hexValue(c);
            if (v < 0) {
                fail(QStringLiteral("malformed chunk size"));
                return false;
            }
            size = size * 16 + v;
        }
        // Compared with the room left, which avoids adding two large numbers: with a cap of 100
        // and 90 bytes read, a chunk of 10 passes and one of 11 fails.
        if (size > _maxBody - _body.size()) {
            fail(QStringLiteral("reply too large"));
            return false;
        }
        _remaining = size;
        _chunk = size == 0 ? Chunk::Trailer : Chunk::Data;
        return true;
    }
    case Chunk::Data: {
        const qsizetype avail = _buf.size() - _pos;
        if (avail == 0)
            return false;
        const qsizetype n = qsizetype(qMin<qint64>(_remaining, avail));
        _body.append(_buf.constData() + _pos, n);
        _pos += n;
        _scanned = _pos;
        _remaining -= n;
        if (_remaining == 0)
            _chunk = Chunk::DataEnd;
        return true;
    }
    case Chunk::DataEnd: {
        // Only the line end may follow a chunk's data.
        const qsizetype avail = _buf.size() - _pos;
        // A carriage return alone decides nothing, as its line feed may be in the next piece.
        // Nothing is consumed, so the next call sees it again.
        if (avail == 0 || (avail == 1 && _buf.at(_pos) == '\r'))
            return false;
        const qsizetype end = _buf.at(_pos) == '\r' ? 1 : 0;
        if (_buf.at(_pos + end) != '\n') {
            fail(QStringLiteral("malformed chunk"));
            return false;
        }
        _pos += end + 1;
        _scanned = _pos;
        _chunk = Chunk::Size;
        return true;
    }
    case Chunk::Trailer:
        if (!takeLine(&line, MAX_HEAD_BYTES - _headBytes))
            return false;
        // Trailer lines are counted against what the head left of its cap, then dropped unparsed;
        // the empty one ends the reply.
        _headBytes += line.size() + 1;
        if (line.isEmpty())
            _state = State::Done;
        return true;
    }
    return false;
}
