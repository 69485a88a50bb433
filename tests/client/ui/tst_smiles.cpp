#include "TestEnv.h"
#include "core/AppInfo.h"
#include "ui/BasicUIElement.h"
#include "ui/Fonts.h"
#include "ui/ItemRenderer.h"
#include "ui/Layer.h"
#include "ui/SmileRegistry.h"
#include "ui/TextBox.h"
#include "ui/TextLeading.h"
#include "ui/WordSplitter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTextBlock>
#include <QtTest>
#include <memory>

namespace {

// Exposes the protected insertSmiles.
class Element : public BasicUIElement {
public:
    using BasicUIElement::insertSmiles;
};

// Smiles ":)", ";)", ":(" (and "8)" when `all`), each its own 40 by 30 picture of its own
// colour, so that a picture shows whether its proportions were kept.
void giveSmiles(bool withPictures = true) {
    const QStringList symbols{":(", ";)", ":)", "8)"};
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::magenta};
    QJsonArray records;
    QList<QPixmap> pictures;
    for (int i = 0; i < symbols.size(); ++i) {
        records.append(QJsonObject{{"symbol", symbols.at(i)}, {"path", QString("s%1.png").arg(i)}});
        QPixmap pixmap(40, 30);
        pixmap.fill(colours.at(i));
        pictures << pixmap;
    }
    AppInfo::setAllSmile(records);
    if (withPictures)
        SmileRegistry::setPictures(pictures);
}

// A row of a list as the callers build it: a text box and a smile layer in one parent.
struct Row {
    Element element;
    Layer* parent = new Layer(&element);
    TextBox* box = new TextBox(parent);
    Layer* smiles = new Layer(parent);

    explicit Row(const QString& text, double width = 400) {
        box->setFormat(QStringLiteral("Myriad Pro"), 30, Qt::black);
        box->setWrapWidth(width);
        box->setPos(20, 15);
        box->setText(text);
    }
    QList<QGraphicsItem*> pictures() const { return smiles->childItems(); }
    // The words the box leaves out of its drawing, as their texts.
    QStringList hiddenWords() const {
        QStringList out;
        const QString text = box->toPlainText();
        for (const auto& [position, length] : box->hiddenRanges())
            out << text.mid(position, length);
        return out;
    }
    // Where the word at `position` was laid out, in the parent's coordinates.
    QRectF wordRect(int position) const {
        for (const WordSplitter::Word& w : WordSplitter::words(box))
            if (w.position == position)
                return box->mapRectToItem(parent, w.rect);
        return {};
    }
};

QRectF inParent(const Row& row, const QGraphicsItem* item) {
    return item->mapRectToItem(row.parent, item->boundingRect() | item->childrenBoundingRect());
}

bool hasLeading(const TextBox* box, double leading) {
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().lineHeightType() != QTextBlockFormat::LineDistanceHeight ||
            b.blockFormat().lineHeight() != leading)
            return false;
    return true;
}

} // namespace

// insertSmiles: which symbols become pictures, where the pictures go, and that the caller
// gets its text box back as it was.
class TestSmiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::install(); }
    void init() {
        resetClientState();
        giveSmiles();
    }

    void gluedSymbolGetsLeadingButNoPicture_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("comma after") << "well :), then";
        QTest::newRow("no blank before") << "well:) then";
        QTest::newRow("line break after") << "well :)\nthen";
        QTest::newRow("line break before") << "well\n:) then";
    }
    void gluedSymbolGetsLeadingButNoPicture() {
        QFETCH(QString, text);
        Row row(text);
        const double before = row.box->boundingRect().height();
        QGraphicsItem* part = row.element.insertSmiles(row.box, row.smiles);
        QCOMPARE(row.pictures().size(), 0);
        QCOMPARE(TextLeading::of(row.box), 10.0);
        QVERIFY(hasLeading(row.box, 10));
        QVERIFY(row.box->boundingRect().height() > before);
        QVERIFY(row.box->hiddenRanges().isEmpty());
        WordSplitter::restore(part, row.box);
    }

    void standaloneSymbolBecomesPicture_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("token");
        QTest::newRow("at the start") << ":) and more"
                                      << "s00";
        QTest::newRow("at the end") << "and more :)"
                                    << "s00";
        QTest::newRow("between blanks") << "and :) more"
                                        << "s00";
        QTest::newRow("two blanks around") << "and  ;)  more"
                                           << "s00";
        QTest::newRow("on a later line") << "one two three four five six seven eight :("
                                         << "s00";
    }
    void standaloneSymbolBecomesPicture() {
        QFETCH(QString, text);
        QFETCH(QString, token);
        Row row(text, 300);
        QGraphicsItem* part = row.element.insertSmiles(row.box, row.smiles);
        // The box keeps its place; only the token is left out of its drawing.
        QCOMPARE(row.box->parentItem(), row.parent);
        QCOMPARE(part->parentItem(), row.parent);
        QCOMPARE(row.pictures().size(), 1);
        QCOMPARE(row.hiddenWords(), QStringList{token});
        const QRectF wordRect = row.wordRect(row.box->hiddenRanges().first().first);
        QVERIFY(!wordRect.isEmpty());
        const QRectF picture = inParent(row, row.pictures().first());
        QCOMPARE(picture.top(), wordRect.top());
        QCOMPARE(picture.height(), wordRect.height());
        QCOMPARE(picture.center().x(), wordRect.center().x());
        QCOMPARE(picture.width() / picture.height(), 40.0 / 30.0);
        // As high as the word would be on its own line.
        TextBox alone;
        alone.setFont(row.box->font());
        alone.setText(token);
        QCOMPARE(picture.height(), alone.boundingRect().height());
        WordSplitter::restore(part, row.box);
    }

    // The tokens count by the symbols' order in the list, not by where they stand.
    void tokensFollowTheSymbolList() {
        Row row(":) first ;) second :( third");
        QGraphicsItem* part = row.element.insertSmiles(row.box, row.smiles);
        QCOMPARE(row.box->toPlainText(), QString("s02 first s01 second s00 third"));
        const QList<QGraphicsItem*> pictures = row.pictures();
        QCOMPARE(pictures.size(), 3);
        // Pictures in word order: each shows its own symbol's picture.
        QStringList symbols;
        for (QGraphicsItem* p : pictures)
            symbols << p->toGraphicsObject()->property("symbol").toString();
        QCOMPARE(symbols, QStringList({":)", ";)", ":("}));
        WordSplitter::restore(part, row.box);
    }

    // The box draws its text as it would without the tokens, also with wrapping, centring and
    // the leading: under each token's place nothing, everywhere else the same pixels.
    void onlyTheTokensAreLeftOut() {
        Row row("Centred words :) wrap over several lines ;) with leading between them", 260);
        row.box->setFormat(QStringLiteral("Myriad Pro"), 30, Qt::black, Qt::AlignHCenter);
        row.box->setText(row.box->toPlainText());
        QGraphicsItem* part = row.element.insertSmiles(row.box, row.smiles);
        QCOMPARE(row.pictures().size(), 2);
        QCOMPARE(row.hiddenWords(), QStringList({"s01", "s00"}));
        QList<QRect> tokens;
        for (const auto& range : row.box->hiddenRanges())
            tokens << row.box->mapRectFromItem(row.parent, row.wordRect(range.first)).toRect();
        const QSizeF size = row.box->boundingRect().size();
        const QImage shown = ItemRenderer::render(row.box, size, 1, 1, Qt::white);
        const QList<QPair<int, int>> hidden = row.box->hiddenRanges();
        row.box->setHiddenRanges({});
        const QImage whole = ItemRenderer::render(row.box, size, 1, 1, Qt::white);
        row.box->setHiddenRanges(hidden);
        int inkOutside = 0;
        int inkUnder = 0;
        int differOutside = 0;
        int shownUnder = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const int a = qGray(whole.pixel(x, y));
                const int b = qGray(shown.pixel(x, y));
                bool under = false;
                for (const QRect& r : tokens)
                    under = under || r.adjusted(1, 1, -1, -1).contains(x, y);
                if (under) {
                    inkUnder += a < 128;
                    shownUnder += b < 250;
                } else {
                    inkOutside += a < 128;
                    differOutside += a != b;
                }
            }
        QVERIFY(inkOutside > 500);
        QVERIFY(inkUnder > 20); // the tokens would have been drawn there
        QCOMPARE(shownUnder, 0);
        QCOMPARE(differOutside, 0);
        WordSplitter::restore(part, row.box);
    }

    void nothingToDoLeavesTheBox_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("records"); // 0 none, 1 without pictures, 2 with
        QTest::newRow("pictures not arrived") << "hi :) there" << 1;
        QTest::newRow("no records") << "hi :) there" << 0;
        QTest::newRow("no symbol") << "hi there, s00" << 2;
    }
    void nothingToDoLeavesTheBox() {
        QFETCH(QString, text);
        QFETCH(int, records);
        AppInfo::reset();
        if (records)
            giveSmiles(records == 2);
        Row row(text);
        QGraphicsItem* part = row.element.insertSmiles(row.box, row.smiles);
        QCOMPARE(part->parentItem(), row.parent);
        QVERIFY(part->childItems().isEmpty());
        QCOMPARE(row.box->parentItem(), row.parent);
        QCOMPARE(row.box->toPlainText(), text);
        QCOMPARE(TextLeading::of(row.box), 0.0);
        QVERIFY(row.pictures().isEmpty());
        QVERIFY(row.box->hiddenRanges().isEmpty());
        WordSplitter::restore(part, row.box);
        QCOMPARE(row.box->parentItem(), row.parent);
        QCOMPARE(row.parent->childItems(), QList<QGraphicsItem*>({row.box, row.smiles}));
    }

    // A member's own "s00" is a word, not a stand-in for a smile.
    void typedTokenStaysText() {
        Row row("s00 and :)");
        QGraphicsItem* part = row.element.insertSmiles(row.box, row.smiles);
        QCOMPARE(row.pictures().size(), 1);
        QCOMPARE(row.box->toPlainText(), QStringLiteral("s00 and s00"));
        // Only the stand-in at the end is left out.
        QCOMPARE(row.box->hiddenRanges(), (QList<QPair<int, int>>{{8, 3}}));
        WordSplitter::restore(part, row.box);
    }

    // The caller protocol, twice over (once per orientation): the box comes back in its
    // slot with its text, and keeps the leading for all text from then on.
    void protocolRestoresTheBox() {
        const QString text = QStringLiteral("hello :) world ;) and a second line :(");
        Row row(text, 220);
        const QList<QGraphicsItem*> order = row.parent->childItems();
        for (int pass = 0; pass < 2; ++pass) {
            qDeleteAll(row.smiles->childItems());
            const QString remembered = row.box->toPlainText();
            QGraphicsItem* part = row.element.insertSmiles(row.box, row.smiles);
            QCOMPARE(row.pictures().size(), 3);
            if (qEnvironmentVariableIsSet("VOPRAMO_SHOTS") && pass == 0) {
                const QPointF end = row.parent->childrenBoundingRect().bottomRight();
                ItemRenderer::render(row.parent, QSizeF(end.x() + 20, end.y() + 20) * 2, 2, 1,
                                     Qt::white)
                    .save(qEnvironmentVariable("VOPRAMO_SHOTS") + "/smiles_text.png");
            }
            WordSplitter::restore(part, row.box);
            row.box->setText(remembered);
            QCOMPARE(row.box->toPlainText(), text);
            QVERIFY(row.box->hiddenRanges().isEmpty());
            QCOMPARE(row.parent->childItems(), order);
            QVERIFY(hasLeading(row.box, 10));
        }
    }
};

QTEST_MAIN(TestSmiles)
#include "tst_smiles.moc"
