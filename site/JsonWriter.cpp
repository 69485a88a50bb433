/*
 * Appends JSON to the caller's byte array as the calls come in, without building a tree first.
 * Keys, values, raw pieces and opening brackets all pass through separate(), which decides on the
 * comma from the innermost entry of _empty and from _afterKey. The caller pairs each begin with
 * its end and writes a key before each value in an object.
 */
#include "JsonWriter.h"

void JsonWriter::separate() {
    // key() has already written the comma for this pair, so its value only clears the flag.
    if (_afterKey) {
        _afterKey = false;
        return;
    }
    if (!_empty.isEmpty()) {
        if (!_empty.last())
            _out += ',';
        _empty.last() = false;
    }
}

void JsonWriter::open(char bracket) {
    // Comes before the append, as the comma belongs to the enclosing array or object.
    separate();
    _out += bracket;
    _empty.append(true);
}

void JsonWriter::close(char bracket) {
    if (!_empty.isEmpty())
        _empty.removeLast();
    _out += bracket;
}

void JsonWriter::key(QLatin1StringView name) {
    separate();
    _out += '"';
    _out.append(name.data(), name.size());
    _out += "\":";
    _afterKey = true;
}

void JsonWriter::value(qint64 number) {
    separate();
    _out += QByteArray::number(number);
}

void JsonWriter::value(const QString& text) {
    separate();
    appendString(_out, text);
}

void JsonWriter::raw(const QByteArray& json) {
    separate();
    _out += json;
}

void JsonWriter::appendString(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    const char* begin = utf8.constData();
    const char* end = begin + utf8.size();
    // Start of the run not yet copied; runs are appended whole, and only the characters that need
    // escaping interrupt them.
    const char* plain = begin;
    for (const char* p = begin; p != end; ++p) {
        // Unsigned, so that the UTF-8 bytes from 0x80 up do not compare as negative and get
        // escaped.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(plain, p - plain);
        plain = p + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(escaped, sizeof(escaped));
        }
        }
    }
    out.append(plain, end - plain);
    out += '"';
}
