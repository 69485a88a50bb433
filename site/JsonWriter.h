#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QVarLengthArray>

// Writes compact JSON text straight into a byte array, for the replies the site sends most
// (the feeds): building them as QJsonObjects and then writing those out took about half of
// such a request's time. Keys are the caller's own literals, written as given; the caller
// writes them in the order QJsonDocument would (sorted), so that both kinds of reply read the
// same. Texts are escaped as JSON requires and written as UTF-8.
class JsonWriter {
public:
    explicit JsonWriter(QByteArray& out) : _out(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The key of the next value in an object.
    void key(QLatin1StringView name);
    void value(qint64 number);
    void value(const QString& text);
    // Text that is JSON already (an array or object written before), put in as it stands.
    void raw(const QByteArray& json);

    template <typename T> void field(QLatin1StringView name, const T& v) {
        key(name);
        value(v);
    }
    void field(QLatin1StringView name, int number) { field(name, qint64(number)); }

    static void appendString(QByteArray& out, const QString& text);

private:
    void open(char bracket);
    void close(char bracket);
    // A comma before every element but the first of its array or object; none after a key.
    void separate();

    QByteArray& _out;
    QVarLengthArray<bool, 8> _empty;
    bool _afterKey = false;
};
