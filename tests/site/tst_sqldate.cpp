// The site's date texts: what a date the client sends back is read as, and how a row shows a
// stored date. Only the exact form with real digits and a real day and time is a date.

#include "SqlDate.h"

#include <QtTest>

// Feeds a table of texts to SqlDate::normalised() and SqlDate::display() and compares both
// results. The rows fall into two groups: dates in the exact form, which come back in stored form
// and are shown day first, and everything else, for which normalised() gives an empty text and
// display() hands the text back unchanged. readBack() runs once for each row, and no site or
// database is involved.
class TestSqlDate : public QObject {
    Q_OBJECT

private slots:
    void readBack_data();
    void readBack();
};

void TestSqlDate::readBack_data() {
    QTest::addColumn<QString>("text");
    // What the client's text is read as ("" when it is no date), and what a row shows for it.
    QTest::addColumn<QString>("normalised");
    QTest::addColumn<QString>("display");

    const QString no;
    // The display drops the seconds without rounding: 04:43:29 is shown as 04:43.
    QTest::newRow("a date") << "2026-12-22 04:43:29"
                            << "2026-12-22 04:43:29"
                            << "22.12.2026 04:43";
    QTest::newRow("first second") << "1970-01-01 00:00:00"
                                  << "1970-01-01 00:00:00"
                                  << "01.01.1970 00:00";
    QTest::newRow("last second of a year") << "1999-12-31 23:59:59"
                                           << "1999-12-31 23:59:59"
                                           << "31.12.1999 23:59";
    QTest::newRow("leap day") << "2024-02-29 12:00:00"
                              << "2024-02-29 12:00:00"
                              << "29.02.2024 12:00";
    // The year keeps its leading zero in both results, so it stays four digits wide.
    QTest::newRow("early year") << "0800-05-06 07:08:09"
                                << "0800-05-06 07:08:09"
                                << "06.05.0800 07:08";
    // The two functions part here: normalised() trims the blanks, while display() does not take
    // the padded text for a date and returns it with its blanks.
    QTest::newRow("blanks around, sent back") << "  2026-01-02 03:04:05 "
                                              << "2026-01-02 03:04:05"
                                              << "  2026-01-02 03:04:05 ";

    // The day is within 1 to 31, so refusing it takes the length of the month and the leap year
    // rule; 2024-02-29 above is accepted.
    QTest::newRow("no leap day") << "2023-02-29 12:00:00" << no << "2023-02-29 12:00:00";
    QTest::newRow("thirty first of April") << "2026-04-31 00:00:00" << no << "2026-04-31 00:00:00";
    QTest::newRow("month 13") << "2026-13-01 00:00:00" << no << "2026-13-01 00:00:00";
    QTest::newRow("month 0") << "2026-00-10 00:00:00" << no << "2026-00-10 00:00:00";
    QTest::newRow("day 0") << "2026-01-00 00:00:00" << no << "2026-01-00 00:00:00";
    QTest::newRow("year 0") << "0000-01-01 00:00:00" << no << "0000-01-01 00:00:00";
    // ISO 8601 has known 24:00 as the end of a day, but here hours stop at 23.
    QTest::newRow("hour 24") << "2026-01-01 24:00:00" << no << "2026-01-01 24:00:00";
    QTest::newRow("minute 60") << "2026-01-01 10:60:00" << no << "2026-01-01 10:60:00";
    QTest::newRow("leap second") << "2026-06-30 23:59:60" << no << "2026-06-30 23:59:60";
    QTest::newRow("T between") << "2026-01-01T10:00:00" << no << "2026-01-01T10:00:00";
    QTest::newRow("slashes") << "2026/01/01 10:00:00" << no << "2026/01/01 10:00:00";
    QTest::newRow("dots in the time") << "2026-01-01 10.00.00" << no << "2026-01-01 10.00.00";
    QTest::newRow("one-digit month") << "2026-1-01 10:00:00" << no << "2026-1-01 10:00:00";
    // Still 19 characters with the separators in place, so only a check of each digit refuses it.
    QTest::newRow("blank in a field") << "2026-01- 1 10:00:00" << no << "2026-01- 1 10:00:00";
    // A number parser such as QString::toInt() would read +026 as 26, which is why the characters
    // themselves have to be digits.
    QTest::newRow("signed year") << "+026-01-01 10:00:00" << no << "+026-01-01 10:00:00";
    QTest::newRow("signed minute") << "2026-01-01 10:+1:00" << no << "2026-01-01 10:+1:00";
    QTest::newRow("letters") << "20x6-01-01 10:00:00" << no << "20x6-01-01 10:00:00";
    // QChar::isDigit() is true for these and for the full-width ones below, so the check has to be
    // for 0 to 9 alone.
    QTest::newRow("other digits") << QString::fromUtf8("٢٠٢٦-01-01 10:00:00") << no
                                  << QString::fromUtf8("٢٠٢٦-01-01 10:00:00");
    QTest::newRow("full-width digits") << QString::fromUtf8("２０２６-01-01 10:00:00") << no
                                       << QString::fromUtf8("２０２６-01-01 10:00:00");
    QTest::newRow("no time") << "2026-01-01" << no << "2026-01-01";
    // The first 19 characters are a valid date. This row and the next two show that the whole text
    // must match and that a tail is not cut off.
    QTest::newRow("milliseconds") << "2026-01-01 10:00:00.000" << no << "2026-01-01 10:00:00.000";
    QTest::newRow("trailing junk") << "2026-01-01 10:00:00x" << no << "2026-01-01 10:00:00x";
    QTest::newRow("sql after") << "2026-01-01 10:00:00' OR '1'='1" << no
                               << "2026-01-01 10:00:00' OR '1'='1";
    QTest::newRow("empty") << "" << no << "";
}

void TestSqlDate::readBack() {
    QFETCH(QString, text);
    QFETCH(QString, normalised);
    QFETCH(QString, display);
    // Both functions get the raw text; passing the first result on to display() would hide how
    // they differ on padded dates.
    QCOMPARE(SqlDate::normalised(text), normalised);
    QCOMPARE(SqlDate::display(text), display);
}

QTEST_GUILESS_MAIN(TestSqlDate)
#include "tst_sqldate.moc"
