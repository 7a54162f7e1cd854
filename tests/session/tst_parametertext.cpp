/*
 * Fixes how ParameterText splits a connection text into NAME=value lines and finds a value by
 * name. The rows settle line endings, letter case, blanks, repeated names and lines without a
 * value; the last test covers bytes in the local encoding.
 */
#include <parametertext.h>

#include <QTest>

using kolva::session::ParameterText;
using namespace Qt::StringLiterals;

class tst_ParameterText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void value_data();
    void value();
    void localEncoding();
};

void tst_ParameterText::value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("crlf lines") << u"SERVER NAME=prod\r\nUSER NAME=joao\r\n"_s << u"USER NAME"_s << u"joao"_s;
    QTest::newRow("lone cr") << u"SERVER NAME=prod\rUSER NAME=joao"_s << u"USER NAME"_s << u"joao"_s;
    QTest::newRow("lone lf") << u"SERVER NAME=prod\nUSER NAME=joao"_s << u"SERVER NAME"_s << u"prod"_s;
    QTest::newRow("name in lower case") << u"server name=prod"_s << u"SERVER NAME"_s << u"prod"_s;
    // Nothing is trimmed: the name on this line is "SERVER NAME " with its blank, so the search
    // finds no match.
    QTest::newRow("blank around = belongs to name and value")
        << u"SERVER NAME = prod"_s << u"SERVER NAME"_s << QString();
    QTest::newRow("value keeps blanks") << u"PASSWORD= segredo "_s << u"PASSWORD"_s << u" segredo "_s;
    // The first = divides name from value, and later ones belong to the value.
    QTest::newRow("value holding =") << u"PASSWORD=a=b=c"_s << u"PASSWORD"_s << u"a=b=c"_s;
    QTest::newRow("first match wins") << u"DEFAULT COMPANY=7\nDEFAULT COMPANY=9"_s
                                      << u"DEFAULT COMPANY"_s << u"7"_s;
    QTest::newRow("absent name") << u"SERVER NAME=prod"_s << u"DEFAULT COMPANY"_s << QString();
    // A line without = is passed over and does not count as the first match.
    QTest::newRow("line without =") << u"DEFAULT COMPANY\nDEFAULT COMPANY=3"_s
                                    << u"DEFAULT COMPANY"_s << u"3"_s;
    QTest::newRow("leading blank in name") << u" USER NAME=x"_s << u"USER NAME"_s << QString();
    // Null and empty strings compare equal in QCOMPARE, so this row does not tell an empty value
    // from an absent name.
    QTest::newRow("empty value") << u"DEFAULT COMPANY=\nX=1"_s << u"DEFAULT COMPANY"_s << QString();
    QTest::newRow("crlf not kept in value") << u"USER NAME=joao\r\n\r\n"_s << u"USER NAME"_s << u"joao"_s;
}

void tst_ParameterText::value()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(ParameterText(text).value(name), expected);
}

void tst_ParameterText::localEncoding()
{
    // The tests run in a UTF-8 locale: accented values survive the decoding.
    const ParameterText text = ParameterText::fromLocal8Bit("USER NAME=jos\xc3\xa9\r\nX=1\n");
    QCOMPARE(text.value(u"USER NAME"_s), u"josé"_s);
    // The line break at the end does not open a third line.
    QCOMPARE(text.lines().size(), 2);
}

QTEST_GUILESS_MAIN(tst_ParameterText)
#include "tst_parametertext.moc"
