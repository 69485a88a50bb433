// Hostile replies, measured: what one absurd title, name, date, dictionary word, feed page,
// picture or reply body costs the client, in time on the interface thread and in memory.
//
// Every case runs in a child process of its own (so its memory peak is its own), under an
// address-space limit of ADDRESS_LIMIT_GB and a time limit of TIME_LIMIT_S: a case that
// exceeds either is reported as such instead of taking the machine with it.
//
// Row cases build the feed's rows straight from a record, as the feed does for each record of
// a reply (row made, put on screen, both copies rendered) on a 1080 x 1920 phone. Client cases
// run the real client against a scripted service on loopback at that size: the figure is from
// the service answering to the page laid out (or the pictures shown), and "stall" is the
// longest the interface thread went without turning its event loop meanwhile.
//
// Memory: "peak" is the highest resident size during the case less the resident size before
// it, "kept" what is still resident after it.
//
// Usage: bench_hostile [case...]        every case (or the ones named), a child each
//        bench_hostile --list           the cases
//        bench_hostile --case NAME      one case in this process
#include "EventLoop.h"
#include "FakeService.h"
#include "Fixtures.h"
#include "SignedInClient.h"
#include "TestPictures.h"
#include "api/Api.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "feed/MainPage.h"
#include "feed/QuestionItem.h"
#include "feed/QuestionItemWA.h"
#include "shell/Header.h"
#include "shell/Main.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"
#include "ui/ImgLoader.h"
#include "ui/RasterDecoder.h"
#include "ui/SimpleText.h"
#include "ui/SmileRegistry.h"
#include "ui/Stage.h"
#include "ui/TextBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int ADDRESS_LIMIT_GB = 6;
constexpr int TIME_LIMIT_S = 100;
constexpr qsizetype MB10 = 10 * 1024 * 1024;

// VmRSS or VmHWM of this process, in MB.
double statusMb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toDouble() /
                   1024.0;
    }
    return 0;
}

// The memory watch of one case: the peak is reset at the start.
struct MemoryWatch {
    double base = 0;
    void start() {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        base = statusMb("VmRSS:");
    }
    double peak() const { return statusMb("VmHWM:") - base; }
    double kept() const { return statusMb("VmRSS:") - base; }
};

// The longest gap between two turns of the event loop while it runs.
class StallWatch {
public:
    StallWatch() {
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            _longest = std::max(_longest, _since.nsecsElapsed() / 1e6);
            _since.restart();
        });
    }
    void start() {
        _longest = 0;
        _since.start();
        _timer.start();
    }
    double stop() {
        _timer.stop();
        return std::max(_longest, _since.nsecsElapsed() / 1e6);
    }

private:
    QTimer _timer;
    QElapsedTimer _since;
    double _longest = 0;
};

struct Outcome {
    double ms = 0;
    double stall = -1; // client cases only
    double peak = 0;
    double kept = 0;
    QString note;
};

void phone() {
    DeviceInfo::scaleFactor = 1.5;
    DeviceInfo::screenWidth = 1080;
    DeviceInfo::screenHeight = 1920;
    DeviceInfo::aspectRatio = Const::PORTRAIT;
}

QJsonObject recordedQuestion(int id) {
    const QJsonArray questions =
        Fixtures::reply(QStringLiteral("get_q_new")).value("questions").toArray();
    QJsonObject r = questions.at(id % questions.size()).toObject();
    r.insert(QStringLiteral("id"), id);
    r.insert(QStringLiteral("ava"), QString());
    r.insert(QStringLiteral("answer"), QStringLiteral("An answer of a few words"));
    return r;
}

QString filled(const QString& unit, qsizetype size) {
    return unit.repeated(std::max<qsizetype>(1, size / unit.size()));
}

// Rows as the feed makes them: each put on screen, where it makes both copies.
Outcome rows(const QList<QJsonObject>& records, bool withAnswer) {
    Fonts::install();
    phone();
    QGraphicsScene scene;
    auto* stage = new Stage;
    scene.addItem(stage);
    AppInfo::setStage(stage);
    MemoryWatch memory;
    memory.start();
    QElapsedTimer t;
    t.start();
    double highest = 0;
    for (const QJsonObject& r : records) {
        FeedRow* row = withAnswer ? static_cast<FeedRow*>(new QuestionItemWA(r))
                                  : static_cast<FeedRow*>(new QuestionItem(r));
        row->setParentItem(stage);
        highest = std::max(highest, row->bitmap(Const::PORTRAIT).deviceIndependentSize().height());
    }
    Outcome o;
    o.ms = t.nsecsElapsed() / 1e6;
    o.peak = memory.peak();
    o.kept = memory.kept();
    o.note = QStringLiteral("copy %1 points high").arg(highest);
    AppInfo::setStage(nullptr);
    return o;
}

Outcome titleRow(const QString& title) {
    QJsonObject r = recordedQuestion(1);
    r.insert(QStringLiteral("title"), title);
    return rows({r}, false);
}

Outcome fieldRow(const QString& field, const QString& value) {
    QJsonObject r = recordedQuestion(1);
    r.insert(field, value);
    return rows({r}, false);
}

// A text of the service in a text box as wide as a question's text on the phone, laid out.
Outcome textBox(const QString& html) {
    Fonts::install();
    QGraphicsScene scene;
    auto* box = new TextBox;
    scene.addItem(box);
    box->setFormat(QStringLiteral("Myriad Pro"), 35, Qt::black);
    box->setWrapWidth(650);
    MemoryWatch memory;
    memory.start();
    QElapsedTimer t;
    t.start();
    box->setHtml(html);
    const QRectF laid = box->boundingRect();
    Outcome o;
    o.ms = t.nsecsElapsed() / 1e6;
    o.peak = memory.peak();
    o.kept = memory.kept();
    o.note = QStringLiteral("laid out %1 x %2").arg(laid.width()).arg(laid.height());
    return o;
}

QByteArray reply(const QString& method, QJsonObject fields) {
    fields.insert(QStringLiteral("method"), method);
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

// The real client: its feed's first get_q is answered with `body`; `pictures` answers every
// other address. Measured until `done` holds after the answer.
Outcome feedReply(const QByteArray& body, const std::function<QByteArray(const QString&)>& pictures,
                  const std::function<bool(MainPage*)>& done, const QJsonObject& first = {}) {
    Fonts::install();
    MemoryWatch memory;
    StallWatch stalls;
    QElapsedTimer t;
    bool answered = false;
    // Made after what its script uses, so it goes first.
    SignedInClient client;
    client.setScript([&](const FakeService::Request& r) {
        if (r.method() == QLatin1String("get_q") && !answered) {
            answered = true;
            memory.start();
            stalls.start();
            t.start();
            return FakeService::json(body);
        }
        if (r.method().isEmpty() && pictures)
            return FakeService::Reaction(FakeService::Action::Respond, pictures(r.path),
                                         "image/png");
        return FakeService::json(FakeService::echo(r));
    });
    Outcome o;
    if (!client.start(QSize(1080, 1920), first.isEmpty() ? SignedInClient::linkedFirst() : first)) {
        o.note = QStringLiteral("client did not start");
        return o;
    }
    auto* feed = qobject_cast<MainPage*>(client.main()->pages()->currentPage());
    if (!feed) {
        o.note = QStringLiteral("no feed");
        return o;
    }
    const bool ok = waitFor([&] { return answered && done(feed); }, TIME_LIMIT_S * 1000);
    o.ms = answered ? t.nsecsElapsed() / 1e6 : 0;
    o.stall = stalls.stop();
    o.peak = memory.peak();
    o.kept = memory.kept();
    if (!ok)
        o.note = QStringLiteral("did not finish");
    else
        o.note = QStringLiteral("%1 entries").arg(feed->entries().size());
    return o;
}

bool laidOutWithEntries(MainPage* feed) {
    return !feed->entries().isEmpty() && !feed->isLoading();
}

QByteArray page(int count) {
    QJsonArray questions;
    for (int i = 0; i < count; ++i)
        questions.append(recordedQuestion(1000 + i));
    return reply(QStringLiteral("get_q"), {{QStringLiteral("questions"), questions}});
}

bool picturesDone(MainPage* feed, int expected) {
    if (feed->entries().size() < expected)
        return false;
    for (BasicUIElement* entry : feed->entries()) {
        const auto loaders = entry->findChildren<ImgLoader*>();
        if (loaders.isEmpty())
            return false;
        for (const ImgLoader* l : loaders) {
            if (l->isLoading())
                return false;
        }
    }
    return true;
}

// A plain one-colour picture compresses to almost nothing: 4000 x 4000 is about 62 KB.
const QByteArray& bigPng() {
    static const QByteArray bytes = pngBytes(4000, 4000, QColor(0x1893BF));
    return bytes;
}

Outcome avatars(int count) {
    QJsonArray questions;
    for (int i = 0; i < count; ++i) {
        QJsonObject r = recordedQuestion(2000 + i);
        r.insert(QStringLiteral("ava"), QStringLiteral("ava/%1.png").arg(i));
        questions.append(r);
    }
    Outcome o = feedReply(
        reply(QStringLiteral("get_q"), {{QStringLiteral("questions"), questions}}),
        [](const QString&) { return bigPng(); },
        [count](MainPage* feed) { return picturesDone(feed, count); });
    o.note = QStringLiteral("%1 avatars of %2 KB").arg(count).arg(bigPng().size() / 1024);
    return o;
}

// The start-up reply lists `count` smiles, each a picture of its own; measured from the
// start-up reply handled to every picture in the registry.
Outcome smiles(int count, const QByteArray& picture) {
    Fonts::install();
    QJsonObject first = SignedInClient::linkedFirst();
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("symbol"), QStringLiteral(":s%1:").arg(i)},
                                {QStringLiteral("path"), QStringLiteral("smile/%1.png").arg(i)}});
    first.insert(QStringLiteral("smile"), list);
    MemoryWatch memory;
    StallWatch stalls;
    SignedInClient client;
    client.setScript([&picture](const FakeService::Request& r) {
        if (r.method().isEmpty())
            return FakeService::Reaction(FakeService::Action::Respond, picture, "image/png");
        return FakeService::json(FakeService::echo(r));
    });
    Outcome o;
    if (!client.open(QSize(1080, 1920), first)) {
        o.note = QStringLiteral("client did not start");
        return o;
    }
    QObject::connect(client.main(), &Main::firstHandled, [&] {
        memory.start();
        stalls.start();
    });
    QElapsedTimer t;
    t.start();
    if (!client.waitFirstHandled()) {
        o.note = QStringLiteral("no start-up");
        return o;
    }
    t.restart();
    // Done when the pictures are in the registry, or the shell's batch has stopped (a picture
    // it refused ends it, as one that does not decode).
    const ImgLoader* batch = client.main()->findChild<ImgLoader*>();
    const bool ok =
        waitFor([batch] { return SmileRegistry::arrived() || !batch || !batch->isLoading(); },
                TIME_LIMIT_S * 1000);
    o.ms = t.nsecsElapsed() / 1e6;
    o.stall = stalls.stop();
    o.peak = memory.peak();
    o.kept = memory.kept();
    o.note = !ok ? QStringLiteral("did not finish")
                 : QStringLiteral("%1 smiles of %2 KB, %3")
                       .arg(count)
                       .arg(picture.size() / 1024.0, 0, 'f', 1)
                       .arg(SmileRegistry::arrived() ? QStringLiteral("shown")
                                                     : QStringLiteral("refused"));
    return o;
}

// Dictionary words of the start-up reply as long as the reply cap allows, three of them: the
// feed's title in the header and its two pull hints. Measured from the reply's answer to the
// feed on screen.
Outcome words() {
    Fonts::install();
    QJsonObject first = SignedInClient::linkedFirst();
    QJsonObject trans = first.value(QStringLiteral("trans")).toObject();
    const QString word = QString(Api::MAX_REPLY_BYTES / 3 - 64 * 1024, QLatin1Char('w'));
    for (const int id : {28, 391, 392})
        trans.insert(QString::number(id), QJsonObject{{QStringLiteral("ru"), word}});
    first.insert(QStringLiteral("trans"), trans);
    MemoryWatch memory;
    StallWatch stalls;
    QElapsedTimer t;
    bool answered = false;
    const QByteArray body = QJsonDocument(first).toJson(QJsonDocument::Compact);
    SignedInClient client;
    client.setScript([&](const FakeService::Request& r) {
        if (r.method() == QLatin1String("first")) {
            answered = true;
            memory.start();
            stalls.start();
            t.start();
            return FakeService::json(body);
        }
        return FakeService::json(FakeService::echo(r));
    });
    Outcome o;
    if (!client.open(QSize(1080, 1920), QByteArray()) || !client.waitFirstHandled()) {
        o.note = QStringLiteral("no start-up");
        return o;
    }
    // The feed asks for its first page; the bare answer shows its "no questions" notice.
    auto* feed = qobject_cast<MainPage*>(client.main()->pages()->currentPage());
    const bool ok =
        feed && waitFor([feed] { return feed->emptyNotice() != nullptr; }, TIME_LIMIT_S * 1000);
    o.ms = answered ? t.nsecsElapsed() / 1e6 : 0;
    o.stall = stalls.stop();
    o.peak = memory.peak();
    o.kept = memory.kept();
    o.note = QStringLiteral("%1 MB words%2")
                 .arg(3.0 * word.size() / 1048576, 0, 'f', 1)
                 .arg(ok ? QString() : QStringLiteral(", did not finish"));
    return o;
}

// A get_q reply of ten recorded rows padded to just under the reply cap with `padding`
// (an array, repeated).
Outcome paddedReply(const QByteArray& open, const QByteArray& unit, const QByteArray& close) {
    QByteArray body = page(10);
    body.chop(1); // the closing brace
    body += ",\"x\":" + open;
    const qsizetype room = Api::MAX_REPLY_BYTES - body.size() - close.size() - 16;
    if (!unit.isEmpty())
        body += unit.repeated(room / unit.size());
    body += close + "}";
    Outcome o = feedReply(body, {}, laidOutWithEntries);
    o.note += QStringLiteral(", %1 MB body").arg(body.size() / 1048576.0, 0, 'f', 1);
    return o;
}

// A 40-byte GIF whose logical screen is 30000 by 1000 pixels around a single pixel, decoded as
// an avatar would be.
Outcome gifCanvas() {
    QByteArray gif = "GIF89a";
    gif += QByteArray::fromHex("3075e803800000ffffff000000"
                               "21f9040100000000"
                               "2c000000000100010000"
                               "0202440100"
                               "3b");
    MemoryWatch memory;
    memory.start();
    QElapsedTimer t;
    t.start();
    const QImage image = RasterDecoder::decode(gif, [](const QSize&) { return 1.0; });
    Outcome o;
    o.ms = t.nsecsElapsed() / 1e6;
    o.peak = memory.peak();
    o.kept = memory.kept();
    o.note = image.isNull()
                 ? QStringLiteral("refused")
                 : QStringLiteral("decoded %1 x %2").arg(image.width()).arg(image.height());
    return o;
}

struct Case {
    const char* name;
    const char* what;
    std::function<Outcome()> run;
};

const QList<Case>& cases() {
    static const QList<Case> all = {
        {"row_normal", "one recorded question row",
         [] { return rows({recordedQuestion(1)}, false); }},
        {"title_spans", "2.2 KB title: table cells with colspan/rowspan 100000",
         [] {
             QString t = QStringLiteral("<table><tr>");
             t += QStringLiteral("<td colspan=\"100000\" rowspan=\"100000\">x</td>").repeated(50);
             return titleRow(t + QStringLiteral("</tr></table>"));
         }},
        {"title_nested", "title of <b><i><u> nested 30,000 deep (270 KB)",
         [] {
             return titleRow(QStringLiteral("<b><i><u>").repeated(30000) + QStringLiteral("deep"));
         }},
        {"title_breaks", "10 MB title of line<br>",
         [] { return titleRow(filled("line<br>", MB10)); }},
        {"title_cells", "1 MB title of table rows",
         [] {
             return titleRow(QStringLiteral("<table>") +
                             filled(QStringLiteral("<tr><td>a</td><td>b</td></tr>"), 1024 * 1024) +
                             QStringLiteral("</table>"));
         }},
        {"title_images", "1 MB title of <img> tags",
         [] {
             return titleRow(
                 filled(QStringLiteral("<img src=\"a.png\" width=\"900\">"), 1024 * 1024));
         }},
        {"titles_10mb", "four rows, each a 10 MB title of words",
         [] {
             QList<QJsonObject> list;
             for (int i = 0; i < 4; ++i) {
                 QJsonObject r = recordedQuestion(i);
                 r.insert(QStringLiteral("title"), filled(QStringLiteral("lorem ipsum "), MB10));
                 list << r;
             }
             return rows(list, false);
         }},
        {"answer_10mb", "answer row with a 10 MB answer of one word",
         [] {
             QJsonObject r = recordedQuestion(1);
             r.insert(QStringLiteral("opros"), 0);
             r.insert(QStringLiteral("answer"), QString(MB10, QLatin1Char('a')));
             return rows({r}, true);
         }},
        {"name_10mb", "row with a 10 MB name", [] { return fieldRow("name", QString(MB10, 'n')); }},
        {"date_10mb", "row with a 10 MB date", [] { return fieldRow("dt", QString(MB10, '1')); }},
        {"words_start", "start-up reply with three 2.6 MB words: the feed's title and hints",
         [] { return words(); }},
        {"text_words", "text box: 1 MB of words",
         [] { return textBox(filled("lorem ipsum ", 1 << 20)); }},
        {"text_word", "text box: one word of 1 MB", [] { return textBox(QString(1 << 20, 'x')); }},
        {"text_breaks", "text box: 1 MB of a<br>",
         [] { return textBox(filled("a<br>", 1 << 20)); }},
        {"text_style", "text box: 1,000 letters in a 2000 px font",
         [] {
             return textBox(QStringLiteral("<span style=\"font-size:2000px\">") +
                            filled("ab ", 1000) + QStringLiteral("</span>"));
         }},
        {"page_normal", "get_q of 10 recorded rows",
         [] { return feedReply(page(10), {}, laidOutWithEntries); }},
        {"page_1000", "get_q of 1,000 rows",
         [] { return feedReply(page(1000), {}, laidOutWithEntries); }},
        {"page_10000", "get_q of 10,000 rows",
         [] { return feedReply(page(10000), {}, laidOutWithEntries); }},
        {"json_wide", "get_q padded to 8 MB with an array of zeros",
         [] { return paddedReply("[", "0,", "0]"); }},
        {"json_deep", "get_q with an array nested 1,000 deep",
         [] { return paddedReply(QByteArray(1000, '['), "", QByteArray(1000, ']')); }},
        {"gif_canvas", "a 40-byte GIF on a canvas of 30000 x 1000", [] { return gifCanvas(); }},
        {"avatars_4000", "13 rows whose avatars are 4000 x 4000 PNGs", [] { return avatars(13); }},
        {"smiles_48", "100 smiles, each a 48 x 48 PNG (as the site's)",
         [] { return smiles(100, pngBytes(48, 48, QColor(0xF5A623))); }},
        {"smiles_4000", "100 smiles, each a 4000 x 4000 PNG", [] { return smiles(100, bigPng()); }},
    };
    return all;
}

int runCase(const QString& name) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(ADDRESS_LIMIT_GB) << 30;
    setrlimit(RLIMIT_AS, &limit);
    for (const Case& c : cases()) {
        if (name != QLatin1String(c.name))
            continue;
        const Outcome o = c.run();
        std::printf("RESULT %.1f %.1f %.1f %.1f %s\n", o.ms, o.stall, o.peak, o.kept,
                    qPrintable(o.note));
        std::fflush(stdout);
        return 0;
    }
    std::fprintf(stderr, "no case %s\n", qPrintable(name));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--case"))
        return runCase(args.value(1));
    if (args.value(0) == QLatin1String("--list")) {
        for (const Case& c : cases())
            std::printf("%-14s %s\n", c.name, c.what);
        return 0;
    }
    std::printf("each case in a process of its own, at most %d GB of address space and %d s\n",
                ADDRESS_LIMIT_GB, TIME_LIMIT_S);
    std::printf("%-14s %10s %10s %9s %9s  %s\n", "case", "ms", "stall ms", "peak MB", "kept MB",
                "what");
    for (const Case& c : cases()) {
        if (!args.isEmpty() && !args.contains(QLatin1String(c.name)))
            continue;
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(app.applicationFilePath(), {QStringLiteral("--case"), QLatin1String(c.name)});
        QElapsedTimer t;
        t.start();
        const bool finished = child.waitForStarted() && child.waitForFinished(TIME_LIMIT_S * 1000);
        QString line;
        for (const QByteArray& l : child.readAllStandardOutput().split('\n')) {
            if (l.startsWith("RESULT "))
                line = QString::fromUtf8(l.mid(7));
        }
        if (!finished) {
            child.kill();
            child.waitForFinished();
            std::printf("%-14s %10s %10s %9s %9s  %s (stopped after %d s)\n", c.name, "-", "-", "-",
                        "-", c.what, TIME_LIMIT_S);
        } else if (line.isEmpty()) {
            const QByteArray err = child.readAllStandardError().trimmed();
            const QByteArray last = err.split('\n').last();
            std::printf("%-14s %10s %10s %9s %9s  %s (ended after %.1f s, no result: %s)\n", c.name,
                        "-", "-", "-", "-", c.what, t.elapsed() / 1000.0,
                        last.left(100).constData());
        } else {
            const QStringList f = line.split(QLatin1Char(' '));
            const QString stall = f.value(1).toDouble() < 0 ? QStringLiteral("-") : f.value(1);
            std::printf("%-14s %10s %10s %9s %9s  %s (%s)\n", c.name, qPrintable(f.value(0)),
                        qPrintable(stall), qPrintable(f.value(2)), qPrintable(f.value(3)), c.what,
                        qPrintable(f.mid(4).join(QLatin1Char(' '))));
        }
        std::fflush(stdout);
    }
    return 0;
}
