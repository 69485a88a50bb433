// The web view's rules that need no browser: where its pages may go, and when it draws
// without a GPU.
#include "platform/WebViewEnvironment.h"
#include "platform/WebViewPage.h"

#include <QtTest>

// Qt Test fills a table from each slot ending in _data and runs the slot of the same name once per
// row, so a new rule needs a new row and no new code.
class TestWebView : public QObject {
    Q_OBJECT

private slots:
    // mainFrame tells a page that fills the view from a frame inside it. Only the about: rows for
    // a blank or inline frame turn on that difference.
    void addresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http") << "http://127.0.0.1:8765/login/fb/" << true << true;
        QTest::newRow("https") << "https://m.facebook.com/" << true << true;
        // QUrl lower-cases the scheme while parsing, so this row passes without a case-insensitive
        // comparison in the rule.
        QTest::newRow("capital scheme") << "HTTPS://m.facebook.com/" << true << true;
        QTest::newRow("local file") << "file:///etc/passwd" << true << false;
        QTest::newRow("local file in a frame") << "file:///etc/passwd" << false << false;
        QTest::newRow("inline document")
            << "data:text/html,<title>{\"id\":1}</title>" << true << false;
        QTest::newRow("script") << "javascript:alert(1)" << true << false;
        QTest::newRow("another program") << "vkauthorize://authorize" << true << false;
        QTest::newRow("ftp") << "ftp://example.org/" << true << false;
        // This row and the next share one address and expect opposite answers, so a rule that
        // ignores mainFrame fails one of them.
        QTest::newRow("blank page") << "about:blank" << true << false;
        QTest::newRow("blank frame") << "about:blank" << false << true;
        QTest::newRow("inline frame") << "about:srcdoc" << false << true;
        QTest::newRow("the browser's own pages") << "chrome://settings" << false << false;
        // Letting every about: address into a frame would satisfy the two rows above; this one
        // makes the rule name the exact pages.
        QTest::newRow("other about pages in a frame") << "about:config" << false << false;
    }
    void addresses() {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        QCOMPARE(WebViewPage::isAllowed(QUrl(url), mainFrame), allowed);
    }

    void gpu_data() {
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<QByteArray>("result");
        // The first three columns are the inputs, and result is the complete flag string expected
        // back.
        QTest::newRow("offscreen")
            << QByteArray() << "offscreen" << QByteArray() << QByteArray("--disable-gpu");
        QTest::newRow("virtual X server")
            << QByteArray() << "xcb" << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)")
            << QByteArray("--disable-gpu");
        QTest::newRow("no GL at all")
            << QByteArray() << "xcb" << QByteArray() << QByteArray("--disable-gpu");
        QTest::newRow("a GPU") << QByteArray() << "wayland"
                               << QByteArray("Mesa Intel(R) UHD Graphics 620") << QByteArray();
        // The switch is appended after one space, behind what the user gave.
        QTest::newRow("flags of the user kept")
            << QByteArray("--enable-logging") << "xcb" << QByteArray("softpipe")
            << QByteArray("--enable-logging --disable-gpu");
        // A switch that is already present must not be added a second time.
        QTest::newRow("already off") << QByteArray("--disable-gpu") << "offscreen" << QByteArray()
                                     << QByteArray("--disable-gpu");
        QTest::newRow("a GPU, flags of the user kept")
            << QByteArray("--enable-logging") << "xcb" << QByteArray("AMD Radeon")
            << QByteArray("--enable-logging");
    }
    void gpu() {
        QFETCH(QByteArray, flags);
        QFETCH(QString, platform);
        QFETCH(QByteArray, renderer);
        QFETCH(QByteArray, result);
        // The comparison is byte for byte, so the order and spacing of flags count.
        QCOMPARE(WebViewEnvironment::chromiumFlags(flags, platform, renderer), result);
    }
};

// Only a QCoreApplication exists here, so the functions under test must not need a GUI
// application. The platform name is therefore passed in as an argument.
QTEST_GUILESS_MAIN(TestWebView)
#include "tst_webview.moc"
