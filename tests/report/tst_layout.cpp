// The layout loader (errors name the line and the field) and the display formats.
#include "reporttest.h"

#include "report/displayformat.h"

#include <QTest>

using namespace kolva::report;
using namespace kolva::report::test;

// Checks what the layout parser accepts, how it reports errors, and how colours and values turn
// into results. One test reads whole fixture layouts and compares the definition they produce. The
// error, colour and format tests are table driven: a _data slot fills named columns, and the slot
// of the same name runs once per row and fetches them by the same names. The error rows hold small
// XML texts whose line breaks are part of the test, because the expected line number is counted
// from them.
class tst_Layout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsWhatTheFileSays();
    // Qt Test runs a slot ending in _data to fill the table for its partner and does not count it
    // as a test. The two names must match apart from that suffix, or the test runs without its
    // rows.
    void errorNamesLineAndField_data();
    void errorNamesLineAndField();
    void errorInFile();
    void colours_data();
    void colours();
    void displayFormats_data();
    void displayFormats();
};

void tst_Layout::loadsWhatTheFileSays()
{
    // The fixture's name is the layout's file name without .xml, as errorInFile() shows by getting
    // bad-number.xml back from "bad-number".
    auto report = fixture(QStringLiteral("listing"));
    const ReportDef &def = report->definition();
    QCOMPARE(def.pipeline, QStringLiteral("camaras"));
    QCOMPARE(def.page.width, 100.0);
    QCOMPARE(def.page.marginLeft, 10.0);
    QCOMPARE(def.groups.size(), size_t(1));
    QVERIFY(def.groups[0]->newPage && def.groups[0]->reprintHeader);
    QCOMPARE(def.groups[0]->header->beforePrint, QStringLiteral("cabCamaraBeforePrint"));
    // The list element holds a definition of its own in child, with its own pipeline and columns,
    // so these values are separate from those of the outer report.
    const Element &list = report->element(QStringLiteral("lista"));
    QCOMPARE(list.kind, ElementKind::SubReport);
    QCOMPARE(list.child->pipeline, QStringLiteral("itens"));
    QCOMPARE(list.child->columns.count, 2);
    QCOMPARE(list.child->columns.flow, ColumnFlow::DownThenAcross);
    // Fonts come down from the report to its elements.
    QCOMPARE(report->element(QStringLiteral("txtItem")).font.size, 8.0);
    QCOMPARE(report->element(QStringLiteral("txtItem")).font.family, QStringLiteral("Arial"));
    QCOMPARE(report->element(QStringLiteral("caixa")).fillColor, QColor(Qt::white));

    // A second fixture covers the wide page: 297 by 210. The printable width of 284.3 is 12.7 less
    // than the full width.
    auto landscape = fixture(QStringLiteral("colour"));
    QCOMPARE(landscape->definition().page.width, 297.0);
    QCOMPARE(landscape->definition().page.height, 210.0);
    QVERIFY(near(landscape->definition().page.printableWidth(), 284.3));
}

void tst_Layout::errorNamesLineAndField_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    const QString head = QStringLiteral("<report name=\"r\" pipeline=\"p\">\n");
    QTest::newRow("misspelt attribute") << head + QStringLiteral("<band kind=\"detail\"\n heigth=\"5\"/>\n</report>")
                                        << 3 << QStringLiteral("heigth") << QStringLiteral("desconhecido");
    // Numbers in a layout take a decimal point. A comma is refused even though the display formats
    // print one, and the message repeats the text that was refused.
    QTest::newRow("not a number") << head + QStringLiteral("<band kind=\"detail\" height=\"5\">\n<label left=\"1,5\" width=\"3\"/>\n</band></report>")
                                  << 3 << QStringLiteral("left") << QStringLiteral("1,5");
    QTest::newRow("unknown element") << head + QStringLiteral("<band kind=\"detail\">\n\n<labl/>\n</band></report>")
                                     << 4 << QStringLiteral("labl") << QStringLiteral("desconhecido");
    QTest::newRow("unknown colour") << head + QStringLiteral("<band kind=\"detail\">\n<rect width=\"3\" fill=\"rosa\"/></band></report>")
                                    << 3 << QStringLiteral("fill") << QStringLiteral("rosa");
    // The message must list the accepted choices, so that the layout's writer can correct the
    // value from the error alone.
    QTest::newRow("bad choice") << head + QStringLiteral("<band kind=\"detail\">\n<text width=\"3\" field=\"A\" align=\"justify\"/></band></report>")
                                << 3 << QStringLiteral("align") << QStringLiteral("left, center, right");
    QTest::newRow("below another band's element")
        << head + QStringLiteral("<band kind=\"title\"><label name=\"a\" width=\"3\"/></band>\n<band kind=\"detail\">\n<label name=\"b\" width=\"3\" below=\"a\"/></band></report>")
        << 4 << QStringLiteral("below") << QStringLiteral("mesma banda");
    QTest::newRow("placed in a circle")
        << head + QStringLiteral("<band kind=\"detail\">\n<label name=\"a\" width=\"3\" below=\"b\"/>\n<label name=\"b\" width=\"3\" below=\"a\"/></band></report>")
        << 3 << QStringLiteral("below") << QStringLiteral("circular");
    QTest::newRow("name used twice")
        << head + QStringLiteral("<band kind=\"detail\">\n<label name=\"a\" width=\"3\"/>\n<label name=\"a\" width=\"3\"/></band></report>")
        << 4 << QStringLiteral("name") << QStringLiteral("linha 3");
    QTest::newRow("reset of an unknown group")
        << head + QStringLiteral("<band kind=\"summary\">\n<calc width=\"3\" function=\"count\" reset=\"g\"/></band></report>")
        << 3 << QStringLiteral("reset") << QStringLiteral("\"g\"");
    QTest::newRow("report without pipeline") << QStringLiteral("\n<report name=\"r\">\n</report>") << 2
                                             << QStringLiteral("pipeline") << QString();
    QTest::newRow("detail band inside a group")
        << head + QStringLiteral("<group field=\"A\">\n<band kind=\"detail\"/>\n</group></report>") << 3
        << QStringLiteral("kind") << QStringLiteral("groupHeader");
    QTest::newRow("subreport without pipeline")
        << head + QStringLiteral("<band kind=\"detail\">\n<subreport name=\"s\" width=\"10\"/></band></report>") << 3
        << QStringLiteral("pipeline") << QString();
    QTest::newRow("broken xml") << head + QStringLiteral("<band kind=\"detail\">\n</report>") << 3
                                << QStringLiteral("xml") << QString();
    QTest::newRow("unknown fit")
        << head + QStringLiteral("<band kind=\"detail\">\n<text width=\"3\" field=\"A\" fit=\"squeeze\"/></band></report>")
        << 3 << QStringLiteral("fit") << QStringLiteral("clip, shrink");
    // The smallest size that shrinking may reach cannot be above the starting size: 8 against 7.
    // The message quotes the 7.
    QTest::newRow("floor above the font size")
        << head + QStringLiteral("<band kind=\"detail\">\n<text width=\"3\" field=\"A\" fontSize=\"7\" fit=\"shrink\" minFontSize=\"8\"/></band></report>")
        << 3 << QStringLiteral("minFontSize") << QStringLiteral("(7)");
    // The same fit value is known for a text element, as the row above uses it, but a memo refuses
    // it.
    QTest::newRow("shrinking memo")
        << head + QStringLiteral("<band kind=\"detail\">\n<memo width=\"3\" field=\"A\" fit=\"shrink\"/></band></report>")
        << 3 << QStringLiteral("fit") << QStringLiteral("memo");
    QTest::newRow("column positions") << head + QStringLiteral("<columns count=\"3\"\n positions=\"0 10\"/></report>")
                                      << 3 << QStringLiteral("positions") << QStringLiteral("3 colunas");
}

void tst_Layout::errorNamesLineAndField()
{
    QFETCH(QString, xml);
    QFETCH(int, line);
    QFETCH(QString, field);
    QFETCH(QString, message);
    try {
        // The name is only a label for the errors, since the layout comes from the bytes passed
        // with it.
        parseLayout(xml.toUtf8(), QStringLiteral("teste.xml"));
        QFAIL("the layout was accepted");
    } catch (const LayoutError &e) {
        QCOMPARE(e.file(), QStringLiteral("teste.xml"));
        QCOMPARE(e.line(), line);
        QCOMPARE(e.field(), field);
        QVERIFY2(e.message().contains(message), qPrintable(e.text()));
        // The full text puts file, line and field in front of the message, as in "teste.xml:3:
        // heigth: " for the first row.
        QVERIFY(e.text().startsWith(QStringLiteral("teste.xml:%1: %2: ").arg(line).arg(field)));
    }
}

void tst_Layout::errorInFile()
{
    try {
        fixture(QStringLiteral("bad-number"));
        QFAIL("the layout was accepted");
    } catch (const LayoutError &e) {
        // The error carries the bare file name, without a folder or resource prefix.
        QCOMPARE(e.file(), QStringLiteral("bad-number.xml"));
        QCOMPARE(e.line(), 4);
        QCOMPARE(e.field(), QStringLiteral("height"));
    }
    // A layout that cannot be found raises the same type as a faulty one, so callers need only one
    // handler.
    QVERIFY_THROWS_EXCEPTION(LayoutError, loadLayout(QStringLiteral(":/layouts/nao-existe.xml")));
}

void tst_Layout::colours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("designer name") << QStringLiteral("clRed") << true << QColor(255, 0, 0);
    QTest::newRow("designer silver") << QStringLiteral("clSilver") << true << QColor(192, 192, 192);
    QTest::newRow("hex") << QStringLiteral("#EEEEEE") << true << QColor(0xEE, 0xEE, 0xEE);
    QTest::newRow("svg name") << QStringLiteral("navy") << true << QColor(0, 0, 128);
    // The word none is accepted and yields an invalid QColor. Callers must therefore go by the
    // returned bool and not by the colour's validity, which would confuse this case with the
    // unknown name below.
    QTest::newRow("none") << QStringLiteral("none") << true << QColor();
    QTest::newRow("unknown") << QStringLiteral("rosa") << false << QColor();
}

void tst_Layout::colours()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QColor, colour);
    QColor c;
    QCOMPARE(parseColor(text, &c), ok);
    // For a refused name nothing is promised about the output colour, so it is left uncompared.
    if (ok)
        QCOMPARE(c, colour);
}

void tst_Layout::displayFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("blankWhenZero");
    QTest::addColumn<QString>("expected");
    // Day, month, hour, minute and second all differ, so a swapped field shows up in the result.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
    // Sections are split by semicolons: positive first, then negative. In the pattern the comma
    // asks for thousands groups and the point marks the decimals, while the output uses them the
    // other way round, as in 1.234,50.
    const QString money = QStringLiteral("#,0.00;-#,0.00");
    const QString whole = QStringLiteral("#,0;-#,0");
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << QStringLiteral("dd/mm/yyyy") << false << QStringLiteral("05/03/2024");
    QTest::newRow("date and minutes") << QVariant(when) << QStringLiteral("dd/mm/yyyy hh:nn") << false << QStringLiteral("05/03/2024 07:08");
    QTest::newRow("date and seconds") << QVariant(when) << QStringLiteral("dd/mm/yyyy hh:nn:ss") << false << QStringLiteral("05/03/2024 07:08:09");
    // The letters mm mean the month in a date but minutes straight after hh, so this gives 08 and
    // not 03.
    QTest::newRow("m after h is minutes") << QVariant(when) << QStringLiteral("hh:mm") << false << QStringLiteral("07:08");
    QTest::newRow("date-time without format") << QVariant(when) << QString() << false << QStringLiteral("05/03/2024 07:08:09");
    // Without a format a time of exactly midnight is left out, whereas the row above shows its
    // time to the second.
    QTest::newRow("midnight without format") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << QString() << false << QStringLiteral("05/03/2024");
    QTest::newRow("thousands and decimals") << QVariant(1234.5) << money << false << QStringLiteral("1.234,50");
    QTest::newRow("negative section") << QVariant(-1234.567) << money << false << QStringLiteral("-1.234,57");
    // 0.125 is exact in binary, so this is a true tie. Rounding half to even would give 0,12.
    QTest::newRow("half rounds up") << QVariant(0.125) << money << false << QStringLiteral("0,13");
    QTest::newRow("millions") << QVariant(1234567) << whole << false << QStringLiteral("1.234.567");
    QTest::newRow("negative whole") << QVariant(-12) << whole << false << QStringLiteral("-12");
    // The value is negative but rounds to zero at two decimals, and the result must not keep the
    // minus sign.
    QTest::newRow("tiny negative rounds to zero") << QVariant(-0.001) << money << false << QStringLiteral("0,00");
    QTest::newRow("zero shown") << QVariant(0) << whole << false << QStringLiteral("0");
    QTest::newRow("zero blank") << QVariant(0) << whole << true << QString();
    QTest::newRow("zero double blank") << QVariant(0.0) << money << true << QString();
    // A third section is used for zero, and quoted text in it is printed as it stands.
    QTest::newRow("zero section") << QVariant(0) << QStringLiteral("#,0.00;(#,0.00);'nada'") << false << QStringLiteral("nada");
    QTest::newRow("parenthesised negative") << QVariant(-5) << QStringLiteral("#,0.00;(#,0.00);'nada'") << false << QStringLiteral("(5,00)");
    QTest::newRow("optional decimals") << QVariant(7.5) << QStringLiteral("0.##") << false << QStringLiteral("7,5");
    QTest::newRow("double without format") << QVariant(7.25) << QString() << false << QStringLiteral("7,25");
    // The number does not fit in 32 bits, so a conversion through int would change it.
    QTest::newRow("integer without format") << QVariant(qlonglong(12345678901)) << QString() << false << QStringLiteral("12345678901");
    // A string is not treated as a number, even when it reads "0": neither the format nor blanking
    // applies to it.
    QTest::newRow("text stays") << QVariant(QStringLiteral("0")) << whole << true << QStringLiteral("0");
    QTest::newRow("null") << QVariant() << money << false << QString();
}

void tst_Layout::displayFormats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(bool, blankWhenZero);
    QFETCH(QString, expected);
    QCOMPARE(formatValue(value, format, blankWhenZero), expected);
}

// The moc include below is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_Layout)
#include "tst_layout.moc"
