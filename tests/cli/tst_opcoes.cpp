/*
 * Tests the command-line parser with lines it must refuse and lines it must accept. A line is
 * written as one string, cut into arguments by QProcess::splitCommand, which honours double
 * quotes, and handed to analisar. The result carries optional parsed options, an error text and a
 * help flag. errors_data feeds errors one refused line at a time, while complete checks the
 * accepted lines value by value. The tests share no state, so their order does not matter.
 */
#include <opcoes.h>

#include <QProcess>
#include <QTest>

using namespace kolva::cli;
using namespace Qt::StringLiterals;

class tst_Opcoes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void errors_data();
    void errors();
    void complete();
};

void tst_Opcoes::errors_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message"); // a part of the message

    // A full r10 line with its output, so that a row which adds one thing to it is refused because
    // of that thing.
    const QString base = u"r10 --linha 1 --data 10/11/2026 --pdf x.pdf"_s;
    QTest::newRow("no report") << u"--linha 1 --data 10/11/2026 --pdf x.pdf"_s << u"r08 ou r10"_s;
    // --data and the output are missing here too, yet the message must be about the second report.
    QTest::newRow("two reports") << u"r08 r10 --linha 1"_s << u"um só relatório"_s;
    QTest::newRow("no line") << u"r10 --data 10/11/2026 --pdf x.pdf"_s << u"--linha"_s;
    QTest::newRow("line not a number") << u"r10 --linha um --data 10/11/2026 --pdf x.pdf"_s << u"'um'"_s;
    QTest::newRow("line with decimals") << u"r10 --linha 1.5 --data 10/11/2026 --pdf x.pdf"_s << u"'1.5'"_s;
    // Right in form but no such day: the parser has to check the calendar, not just the pattern.
    QTest::newRow("date out of range") << u"r10 --linha 1 --data 31/02/2026 --pdf x.pdf"_s << u"'31/02/2026'"_s;
    QTest::newRow("date in another form") << u"r10 --linha 1 --data 2026-11-10 --pdf x.pdf"_s << u"DD/MM/AAAA"_s;
    QTest::newRow("no pdf") << u"r10 --linha 1 --data 10/11/2026"_s << u"--pdf"_s;
    QTest::newRow("pdf and printer") << base + u" --impressora kolva-pdf"_s << u"não os dois"_s;
    QTest::newRow("printer without name") << u"r10 --linha 1 --data 10/11/2026 --impressora"_s << u"--impressora"_s;
    QTest::newRow("lot not whole") << base + u" --lote 3x"_s << u"--lote: '3x'"_s;
    // The quotes are consumed by splitCommand, so the option gets one argument with its leading
    // space and semicolon.
    QTest::newRow("chamber not whole") << base + u" --camara \" 1; DROP\""_s << u"--camara"_s;
    QTest::newRow("situation unknown") << base + u" --situacao parcial"_s << u"'parcial'"_s;
    QTest::newRow("open without output") << u"abrir a.raf"_s << u"--pdf ou --impressora"_s;
    QTest::newRow("open with a filter") << u"abrir a.raf --pdf x.pdf --lote 3"_s << u"como foi gravado"_s;
    QTest::newRow("open without file") << u"abrir"_s << u"arquivo de relatório"_s;
    QTest::newRow("manifest without file") << base + u" --manifesto"_s << u"--manifesto"_s;
    QTest::newRow("situation on r08") << u"r08 --linha 1 --data 10/11/2026 --pdf x.pdf --situacao todas"_s << u"só para o r10"_s;
    QTest::newRow("signatures on r10") << base + u" --assinaturas"_s << u"só para o r08"_s;
    QTest::newRow("password refused") << base + u" --senha abc"_s << u"Senhas não são aceitas"_s;
    QTest::newRow("unknown option") << base + u" --cor azul"_s << u"'--cor'"_s;
    QTest::newRow("missing value at end") << base + u" --empresa"_s << u"--empresa"_s;
    // Codes are whole numbers of an integer column: nothing rounded, nothing read another way.
    const struct
    {
        // UTF-8 bytes, because the last value is written in Arabic-Indic digits; fromUtf8 below
        // turns them back into text.
        const char *option, *value;
    } codes[] = {{"--empresa", "1.5"}, {"--empresa", "0.9999999999"}, {"--empresa", "abc"}, {"--empresa", ""},
                 {"--empresa", "0"},   {"--empresa", "2147483648"},   {"--empresa", "-1"},  {"--empresa", "1e3"},
                 {"--linha", "1,0"},   {"--linha", " 1"},             {"--linha", "0x10"},  {"--lote", "-5"},
                 {"--lote", "+3"},     {"--camara", "99999999999"},   {"--camara", "١٠١"}};
    // The quotes around the value keep the leading space of ' 1'. For --linha the base already
    // holds a good value, so the message must come from the second one.
    for (const auto &c : codes)
        QTest::addRow("%s '%s'", c.option, c.value)
            << base + u" %1 \"%2\""_s.arg(QLatin1StringView(c.option), QString::fromUtf8(c.value))
            << u"%1: '%2'"_s.arg(QLatin1StringView(c.option), QString::fromUtf8(c.value));
    QTest::newRow("code longer than the list column")
        << base + u" --habilitacao "_s + QString(4001, u'X') << u"longo demais"_s;
}

void tst_Opcoes::errors()
{
    QFETCH(QString, line);
    QFETCH(QString, message);
    const Analise a = analisar(QProcess::splitCommand(line));
    // A refused line must give no options at all, not half-filled ones beside the error.
    QVERIFY(!a.opcoes);
    QVERIFY2(a.erro.contains(message), qPrintable(a.erro));
}

void tst_Opcoes::complete()
{
    // The list options are repeated on purpose, and ' CHN' keeps its blank because it is text and
    // not a numeric code.
    const Analise a = analisar(QProcess::splitCommand(
        u"r08 --linha 3 --data 10/11/2026 --pdf saida.pdf --conexao c.txt --empresa 2 "
        u"--habilitacao UE --habilitacao \" CHN\" --lote 7 --lote 7 --camara 101 --sem-conforme-para --assinaturas"_s));
    QVERIFY2(a.opcoes, qPrintable(a.erro));
    const Opcoes &o = *a.opcoes;
    QCOMPARE(int(o.relatorio), int(Relatorio::R08));
    QCOMPARE(o.linha, 3.0);
    // Day first: 10 November, not 11 October.
    QCOMPARE(o.data, QDate(2026, 11, 10));
    // value_or(-1) makes a company that was not read show up as a plain mismatch.
    QCOMPARE(o.empresa.value_or(-1), 2.0);
    QCOMPARE(o.habilitacoes, QStringList({u"UE"_s, u" CHN"_s})); // kept as typed, in order
    QCOMPARE(o.lotes, QStringList({u"7"_s, u"7"_s}));            // repeated values kept
    QCOMPARE(o.camaras, QStringList({u"101"_s}));
    QVERIFY(!o.conformePara);
    QVERIFY(o.assinaturas);
    QVERIFY(analisar({u"--help"_s}).ajuda);
    // The edges of the code range, and a code with leading zeros sent as its number.
    const Analise limites = analisar(QProcess::splitCommand(
        u"r10 --linha 2147483647 --data 10/11/2026 --pdf x.pdf --empresa 1 --lote 007 --camara 2147483647"_s));
    QVERIFY2(limites.opcoes, qPrintable(limites.erro));
    QCOMPARE(limites.opcoes->linha, 2147483647.0);
    QCOMPARE(limites.opcoes->empresa.value_or(-1), 1.0);
    // 007 comes out as 7, still held as text.
    QCOMPARE(limites.opcoes->lotes, QStringList({u"7"_s}));
    QCOMPARE(limites.opcoes->camaras, QStringList({u"2147483647"_s}));
    // o is still the first line, which asked for a PDF.
    QVERIFY(!o.impressora);

    // A printer queue instead of the file; "padrao" is the default printer.
    const Analise fila = analisar(QProcess::splitCommand(u"r10 --linha 1 --data 10/11/2026 --impressora kolva-pdf"_s));
    QVERIFY2(fila.opcoes, qPrintable(fila.erro));
    QCOMPARE(fila.opcoes->impressora.value_or(u"?"_s), u"kolva-pdf"_s);
    QCOMPARE(fila.opcoes->pdf, QString());
    const Analise padrao = analisar(QProcess::splitCommand(u"r10 --linha 1 --data 10/11/2026 --impressora padrao"_s));
    QVERIFY2(padrao.opcoes, qPrintable(padrao.erro));
    // The option is present but names no queue; had it been absent, value_or would give '?'.
    QCOMPARE(padrao.opcoes->impressora.value_or(u"?"_s), QString());
}

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_Opcoes)
#include "tst_opcoes.moc"
