#include "RequestHead.h"

#include "HttpLimits.h"

#include <QList>

namespace {

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Visible ASCII only: the client percent-encodes everything else.
bool isTargetText(QByteArrayView text) {
    for (const char c : text) {
        if (c <= ' ' || c >= 0x7f)
            return false;
    }
    return true;
}

bool isFieldValue(QByteArrayView text) {
    for (const char c : text) {
        const uchar u = uchar(c);
        if (u != '\t' && (u < 0x20 || u == 0x7f))
            return false;
    }
    return true;
}

bool isDigits(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

QByteArray trimmedBlanks(const QByteArray& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text.at(from) == ' ' || text.at(from) == '\t'))
        ++from;
    while (to > from && (text.at(to - 1) == ' ' || text.at(to - 1) == '\t'))
        --to;
    return text.mid(from, to - from);
}

// The path of an origin-form ("/a?b"), absolute-form ("http://host/a?b") or asterisk-form
// target; empty when the target is none of them.
QByteArray pathOf(const QByteArray& target) {
    QByteArray rest = target;
    if (target == "*")
        return target;
    if (!target.startsWith('/')) {
        const QByteArray lower = target.toLower();
        qsizetype scheme = 0;
        if (lower.startsWith("http://"))
            scheme = 7;
        else if (lower.startsWith("https://"))
            scheme = 8;
        else
            return {};
        const qsizetype slash = target.indexOf('/', scheme);
        rest = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    qsizetype end = rest.size();
    for (const char stop : {'?', '#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    return rest.left(end);
}

QList<QByteArray> splitLines(const QByteArray& block) {
    QList<QByteArray> lines;
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = block.indexOf("\r\n", from);
        lines << block.mid(from, end < 0 ? -1 : end - from);
        if (end < 0)
            return lines;
        from = end + 2;
    }
}

// Lengths with more digits than this are beyond every limit; reading them is not needed.
constexpr qsizetype MAX_LENGTH_DIGITS = 15;

} // namespace

bool RequestHead::isHeadByte(char c) {
    const uchar u = uchar(c);
    return u >= 0x20 ? u != 0x7f : (u == '\r' || u == '\n' || u == '\t');
}

RequestHead RequestHead::parse(const QByteArray& rawHead) {
    RequestHead head;
    const QByteArray text = rawHead.startsWith("\r\n") ? rawHead.mid(2) : rawHead;
    const qsizetype lineEnd = text.indexOf("\r\n");
    const QByteArray requestLine = lineEnd < 0 ? text : text.left(lineEnd);
    if (requestLine.size() > HttpLimits::MAX_REQUEST_LINE) {
        head._refusal = 414;
        return head;
    }
    if (text.size() - requestLine.size() > HttpLimits::MAX_HEADER_BLOCK) {
        head._refusal = 431;
        return head;
    }
    for (const char c : text) {
        if (!isHeadByte(c))
            return head;
    }
    if (requestLine.contains('\r') || requestLine.contains('\n'))
        return head;

    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !isTargetText(parts[1]))
        return head;
    const QByteArray& version = parts[2];
    if (version.size() != 8 || !version.startsWith("HTTP/") || !isDigits(version.mid(5, 1)) ||
        version.at(6) != '.' || !isDigits(version.mid(7, 1)))
        return head;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        head._refusal = 505;
        return head;
    }
    head._target = parts[1];
    head._path = pathOf(head._target);
    if (head._path.isEmpty())
        return head;

    bool hasLength = false;
    bool tooLong = false;
    bool chunked = false;
    qint64 length = 0;
    // A bare CR or LF inside a line is a line break that another parser might honour.
    const QList<QByteArray> lines =
        lineEnd < 0 ? QList<QByteArray>() : splitLines(text.mid(lineEnd + 2));
    for (const QByteArray& line : lines) {
        if (line.contains('\r') || line.contains('\n'))
            return head;
        // A line that starts with a blank continues the last (obsolete folding): refused,
        // as the standard allows, rather than read one way here and another there.
        if (line.isEmpty() || line.startsWith(' ') || line.startsWith('\t'))
            return head;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
            return head;
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = trimmedBlanks(line.mid(colon + 1));
        if (!isFieldValue(value))
            return head;
        if (name == "content-length") {
            if (!isDigits(value))
                return head;
            QByteArrayView digits(value);
            while (digits.size() > 1 && digits.front() == '0')
                digits = digits.sliced(1);
            if (digits.size() > MAX_LENGTH_DIGITS) {
                tooLong = true;
                continue;
            }
            const qint64 n = digits.toLongLong();
            // Repeated lengths must agree, or the body's end is a matter of opinion.
            if (hasLength && n != length)
                return head;
            hasLength = true;
            length = n;
        } else if (name == "transfer-encoding") {
            chunked = true;
        }
    }
    if (chunked && (hasLength || tooLong))
        return head;
    if (chunked) {
        // A body of no stated length cannot be held to a limit before it is read.
        head._refusal = 411;
        return head;
    }
    if (tooLong) {
        head._refusal = 413;
        return head;
    }
    head._contentLength = length;
    head._refusal = 0;
    return head;
}
