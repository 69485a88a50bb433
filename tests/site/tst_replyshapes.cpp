// The replies the client's tests read (tests/fixtures, recorded from a fresh demo site by
// tools/record_fixtures) against what the site answers now: every recorded request is sent
// again and the reply must keep the recorded shape, the same fields with the same JSON
// types, at every depth. The client's suites check the other side of the same files.

#include "SiteTestKit.h"

#include "SiteServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace SiteTestKit;

namespace {

QString typeName(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("list");
    case QJsonValue::Object:
        return QStringLiteral("record");
    default:
        return QStringLiteral("nothing");
    }
}

// The shape of a value: records keep their fields with the shapes of their values; a list
// becomes one entry that merges the shapes of all its entries (so order and length do not
// count, a field that only some entries have does); anything else its type's name.
QJsonValue shapeOf(const QJsonValue& v);

QJsonValue merged(const QJsonValue& a, const QJsonValue& b) {
    if (a.isUndefined())
        return b;
    if (a.isObject() && b.isObject()) {
        QJsonObject out = a.toObject();
        const QJsonObject other = b.toObject();
        for (auto it = other.begin(); it != other.end(); ++it)
            out.insert(it.key(), merged(out.value(it.key()), it.value()));
        return out;
    }
    if (a.isArray() && b.isArray()) {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        if (x.isEmpty())
            return y;
        if (y.isEmpty())
            return x;
        return QJsonArray{merged(x.first(), y.first())};
    }
    if (a == b)
        return a;
    // Entries of one list that differ in kind: the shape names every kind they have.
    auto kinds = [](const QJsonValue& s) {
        if (s.isObject())
            return QStringList{QStringLiteral("record")};
        if (s.isArray())
            return QStringList{QStringLiteral("list")};
        return s.toString().split(QLatin1Char('|'));
    };
    QStringList all = kinds(a) + kinds(b);
    all.removeDuplicates();
    all.sort();
    return all.join(QLatin1Char('|'));
}

QJsonValue shapeOf(const QJsonValue& v) {
    if (v.isObject()) {
        QJsonObject out;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(it.key(), shapeOf(it.value()));
        return out;
    }
    if (v.isArray()) {
        QJsonValue entry = QJsonValue::Undefined;
        for (const QJsonValue& e : v.toArray())
            entry = merged(entry, shapeOf(e));
        return entry.isUndefined() ? QJsonArray() : QJsonArray{entry};
    }
    return typeName(v);
}

// Where two shapes part, one line each: "questions[].aid: recorded number, now missing".
void compareShapes(const QString& path, const QJsonValue& recorded, const QJsonValue& now,
                   QStringList* out) {
    auto describe = [](const QJsonValue& s) {
        if (s.isUndefined())
            return QStringLiteral("missing");
        if (s.isObject())
            return QStringLiteral("record");
        if (s.isArray())
            return s.toArray().isEmpty() ? QStringLiteral("empty list") : QStringLiteral("list");
        return s.toString();
    };
    if (recorded.isObject() && now.isObject()) {
        const QJsonObject r = recorded.toObject();
        const QJsonObject n = now.toObject();
        QStringList keys = r.keys() + n.keys();
        keys.removeDuplicates();
        keys.sort();
        for (const QString& key : keys)
            compareShapes(path.isEmpty() ? key : path + QLatin1Char('.') + key, r.value(key),
                          n.value(key), out);
        return;
    }
    if (recorded.isArray() && now.isArray() && !recorded.toArray().isEmpty() &&
        !now.toArray().isEmpty()) {
        compareShapes(path + QStringLiteral("[]"), recorded.toArray().first(),
                      now.toArray().first(), out);
        return;
    }
    if (recorded != now)
        *out << QStringLiteral("%1: recorded %2, now %3")
                    .arg(path.isEmpty() ? QStringLiteral("reply") : path, describe(recorded),
                         describe(now));
}

QJsonObject readFixture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

Params paramsOf(const QJsonObject& request) {
    Params params;
    for (auto it = request.begin(); it != request.end(); ++it)
        params.append({it.key(), it.value().toString()});
    return params;
}

} // namespace

class TestReplyShapes : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    std::unique_ptr<SiteServer> _server;

private slots:
    void initTestCase() {
        QVERIFY(_dir.isValid());
        _server = std::make_unique<SiteServer>(_dir.path(), siteOptions(_dir.path()));
        QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
        // As when recording: the devices introduce themselves with `first` before anything else.
        for (const char* name : {"first_linked", "first_new_device"}) {
            const QJsonObject fixture = readFixture(
                QDir(VOPRAMO_FIXTURES_DIR).filePath(QLatin1String(name) + QStringLiteral(".json")));
            callService(_server->baseUrl(), paramsOf(fixture.value("request").toObject()));
        }
    }

    void replyKeepsItsShape_data() {
        QTest::addColumn<QString>("path");
        const QStringList files =
            QDir(VOPRAMO_FIXTURES_DIR).entryList({QStringLiteral("*.json")}, QDir::Files);
        QVERIFY2(files.size() >= 6, "the fixtures are missing");
        for (const QString& file : files)
            QTest::newRow(qPrintable(file)) << QDir(VOPRAMO_FIXTURES_DIR).filePath(file);
    }
    void replyKeepsItsShape() {
        QFETCH(QString, path);
        const QJsonObject fixture = readFixture(path);
        const QJsonObject request = fixture.value("request").toObject();
        const QJsonObject recorded = fixture.value("reply").toObject();
        QVERIFY2(!request.isEmpty() && !recorded.isEmpty(), "not a recorded request and reply");
        const QJsonObject now = callService(_server->baseUrl(), paramsOf(request));
        QStringList differences;
        compareShapes(QString(), shapeOf(recorded), shapeOf(now), &differences);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    // The check itself: a field that went missing, one that changed its type, a new one.
    void differencesAreFound() {
        const QJsonObject recorded{
            {"method", "get_q"},
            {"questions", QJsonArray{QJsonObject{{"id", 1}, {"aid", 2}}, QJsonObject{{"id", 3}}}}};
        const QJsonObject now{{"method", "get_q"},
                              {"questions", QJsonArray{QJsonObject{{"id", "3"}}}},
                              {"extra", true}};
        QStringList differences;
        compareShapes(QString(), shapeOf(recorded), shapeOf(now), &differences);
        QCOMPARE(differences, (QStringList{"extra: recorded missing, now bool",
                                           "questions[].aid: recorded number, now missing",
                                           "questions[].id: recorded number, now text"}));
        differences.clear();
        compareShapes(QString(), shapeOf(recorded), shapeOf(recorded), &differences);
        QVERIFY(differences.isEmpty());
    }
};

QTEST_MAIN(TestReplyShapes)
#include "tst_replyshapes.moc"
