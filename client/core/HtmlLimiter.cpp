#include "HtmlLimiter.h"

#include <QList>

namespace {

bool isOneOf(const QString& name, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

// Elements that never hold anything and have no end tag.
bool isVoid(const QString& name) {
    return isOneOf(name, {"br", "hr", "img", "input", "meta", "link", "area", "base", "col",
                          "embed", "param", "source", "track", "wbr"});
}

// Elements that start a line of their own (a new block, or a break in one).
bool startsLine(const QString& name) {
    return isOneOf(name, {"br", "hr", "p",  "div", "li", "tr",    "pre",    "blockquote",
                          "dt", "dd", "ul", "ol",  "dl", "table", "center", "address",
                          "h1", "h2", "h3", "h4",  "h5", "h6"});
}

bool isCell(const QString& name) {
    return name == QLatin1String("td") || name == QLatin1String("th");
}

bool isNameStart(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isNameChar(QChar c) {
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool isAttributeNameChar(QChar c) {
    return isNameChar(c) || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// The leading whole number of an attribute value ("100px" is 100), capped so that no count of
// digits overflows; -1 when the value starts with no digit.
qint64 leadingNumber(const QString& value, bool* percent) {
    int i = 0;
    while (i < value.size() && isBlank(value.at(i)))
        ++i;
    if (i < value.size() && value.at(i) == QLatin1Char('+'))
        ++i;
    qint64 n = -1;
    for (; i < value.size() && value.at(i).isDigit() && value.at(i).unicode() < 128; ++i)
        n = qMin<qint64>(qMax<qint64>(n, 0) * 10 + value.at(i).digitValue(), 1000000000);
    while (i < value.size() && (value.at(i).isDigit() || value.at(i) == QLatin1Char('.')))
        ++i;
    *percent = i < value.size() && value.at(i) == QLatin1Char('%');
    return n;
}

struct Attribute {
    QString name;
    QString value;
    bool hasValue = false;
};

struct Tag {
    QString name;
    QList<Attribute> attributes;
    bool closing = false;
    bool selfClosing = false;
    int end = 0; // index just past '>'
};

class Limiter {
public:
    Limiter(const QString& in, const HtmlLimiter::Limits& limits)
        : _in(in), _lim(limits), _end(int(qMin<qsizetype>(in.size(), qMax(0, limits.source)))),
          _read(QStringView(in).left(_end)) {
        _out.reserve(_end + 64);
    }

    QString run() {
        int i = 0;
        while (i < _in.size() && !_done) {
            // Escapes and quotes make the text longer than it came; never by much.
            if (i >= _end || _out.size() > 2 * qsizetype(_lim.source)) {
                cut();
                break;
            }
            const QChar c = _in.at(i);
            if (c == QLatin1Char('<'))
                i = markup(i);
            else if (c == QLatin1Char('&'))
                i = entity(i);
            else
                i = text(i);
        }
        if (!_done)
            closeFrom(0);
        return _out;
    }

private:
    // A run of text up to the next markup or entity.
    int text(int i) {
        const int start = i;
        for (; i < _in.size(); ++i) {
            const QChar c = _in.at(i);
            if (c == QLatin1Char('<') || c == QLatin1Char('&'))
                break;
            if (i >= _end) {
                emitText(start, i);
                cut();
                return i;
            }
            if (isBlank(c)) {
                if (c == QLatin1Char('\n') && _pre > 0 && !countBreak()) {
                    emitText(start, i);
                    cut();
                    return i;
                }
                continue;
            }
            // The second half of a pair is the same letter.
            if (c.isLowSurrogate() && i > start && _in.at(i - 1).isHighSurrogate())
                continue;
            if (_chars >= _lim.chars) {
                emitText(start, i);
                cut();
                return i;
            }
            ++_chars;
        }
        emitText(start, i);
        return i;
    }

    void emitText(int from, int to) {
        // Never half a surrogate pair at a cut.
        if (to > from && to < _in.size() && _in.at(to - 1).isHighSurrogate())
            --to;
        _out += QStringView(_in).mid(from, to - from);
    }

    // "&name;" or "&#123;" / "&#x1F600;" as it stands, counted as one letter; any other "&" is
    // a letter of its own, escaped.
    int entity(int i) {
        int j = i + 1;
        const int longest = i + 34;
        if (j < _in.size() && _in.at(j) == QLatin1Char('#')) {
            ++j;
            if (j < _in.size() && (_in.at(j) == QLatin1Char('x') || _in.at(j) == QLatin1Char('X')))
                ++j;
        }
        const int nameStart = j;
        while (j < _in.size() && j < longest && isNameChar(_in.at(j)))
            ++j;
        const bool wellFormed = j > nameStart && j < _in.size() && _in.at(j) == QLatin1Char(';');
        const int end = wellFormed ? j + 1 : i + 1;
        if (end > _end || _chars >= _lim.chars) {
            cut();
            return end;
        }
        ++_chars;
        if (wellFormed)
            _out += QStringView(_in).mid(i, end - i);
        else
            _out += QLatin1String("&amp;");
        return end;
    }

    int markup(int i) {
        const auto at = [this](int k) { return k < _in.size() ? _in.at(k) : QChar(); };
        if (at(i + 1) == QLatin1Char('!') && at(i + 2) == QLatin1Char('-') &&
            at(i + 3) == QLatin1Char('-')) {
            // A comment shows nothing; one that does not end within the limit hides the rest.
            const int close = int(_read.indexOf(QLatin1String("-->"), i + 4));
            if (close < 0) {
                stopUnread();
                return int(_in.size());
            }
            return close + 3;
        }
        if (at(i + 1) == QLatin1Char('!') || at(i + 1) == QLatin1Char('?')) {
            // A doctype or processing instruction: nothing to show.
            const int close = int(_read.indexOf(QLatin1Char('>'), i + 2));
            if (close < 0 || close + 1 - i > HtmlLimiter::MAX_TAG_CHARS) {
                cut();
                return int(_in.size());
            }
            return close + 1;
        }
        const bool closing = at(i + 1) == QLatin1Char('/');
        if (!isNameStart(at(closing ? i + 2 : i + 1))) {
            // A "<" that starts no tag is a letter.
            if (_chars >= _lim.chars) {
                cut();
                return i + 1;
            }
            ++_chars;
            _out += QLatin1String("&lt;");
            return i + 1;
        }
        Tag tag;
        if (!readTag(i, &tag)) {
            // A tag that runs to the end of the text hides what follows it; one longer than
            // any tag may be stops the text.
            if (qsizetype(i) + HtmlLimiter::MAX_TAG_CHARS >= _in.size())
                finish();
            else
                cut();
            return int(_in.size());
        }
        if (tag.end > _end) {
            cut();
            return tag.end;
        }
        if (tag.closing) {
            endTag(tag.name);
            return tag.end;
        }
        if (tag.name == QLatin1String("script") || tag.name == QLatin1String("style"))
            return tag.selfClosing ? tag.end : skipContent(tag.name, tag.end);
        startTag(tag);
        return tag.end;
    }

    // Reads the tag that starts at `i` ("<name ...>" or "</name ...>"); false when it does not
    // end within MAX_TAG_CHARS or the input.
    bool readTag(int i, Tag* tag) {
        const int limit =
            int(qMin<qsizetype>(_in.size(), qsizetype(i) + HtmlLimiter::MAX_TAG_CHARS));
        int k = i + 1;
        tag->closing = _in.at(k) == QLatin1Char('/');
        if (tag->closing)
            ++k;
        const int nameStart = k;
        while (k < limit && isNameChar(_in.at(k)))
            ++k;
        tag->name = _in.mid(nameStart, k - nameStart).toLower();
        while (k < limit) {
            const QChar c = _in.at(k);
            if (c == QLatin1Char('>')) {
                tag->end = k + 1;
                return true;
            }
            if (isBlank(c)) {
                ++k;
                continue;
            }
            if (c == QLatin1Char('/')) {
                tag->selfClosing = k + 1 < limit && _in.at(k + 1) == QLatin1Char('>');
                ++k;
                continue;
            }
            // An attribute: its name runs to a blank, "/", ">" or "=".
            const int an = k;
            while (k < limit && !isBlank(_in.at(k)) && _in.at(k) != QLatin1Char('/') &&
                   _in.at(k) != QLatin1Char('>') && _in.at(k) != QLatin1Char('='))
                ++k;
            Attribute a;
            a.name = _in.mid(an, k - an).toLower();
            int v = k;
            while (v < limit && isBlank(_in.at(v)))
                ++v;
            if (v < limit && _in.at(v) == QLatin1Char('=')) {
                ++v;
                while (v < limit && isBlank(_in.at(v)))
                    ++v;
                if (v >= limit)
                    return false;
                const QChar q = _in.at(v);
                if (q == QLatin1Char('"') || q == QLatin1Char('\'')) {
                    const int close = int(QStringView(_in).left(limit).indexOf(q, v + 1));
                    if (close < 0)
                        return false;
                    a.value = _in.mid(v + 1, close - v - 1);
                    k = close + 1;
                } else {
                    const int vs = v;
                    while (v < limit && !isBlank(_in.at(v)) && _in.at(v) != QLatin1Char('>'))
                        ++v;
                    a.value = _in.mid(vs, v - vs);
                    k = v;
                }
                a.hasValue = true;
            }
            if (!tag->closing)
                tag->attributes << a;
        }
        return false;
    }

    void startTag(const Tag& tag) {
        const QString& name = tag.name;
        const bool holds = !isVoid(name) && !tag.selfClosing;
        // The end tags that HTML leaves out: a new cell ends the cell before it, a new row the
        // row, a list item or paragraph the one open right before it.
        // They are written out, so that the document nests exactly what was counted.
        if (isCell(name) || name == QLatin1String("tr")) {
            if (!_open.isEmpty() && isCell(_open.last()))
                closeFrom(int(_open.size()) - 1);
        }
        if (!_open.isEmpty() &&
            ((name == QLatin1String("tr") && _open.last() == QLatin1String("tr")) ||
             (name == QLatin1String("li") && _open.last() == QLatin1String("li")) ||
             (name == QLatin1String("p") && _open.last() == QLatin1String("p")) ||
             ((name == QLatin1String("dt") || name == QLatin1String("dd")) &&
              (_open.last() == QLatin1String("dt") || _open.last() == QLatin1String("dd")))))
            closeFrom(int(_open.size()) - 1);
        if (isCell(name)) {
            if (_cells >= _lim.cells) {
                cut();
                return;
            }
            ++_cells;
        }
        if (startsLine(name) && !countBreak()) {
            cut();
            return;
        }
        if (name == QLatin1String("img")) {
            if (_images >= _lim.images)
                return;
            ++_images;
        }
        if (holds && _open.size() >= _lim.depth)
            return;
        _out += QLatin1Char('<') + name;
        _tagName = name;
        for (const Attribute& a : tag.attributes)
            emitAttribute(a);
        _out += tag.selfClosing ? QLatin1String("/>") : QLatin1String(">");
        if (holds) {
            _open << name;
            if (name == QLatin1String("pre"))
                ++_pre;
        }
    }

    void emitAttribute(const Attribute& a) {
        if (a.name.isEmpty() || a.name == QLatin1String("style"))
            return;
        for (const QChar c : a.name) {
            if (!isAttributeNameChar(c))
                return;
        }
        QString value = a.value;
        bool percent = false;
        const qint64 n = leadingNumber(value, &percent);
        if (a.name == QLatin1String("colspan") || a.name == QLatin1String("rowspan")) {
            if (n > _lim.span)
                value = QString::number(_lim.span);
        } else if (_tagName != QLatin1String("img") &&
                   isOneOf(a.name, {"width", "height", "border", "cellpadding", "cellspacing"})) {
            // A picture keeps its proportions: the document fits it into bounds of its own.
            if (percent && n > 100)
                value = QStringLiteral("100%");
            else if (!percent && n > _lim.length)
                value = QString::number(_lim.length);
        }
        _out += QLatin1Char(' ') + a.name;
        if (!a.hasValue)
            return;
        _out += QLatin1String("=\"");
        for (const QChar c : value) {
            if (c == QLatin1Char('"'))
                _out += QLatin1String("&quot;");
            else if (c == QLatin1Char('<'))
                _out += QLatin1String("&lt;");
            else if (c == QLatin1Char('>'))
                _out += QLatin1String("&gt;");
            else
                _out += c;
        }
        _out += QLatin1Char('"');
    }

    void endTag(const QString& name) {
        // Only an element that is open can end; the ones opened inside it end with it, and
        // are written out as ending there.
        const int k = int(_open.lastIndexOf(name));
        if (k >= 0)
            closeFrom(k);
    }

    void pop() {
        if (_open.last() == QLatin1String("pre"))
            --_pre;
        _open.removeLast();
    }

    // Skips a <script> or <style> and what it holds, up to its end tag: neither is written.
    int skipContent(const QString& name, int from) {
        const QString close = QLatin1String("</") + name;
        const int k = int(_read.indexOf(close, from, Qt::CaseInsensitive));
        const int end = k < 0 ? -1 : int(_read.indexOf(QLatin1Char('>'), k));
        if (end < 0) {
            stopUnread();
            return int(_in.size());
        }
        return end + 1;
    }

    // One more line; false when there is no room for it.
    bool countBreak() {
        if (_breaks >= _lim.breaks)
            return false;
        ++_breaks;
        return true;
    }

    // Stops with "…", below any table that is open, then ends what is still open.
    void cut() {
        if (_done)
            return;
        const int table = int(_open.indexOf(QStringLiteral("table")));
        if (table >= 0)
            closeFrom(table);
        _out += QChar(0x2026);
        closeFrom(0);
        _done = true;
    }

    // Stops where what is hidden (a comment, a script) does not end before the limit: the text
    // is cut when there was more to read.
    void stopUnread() {
        if (_end < _in.size())
            cut();
        else
            finish();
    }

    // Stops without a mark: what follows would not have shown.
    void finish() {
        closeFrom(0);
        _done = true;
    }

    void closeFrom(int index) {
        while (_open.size() > index) {
            const QString name = _open.last();
            pop();
            _out += QLatin1String("</") + name + QLatin1Char('>');
        }
    }

    const QString& _in;
    const HtmlLimiter::Limits _lim;
    // Where reading stops, and the part of the text before it: nothing is searched beyond.
    const int _end;
    const QStringView _read;
    QString _out;
    QList<QString> _open;
    QString _tagName; // of the tag being written
    int _chars = 0;
    int _breaks = 0;
    int _cells = 0;
    int _images = 0;
    int _pre = 0;
    bool _done = false;
};

} // namespace

HtmlLimiter::Limits HtmlLimiter::box() {
    Limits l;
    l.chars = 10000;
    l.breaks = 1000;
    l.depth = 32;
    l.cells = 100;
    l.span = 10;
    l.images = 50;
    l.length = 256;
    l.source = 200000;
    return l;
}

QString HtmlLimiter::limit(const QString& html, const Limits& limits) {
    return Limiter(html, limits).run();
}
