// Feed rows: reading question records, the answer cut, the layout rules of both rows, their
// copies per orientation, the avatar's arrival and records that are broken in every way.
#include "FakeService.h"
#include "Fixtures.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/Json.h"
#include "feed/QuestionItem.h"
#include "feed/QuestionItemWA.h"
#include "feed/QuestionRow.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/ItemRenderer.h"
#include "ui/Layer.h"
#include "ui/PictureCache.h"
#include "ui/SmileRegistry.h"
#include "ui/Stage.h"
#include "ui/TextBox.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <memory>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

QJsonObject record(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A question record as the site sends it (the first of a recorded feed) with the test's
// title, its author without a picture.
QJsonObject question(const QString& title) {
    QJsonObject r = Fixtures::reply("get_q_new").value("questions")[0].toObject();
    r.insert("title", title);
    r.insert("ava", "");
    return r;
}

QString words(int count, const QString& glue = QStringLiteral(" ")) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("w%1").arg(i);
    return out.join(glue);
}

QByteArray png(const QColor& color) {
    return pngBytes(100, 100, color);
}

// The part's top in the drawing's coordinates, in design points.
double topOf(const QGraphicsItem* part) {
    return part->mapRectToParent(ItemRenderer::visibleBounds(part)).top();
}

double bottomOf(const QGraphicsItem* part) {
    return part->mapRectToParent(ItemRenderer::visibleBounds(part)).bottom();
}

// Which footer fields a layout shows whole: all of them; all but the name (the first to give
// way: cut with "…" or left out); or only the date.
enum FooterWhole { AllWhole, CountsAndDateWhole, DateWhole };

QRgb copyPixel(const FeedRow* row, const QString& orientation, QPointF designPoint) {
    const QImage image = row->bitmap(orientation).toImage();
    const QPointF p = designPoint * DeviceInfo::scaleFactor * image.devicePixelRatio();
    return image.pixel(p.toPoint()) & 0xFFFFFF;
}

} // namespace

class TestFeedRows : public QObject {
    Q_OBJECT

    std::unique_ptr<QGraphicsScene> _scene;
    Stage* _stage = nullptr;

    // Puts the row on screen: it starts (init) and makes both copies.
    template <class Row> Row* show(const QJsonObject& r) {
        auto* row = new Row(r);
        row->setParentItem(_stage);
        return row;
    }

    void portrait(double scale = 1) {
        DeviceInfo::scaleFactor = scale;
        DeviceInfo::screenWidth = 720 * scale;
        DeviceInfo::screenHeight = 1280 * scale;
        DeviceInfo::aspectRatio = Const::PORTRAIT;
    }
    void turn() {
        std::swap(DeviceInfo::screenWidth, DeviceInfo::screenHeight);
        DeviceInfo::aspectRatio = DeviceInfo::isPortrait() ? Const::LANDSCAPE : Const::PORTRAIT;
    }

private slots:
    void initTestCase() { Fonts::install(); }
    void init() {
        resetClientState();
        // The same address serves other bytes from one test to the next.
        PictureCache::instance()->clear();
        portrait();
        _scene = std::make_unique<QGraphicsScene>();
        _stage = new Stage;
        _scene->addItem(_stage);
        AppInfo::setStage(_stage);
    }
    void cleanup() {
        _scene.reset();
        AppInfo::setStage(nullptr);
    }

    void answerCut_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("25 words whole") << words(25) << words(25);
        QTest::newRow("26 words, dots after the 26th") << words(26) << words(26) + "...";
        QTest::newRow("100 words show 26") << words(100) << words(26) + "...";
        // 13 words with double spaces are 25 pieces; 14 are 27, the 26th of them empty.
        QTest::newRow("empty pieces count, 25") << words(13, "  ") << words(13, "  ");
        QTest::newRow("empty pieces count, 27") << words(14, "  ") << words(13, "  ") + " ...";
        QTest::newRow("trimmed") << " a b "
                                 << "a b";
        QTest::newRow("empty") << ""
                               << "";
    }
    void answerCut() {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QJsonObject r = question("Q");
        r["answer"] = answer;
        QuestionItemWA* row = show<QuestionItemWA>(r);
        QCOMPARE(row->answerText(), shown);
        // HTML shows a run of spaces as one.
        QCOMPARE(row->answerBox()->toPlainText(), shown.simplified());
    }

    void poll_data() {
        QTest::addColumn<QJsonValue>("opros");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("isPoll");
        QTest::newRow("poll") << QJsonValue(1) << "my choice" << true;
        QTest::newRow("poll as text, empty answer") << QJsonValue("1") << "" << true;
        QTest::newRow("not a poll") << QJsonValue(0) << "my choice" << false;
    }
    void poll() {
        QFETCH(QJsonValue, opros);
        QFETCH(QString, answer);
        QFETCH(bool, isPoll);
        AppInfo::newWord(413, QJsonObject{{"ru", "Опрос"}});
        QJsonObject r = question("Q");
        r["opros"] = opros;
        r["answer"] = answer;
        QuestionItemWA row(r);
        QCOMPARE(row.answerText(), isPoll ? QStringLiteral("Опрос") : answer);
    }

    void ids_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("aid");
        QTest::addColumn<QString>("sqlDate");
        QTest::newRow("numbers") << QByteArray(R"({"id":5,"user":6,"aid":7,"sql_dt":"d"})") << 5
                                 << 6 << 7 << "d";
        QTest::newRow("digit texts")
            << QByteArray(R"({"id":"15","user":"16","aid":"17"})") << 15 << 16 << 17 << "";
        QTest::newRow("no aid") << QByteArray(R"({"id":5,"user":6})") << 5 << 6 << 0 << "";
        QTest::newRow("junk") << QByteArray(R"({"id":"x5","user":[],"aid":null,"sql_dt":{}})") << 0
                              << 0 << 0 << "";
        QTest::newRow("beyond an int")
            << QByteArray(R"({"id":"99999999999","user":-99999999999})") << 0 << 0 << 0 << "";
    }
    void ids() {
        QFETCH(QByteArray, json);
        QFETCH(int, id);
        QFETCH(int, user);
        QFETCH(int, aid);
        QFETCH(QString, sqlDate);
        const QJsonObject r = record(json);
        const std::unique_ptr<FeedRow> rows[] = {std::make_unique<QuestionItem>(r),
                                                 std::make_unique<QuestionItemWA>(r)};
        for (const auto& row : rows) {
            QCOMPARE(row->id(), id);
            QCOMPARE(row->user_id(), user);
            QCOMPARE(row->answer_id(), aid);
            QCOMPARE(row->sql_date(), sqlDate);
        }
    }

    // The footer sits no higher than 115 and SAFE_ZONE below the title; bg holds it with
    // SAFE_ZONE to spare, the date ends SAFE_ZONE inside bg, and the copy is bg scaled.
    void questionLayout_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("scale");
        QTest::newRow("one line") << "Short?" << 1.0;
        QTest::newRow("one line, scale 1.5") << "Short?" << 1.5;
        QTest::newRow("long title") << words(60) << 1.0;
    }
    void questionLayout() {
        QFETCH(QString, title);
        QFETCH(double, scale);
        portrait(scale);
        QuestionItem* row = show<QuestionItem>(question(title));
        ArtPart* d = row->drawing();
        for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE}) {
            row->sizeOfContent(o);
            ArtPart* footer = d->part("footer");
            const double titleBottom = bottomOf(row->titleBox());
            QCOMPARE(row->titleBox()->pos(), QPointF(130, SAFE));
            QCOMPARE(topOf(footer), qMax(115.0, titleBottom + SAFE));
            if (title.size() > 10)
                QVERIFY(topOf(footer) > 115);
            ArtPart* bg = d->part("bg");
            QCOMPARE(bottomOf(bg), bottomOf(footer) + SAFE);
            TextBox* dt = d->text("footer/txt_dt");
            QCOMPARE(footer->mapToParent(dt->mapRectToParent(dt->boundingRect()).topRight()).x(),
                     bg->width() - SAFE);
            const double width = o == Const::PORTRAIT ? 720 * scale : 1280 * scale;
            QCOMPARE(row->bitmap(o).deviceIndependentSize().width(), width - 2 * FeedRow::INDENT());
            QCOMPARE(row->bitmap(o).deviceIndependentSize().height(),
                     std::ceil(bottomOf(bg) * scale));
        }
    }

    // The footer's fields, left to right, each by its measured width: long counts push the
    // fields after them along instead of running into them, and nothing passes the date.
    void footerFieldsKeepTheirRoom_data() {
        QTest::addColumn<bool>("answerRow");
        QTest::addColumn<double>("screenWidth");
        QTest::addColumn<qint64>("views");
        QTest::addColumn<qint64>("answers");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("whole");
        for (bool wa : {false, true}) {
            const char* row = wa ? "answer row" : "question row";
            QTest::addRow("%s, small counts", row)
                << wa << 720.0 << qint64(3) << qint64(1) << "Анна Петрова" << int(AllWhole);
            // Beside the site's date and time, the name gives way first.
            QTest::addRow("%s, 1,234,567 views, 123,456 answers", row)
                << wa << 720.0 << qint64(1234567) << qint64(123456) << "Анна Петрова"
                << int(CountsAndDateWhole);
            QTest::addRow("%s, 7 digits each, 540 wide", row)
                << wa << 540.0 << qint64(9999999) << qint64(9999999) << "Анна Петрова"
                << int(DateWhole);
            QTest::addRow("%s, 19 digits each, long name", row)
                << wa << 540.0 << qint64(9223372036854775807) << qint64(9223372036854775807)
                << QString(80, QChar(u'Ж')) << int(DateWhole);
        }
    }
    void footerFieldsKeepTheirRoom() {
        QFETCH(bool, answerRow);
        QFETCH(double, screenWidth);
        QFETCH(qint64, views);
        QFETCH(qint64, answers);
        QFETCH(QString, name);
        QFETCH(int, whole);
        DeviceInfo::screenWidth = screenWidth;
        QJsonObject r = question("Q");
        // Beyond what a JSON number holds exactly, a count comes as a text of digits.
        auto count = [](qint64 n) {
            return n > (qint64(1) << 53) ? QJsonValue(QString::number(n)) : QJsonValue(n);
        };
        r["view"] = count(views);
        r["cnt_answer"] = count(answers);
        r["name"] = name;
        r["surname"] = "";
        FeedRow* row =
            answerRow ? static_cast<FeedRow*>(show<QuestionItemWA>(r)) : show<QuestionItem>(r);
        auto* q = static_cast<QuestionRow*>(row);
        ArtPart* footer = q->drawing()->part("footer");
        for (const QString& o : {Const::LANDSCAPE, Const::PORTRAIT}) {
            row->sizeOfContent(o);
            const double right = q->drawing()->part("bg")->width() - SAFE - footer->x();
            QRectF previous;
            int shown = 0;
            for (const char* path :
                 {"icon_views", "txt_views", "icon_answers", "txt_answers", "txt_name", "txt_dt"}) {
                QGraphicsObject* item = footer->item(path);
                QVERIFY2(item, path);
                if (!item->isVisible())
                    continue;
                ++shown;
                const QRectF box = item->mapRectToParent(ItemRenderer::visibleBounds(item));
                QVERIFY2(previous.isNull() || box.left() >= previous.right(), path);
                QVERIFY2(box.right() <= right + 1e-6, path);
                previous = box;
            }
            // At 1280 (landscape) there is room for all but absurd counts.
            const int expected = o == Const::LANDSCAPE && whole != DateWhole ? AllWhole : whole;
            if (expected != DateWhole) {
                QVERIFY(shown >= 5);
                QCOMPARE(footer->text("txt_views")->toPlainText(), QString::number(views));
                QCOMPARE(footer->text("txt_answers")->toPlainText(), QString::number(answers));
            }
            if (expected == AllWhole)
                QCOMPARE(footer->text("txt_name")->toPlainText(), name);
            QCOMPARE(footer->text("txt_dt")->toPlainText(), r["dt"].toString());
        }
    }

    void answerLayout() {
        QJsonObject r = question(words(30));
        r["answer"] = words(40);
        QuestionItemWA* row = show<QuestionItemWA>(r);
        ArtPart* d = row->drawing();
        for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE}) {
            row->sizeOfContent(o);
            const QRectF ava = d->part("ava")->mapRectToParent(d->part("ava")->contentRect());
            QCOMPARE(ava.topLeft(), QPointF(SAFE, SAFE));
            QCOMPARE(row->questionBox()->pos(), QPointF(ava.right() + SAFE, SAFE));
            ArtPart* line = d->part("line");
            QCOMPARE(topOf(line), qMax(ava.bottom(), bottomOf(row->questionBox())) + SAFE);
            QCOMPARE(line->width(), d->part("bg")->width() - 2 * SAFE);
            QCOMPARE(row->answerBox()->pos(), QPointF(SAFE, bottomOf(line) + SAFE));
            QCOMPARE(topOf(d->part("footer")), bottomOf(row->answerBox()) + 2 * SAFE);
            QCOMPARE(bottomOf(d->part("bg")), bottomOf(d->part("footer")) + SAFE);
        }
    }

    // Each orientation has its own copy; after a turn the height is the new orientation's
    // copy's at once, and rotateBlock shows that copy.
    void copiesPerOrientation_data() {
        QTest::addColumn<bool>("answerRow");
        QTest::newRow("QuestionItem") << false;
        QTest::newRow("QuestionItemWA") << true;
    }
    void copiesPerOrientation() {
        QFETCH(bool, answerRow);
        QJsonObject r = question(words(80));
        r["answer"] = words(26);
        FeedRow* row =
            answerRow ? static_cast<FeedRow*>(show<QuestionItemWA>(r)) : show<QuestionItem>(r);
        QVERIFY(row->hasBitmaps());
        QCOMPARE(row->shownOrientation(), Const::PORTRAIT);
        const double portraitH = row->bitmap(Const::PORTRAIT).deviceIndependentSize().height();
        const double landscapeH = row->bitmap(Const::LANDSCAPE).deviceIndependentSize().height();
        QVERIFY(landscapeH < portraitH); // a wider row wraps into fewer lines
        QCOMPARE(row->height(), portraitH);
        turn();
        QCOMPARE(row->height(), landscapeH);
        row->rotateBlock();
        QCOMPARE(row->shownOrientation(), Const::LANDSCAPE);
        // The rows leave ROTATE to their page.
        _stage->dispatchEvent(AppEvent(AppEvent::ROTATE));
        turn();
        _stage->dispatchEvent(AppEvent(AppEvent::ROTATE));
        QCOMPARE(row->shownOrientation(), Const::LANDSCAPE);
    }

    void avatarArrival_data() { copiesPerOrientation_data(); }
    void avatarArrival() {
        QFETCH(bool, answerRow);
        FakeService site;
        QVERIFY(site.listen());
        site.setScript([](const FakeService::Request& req) {
            if (req.path == "/img/ava.png")
                return FakeService::Reaction{FakeService::Action::Respond, png(Qt::red),
                                             "image/png"};
            return FakeService::Reaction{FakeService::Action::Close, {}, {}};
        });
        AppInfo::SITE_URL = site.baseUrl();
        int rotates = 0;
        _stage->addEventListener(AppEvent::ROTATE, this, [&rotates](const AppEvent& e) {
            ++rotates;
            QVERIFY(e.data().isEmpty());
        });
        QJsonObject r = question("Where?");
        r["ava"] = "img/ava.png";
        r["answer"] = "Here.";
        FeedRow* row =
            answerRow ? static_cast<FeedRow*>(show<QuestionItemWA>(r)) : show<QuestionItem>(r);
        // The frame's centre: in the 130 column, or SAFE_ZONE plus half the frame.
        const QPointF centre = answerRow ? QPointF(60, 60) : QPointF(65, 65);
        for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE})
            QVERIFY(copyPixel(row, o, centre) != 0xFF0000);
        QTRY_COMPARE(copyPixel(row, Const::PORTRAIT, centre), QRgb(0xFF0000));
        QCOMPARE(copyPixel(row, Const::LANDSCAPE, centre), QRgb(0xFF0000));
        // The picture is cut to the round frame: its square's corner stays white.
        QCOMPARE(copyPixel(row, Const::PORTRAIT, centre - QPointF(48, 48)), QRgb(0xFFFFFF));
        QCOMPARE(row->shownOrientation(), Const::PORTRAIT);
        // The answer row's ROTATE follows in the next turn of the event loop.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rotates, answerRow ? 1 : 0);
    }

    // A row of a long list: measured without a drawing, it already has the heights its copies
    // will have; given back and made again, it draws the same pixels, its avatar from the
    // cache without asking the site again.
    void releasedAndMadeAgainDrawsTheSame_data() {
        QTest::addColumn<bool>("answerRow");
        QTest::addColumn<QString>("answer");
        QTest::newRow("QuestionItem") << false << "";
        QTest::newRow("QuestionItemWA") << true << "Here, on the left";
        QTest::newRow("QuestionItemWA with smiles") << true << "Fine :) thanks, and ;) you";
    }
    void releasedAndMadeAgainDrawsTheSame() {
        QFETCH(bool, answerRow);
        QFETCH(QString, answer);
        FakeService site;
        QVERIFY(site.listen());
        site.setScript([](const FakeService::Request&) {
            return FakeService::Reaction{FakeService::Action::Respond, png(Qt::red), "image/png"};
        });
        AppInfo::SITE_URL = site.baseUrl();
        QImage smile(40, 40, QImage::Format_ARGB32);
        smile.fill(Qt::green);
        AppInfo::setAllSmile(QJsonArray{QJsonObject{{"symbol", ":)"}, {"path", "s.png"}},
                                        QJsonObject{{"symbol", ";)"}, {"path", "t.png"}}});
        SmileRegistry::setPictures({QPixmap::fromImage(smile), QPixmap::fromImage(smile)});
        QJsonObject r = question(words(20));
        r["ava"] = "img/ava.png";
        r["answer"] = answer;
        std::unique_ptr<FeedRow> row(answerRow ? static_cast<FeedRow*>(new QuestionItemWA(r))
                                               : new QuestionItem(r));
        auto* q = static_cast<QuestionRow*>(row.get());
        row->setKept(true);
        row->rotateBlock();
        QVERIFY(!q->drawing());
        QVERIFY(!row->bitmapsReleased() || row->bitmap(Const::PORTRAIT).isNull());
        const QSizeF measured[] = {row->copySize(Const::PORTRAIT), row->copySize(Const::LANDSCAPE)};
        QVERIFY(!measured[0].isEmpty() && !measured[1].isEmpty());
        QCOMPARE(row->height(), measured[0].height());

        QSignalSpy shown(q, &QuestionRow::avatarShown);
        row->bothSizeOfContent();
        QVERIFY(shown.wait());
        // A kept row draws its avatar into the copy on screen and leaves the other to its list.
        QVERIFY(row->bitmap(Const::LANDSCAPE).isNull());
        row->sizeOfContent(Const::LANDSCAPE);
        const QPointF centre = answerRow ? QPointF(60, 60) : QPointF(65, 65);
        QCOMPARE(copyPixel(row.get(), Const::PORTRAIT, centre), QRgb(0xFF0000));
        const QImage before[] = {row->bitmap(Const::PORTRAIT).toImage(),
                                 row->bitmap(Const::LANDSCAPE).toImage()};
        QCOMPARE(before[0].deviceIndependentSize(), measured[0]);
        QCOMPARE(before[1].deviceIndependentSize(), measured[1]);

        row->releaseContent();
        QVERIFY(!q->drawing());
        QVERIFY(row->bitmap(Const::PORTRAIT).isNull() && row->bitmap(Const::LANDSCAPE).isNull());
        QCOMPARE(row->height(), measured[0].height());
        row->bothSizeOfContent();
        QCOMPARE(row->bitmap(Const::PORTRAIT).toImage(), before[0]);
        QCOMPARE(row->bitmap(Const::LANDSCAPE).toImage(), before[1]);
        QCOMPARE(site.requests().size(), 1);
        // Its arrival report changes nothing: the copies had the avatar from the start.
        QVERIFY(shown.wait());
        QCOMPARE(row->bitmap(Const::PORTRAIT).toImage(), before[0]);
    }

    // Rows far from the window are measured one after the other in one shared drawing of
    // their kind: whatever the row before left in it, each gets the sizes its own copies have.
    void measuredAsRendered() {
        FakeService site;
        QVERIFY(site.listen());
        site.setScript([](const FakeService::Request&) {
            return FakeService::Reaction{FakeService::Action::Respond, png(Qt::red), "image/png"};
        });
        AppInfo::SITE_URL = site.baseUrl();
        QImage smile(40, 40, QImage::Format_ARGB32);
        smile.fill(Qt::green);
        AppInfo::setAllSmile(QJsonArray{QJsonObject{{"symbol", ":)"}, {"path", "s.png"}}});
        SmileRegistry::setPictures({QPixmap::fromImage(smile)});
        QList<QJsonObject> records;
        QJsonObject wide = question(words(60));
        wide["view"] = QString("9223372036854775807");
        wide["cnt_answer"] = QString("9223372036854775807");
        wide["name"] = QString(80, QChar(u'Ж'));
        wide["answer"] = words(40);
        records << wide << question("Short?");
        QJsonObject smiles = question("Q");
        smiles["answer"] = "Fine :) thanks :) twice";
        records << smiles << question(words(12));
        std::vector<std::unique_ptr<FeedRow>> rows;
        for (bool answerRow : {false, true}) {
            for (QJsonObject r : records) {
                r["ava"] = "img/ava.png";
                rows.emplace_back(answerRow ? static_cast<FeedRow*>(new QuestionItemWA(r))
                                            : new QuestionItem(r));
                rows.back()->setKept(true);
                rows.back()->rotateBlock();
                QVERIFY(!static_cast<QuestionRow*>(rows.back().get())->drawing());
            }
        }
        // Measuring needs no picture.
        QCoreApplication::processEvents();
        QVERIFY(site.requests().isEmpty());
        for (const auto& row : rows) {
            const QSizeF measured[] = {row->copySize(Const::PORTRAIT),
                                       row->copySize(Const::LANDSCAPE)};
            row->bothSizeOfContent();
            QCOMPARE(row->bitmap(Const::PORTRAIT).deviceIndependentSize(), measured[0]);
            QCOMPARE(row->bitmap(Const::LANDSCAPE).deviceIndependentSize(), measured[1]);
        }
    }

    // Smiles are put over the answer for each copy, then the answer is put back as it was.
    void smilesRestored() {
        QImage smile(40, 40, QImage::Format_ARGB32);
        smile.fill(Qt::green);
        AppInfo::setAllSmile(QJsonArray{QJsonObject{{"symbol", ":)"}, {"path", "s.png"}}});
        SmileRegistry::setPictures({QPixmap::fromImage(smile)});
        QJsonObject r = question("Q");
        r["answer"] = "Fine :) thanks";
        QuestionItemWA* row = show<QuestionItemWA>(r);
        QVERIFY(row->hasBitmaps());
        QCOMPARE(row->answerBox()->parentItem(), row->drawing());
        QCOMPARE(row->answerBox()->toPlainText(), QStringLiteral("Fine :) thanks"));
        QVERIFY(row->smileLayer()->zValue() > row->answerBox()->zValue());
        // The last copy's picture stays on the layer until the next layout empties it.
        QCOMPARE(row->smileLayer()->childItems().size(), 1);
        // Beside the drawing's own parts only the two text boxes and the smile layer stand
        // in the drawing: the word boxes of both copies are gone.
        int others = 0;
        for (QGraphicsItem* c : row->drawing()->childItems())
            others += qobject_cast<ArtPart*>(c->toGraphicsObject()) == nullptr;
        QCOMPARE(others, 3);
    }

    // Rows drawn before the smile pictures came draw their smiles once they are here; the
    // page lays itself out again around the new heights once for all of them.
    void smilesArrivingLater() {
        AppInfo::setAllSmile(QJsonArray{QJsonObject{{"symbol", ":)"}, {"path", "s.png"}}});
        QJsonObject r = question("Q");
        r["answer"] = "Fine :) thanks";
        QList<QuestionItemWA*> rows;
        for (int i = 0; i < 3; ++i)
            rows << show<QuestionItemWA>(r);
        QVERIFY(rows[0]->smileLayer()->childItems().isEmpty());
        int rotates = 0;
        AppInfo::stage()->addEventListener(AppEvent::ROTATE, nullptr,
                                           [&](const AppEvent&) { ++rotates; });
        QImage smile(40, 40, QImage::Format_ARGB32);
        smile.fill(Qt::green);
        SmileRegistry::setPictures({QPixmap::fromImage(smile)});
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::SMILES_READY));
        for (QuestionItemWA* row : rows)
            QCOMPARE(row->smileLayer()->childItems().size(), 1);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rotates, 1);
    }

    void badRecords_data() {
        QTest::addColumn<QJsonObject>("r");
        const QString huge = QString(10000, QLatin1Char('x'));
        const QString hugeWords = words(3000);
        QTest::newRow("empty") << QJsonObject();
        QTest::newRow("wrong types") << record(R"({"id":[1],"user":{},"title":7,"name":[],
            "surname":null,"ava":3,"dt":true,"sql_dt":1,"view":"many","cnt_answer":[],
            "opros":"yes","answer":{}})");
        QTest::newRow("10,000-character title") << question(huge);
        QTest::newRow("10,000-character title of words") << question(hugeWords.left(10000));
        QTest::newRow("many paragraphs") << question(QString("a<br>").repeated(2000));
        QJsonObject longName = question("Q");
        longName["name"] = huge;
        longName["dt"] = huge;
        longName["answer"] = huge;
        QTest::newRow("10,000-character name, date and answer") << longName;
        QTest::newRow("picture from a file") << question(R"(Q <img src="/etc/passwd">)");
        QTest::newRow("cells of colspan 100000")
            << question("<table><tr>" +
                        QString("<td colspan=\"100000\" rowspan=\"100000\">x</td>").repeated(50) +
                        "</tr></table>");
        QTest::newRow("tags nested 30,000 deep") << question(QString("<b><i><u>").repeated(30000));
        QTest::newRow("10 MB of line breaks") << question(QString("line<br>").repeated(1310720));
        QTest::newRow("a line that never breaks")
            << question("<pre>" + huge + "</pre><nobr>" + huge);
        QTest::newRow("2000 px letters")
            << question("<p style=\"font-size:2000px;margin-left:90000px\">" + hugeWords + "</p>");
        QTest::newRow("wide table") << question(
            "<table width=\"100000\" cellpadding=\"100000\"><tr><td>x</td></tr></table>");
    }
    // The row shows at most MAX_TEXT_CHARS characters and MAX_TEXT_LINES lines of a text, the
    // rest cut with "…".
    void textCutAtItsBoundary_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        const QString ellipsis = QString(QChar(0x2026));
        const int chars = QuestionRow::MAX_TEXT_CHARS;
        QTest::newRow("characters, just under") << QString(chars, 'x') << QString(chars, 'x');
        QTest::newRow("characters, just over")
            << QString(chars + 1, 'x') << QString(chars, 'x') + ellipsis;
        QTest::newRow("characters in markup, just over")
            << "<b>" + QString(chars - 1, 'x') + "</b><i>yz</i>"
            << QString(chars - 1, 'x') + "y" + ellipsis;
        const QStringList lines(QuestionRow::MAX_TEXT_LINES, "l");
        QTest::newRow("lines, just under") << lines.join("<br>") << lines.join("\n");
        QTest::newRow("lines, just over")
            << (lines + QStringList{"m"}).join("<br>") << lines.join("\n") + ellipsis;
        QTest::newRow("paragraphs, just over")
            << "<p>" + (lines + QStringList{"m"}).join("</p><p>") + "</p>"
            << lines.join("\n") + ellipsis;
    }
    void textCutAtItsBoundary() {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        std::unique_ptr<QuestionItem> row(show<QuestionItem>(question(title)));
        QCOMPARE(row->titleBox()->toPlainText(), shown);
        std::unique_ptr<QuestionItemWA> answerRow(show<QuestionItemWA>(question(title)));
        QCOMPARE(answerRow->questionBox()->toPlainText(), shown);
    }

    void badRecords() {
        QFETCH(QJsonObject, r);
        const std::unique_ptr<FeedRow> rows[] = {std::unique_ptr<FeedRow>(show<QuestionItem>(r)),
                                                 std::unique_ptr<FeedRow>(show<QuestionItemWA>(r))};
        for (const auto& row : rows) {
            QVERIFY(row->hasBitmaps());
            for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE}) {
                const QSizeF size = row->bitmap(o).deviceIndependentSize();
                // As wide as the row, and no text makes it absurdly high.
                QCOMPARE(size.width(),
                         (o == Const::PORTRAIT ? 720 : 1280) - 2.0 * FeedRow::INDENT());
                QVERIFY2(size.height() < 2000, qPrintable(QString::number(size.height())));
            }
        }
        if (Json::toText(r.value("title")).contains("<img")) {
            // Nothing was loaded: the picture takes no room beside the one-line title.
            auto* item = static_cast<QuestionItem*>(rows[0].get());
            QCOMPARE(item->titleBox()->document()->resource(QTextDocument::ImageResource,
                                                            QUrl("/etc/passwd")),
                     QVariant());
            QCOMPARE(topOf(item->drawing()->part("footer")), 115.0);
        }
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestFeedRows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_feedrows.moc"
