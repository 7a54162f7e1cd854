// The headless command under bad conditions: failures that must not leak a password, hostile
// filter values that must not change a statement or crash, and several processes at once on one
// PostgreSQL database whose IN-list rows must never mix.

#include <testdb.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

// Each test starts the real command as a child process, so a crash there shows up as an exit
// status and does not end the test program. The _data slots supply the rows that the slot of the
// same name fetches, one call per row.
class tst_Confiabilidade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void secrets_data();
    void secrets();
    void hostile_data();
    void hostile();
    void parallelRunsNeverMix();

private:
    QString writeFile(const QByteArray &content, bool ownerOnly = true);
    // Holds every connection file, role file and PDF of the run; it is removed with the test
    // object.
    QTemporaryDir m_dir;
    // Numbers the files of writeFile, so a later file never overwrites one still in use.
    int m_files = 0;
};

// What one finished command left behind. The defaults describe a crash, so a Result that was never
// filled cannot pass for a success.
struct Result
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out, err;
};

// Returns at once, without waiting for the command, which lets several run together. The caller
// owns the process and hands it to finish, which deletes it.
static QProcess *startCommand(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    auto *process = new QProcess;
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(KOLVA_RELATORIO), args);
    return process;
}

static Result finish(QProcess *process)
{
    // In milliseconds: five minutes for one command.
    process->waitForFinished(300000);
    // Both output streams are copied out before the delete, since their buffers belong to the
    // process object.
    Result r{process->exitStatus(), process->exitCode(), QString::fromUtf8(process->readAllStandardOutput()),
             QString::fromUtf8(process->readAllStandardError())};
    delete process;
    return r;
}

// Starts one command and blocks until it ends, for the tests that need no overlap.
static Result runCommand(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return finish(startCommand(args, env));
}

// The PDF's text without the moment of issue, which differs between two runs of one report.
static QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    process.waitForFinished(60000);
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    // Only a date followed by a time is masked: "10/11/2026 14:05" becomes <momento>, while a lone
    // "10/11/2026" stays and is still compared.
    static const QRegularExpression moment(u"\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d(:\\d\\d)?"_s);
    return text.replace(moment, u"<momento>"_s);
}

// Every day log the command may have written beside itself.
static QString dayLogs()
{
    // Reads the whole LogPDV tree, so lines from earlier runs are included too. A folder that does
    // not exist gives an empty text.
    QString all;
    QDirIterator it(QFileInfo(QStringLiteral(KOLVA_RELATORIO)).absolutePath() + u"/LogPDV"_s, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

// Qt Test calls this before the other slots and runs none of them if it fails, so they can rely on
// the folder.
void tst_Confiabilidade::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString tst_Confiabilidade::writeFile(const QByteArray &content, bool ownerOnly)
{
    const QString path = m_dir.filePath(u"arquivo-%1.txt"_s.arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write a test file");
    file.write(content);
    file.close();
    // Set after writing, so the result does not depend on the umask. With ownerOnly false the
    // group and others may read the file, which is the state openToOthers reports as true.
    file.setPermissions(ownerOnly ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                        | QFileDevice::ReadGroup);
    return path;
}

// Four rows put the watched password in a connection that must fail with exit code 3. The last two
// use a working connection and pass the password as the role's, where the report must still come
// out with exit code 0.
void tst_Confiabilidade::secrets_data()
{
    QTest::addColumn<QString>("connection"); // %1 stands for the password under watch
    QTest::addColumn<QString>("roleFile");   // content of KOLVA_SENHA_PAPEL_ARQUIVO, if any
    QTest::addColumn<bool>("roleInEnvironment");
    QTest::addColumn<int>("exitCode");

    if (!kolva::test::postgresAvailable())
        return;
    const QString server = kolva::test::serverName(u"postgresql"_s);
    const QString good = kolva::test::connectionText(u"postgresql"_s, u"DEFAULT COMPANY=1"_s);
    // The two-argument arg replaces both markers in one pass: %2 becomes the server and %1 becomes
    // "%1" again, leaving the slot that secrets() fills later. A plain arg(server) would put the
    // server into %1, the lowest marker.
    QTest::newRow("wrong password")
        << u"SERVER NAME=%2\r\nUSER NAME=kolva_app\r\nPASSWORD=%1\r\nDEFAULT COMPANY=1\r\n"_s.arg(u"%1"_s, server)
        << QString() << false << 3;
    // Needs no arg call: the address is fixed and %1 is the only marker.
    QTest::newRow("server down")
        << u"SERVER NAME=postgresql://127.0.0.1:1/kolva\r\nUSER NAME=kolva_app\r\nPASSWORD=%1\r\nDEFAULT COMPANY=1\r\n"_s
        << QString() << false << 3;
    QTest::newRow("unknown user")
        << u"SERVER NAME=%2\r\nUSER NAME=ninguem\r\nPASSWORD=%1\r\nDEFAULT COMPANY=1\r\n"_s.arg(u"%1"_s, server)
        << QString() << false << 3;
    // The watched text sits between a quote with semicolon and a comment mark, so a message that
    // repeats only the middle of the password is still caught.
    QTest::newRow("password with quotes and semicolon")
        << u"SERVER NAME=%2\r\nUSER NAME=kolva_app\r\nPASSWORD=x';%1--\r\nDEFAULT COMPANY=1\r\n"_s.arg(u"%1"_s, server)
        << QString() << false << 3;
    // Loose permissions on the role file must not stop the report, hence exit code 0.
    QTest::newRow("role file readable by others") << good << u"%1"_s << false << 0;
    QTest::newRow("role password in environment") << good << QString() << true << 0;
}

void tst_Confiabilidade::secrets()
{
    QFETCH(QString, connection);
    QFETCH(QString, roleFile);
    QFETCH(bool, roleInEnvironment);
    QFETCH(int, exitCode);
    if (!kolva::test::postgresAvailable())
        QSKIP("PostgreSQL is not running (start it with scripts/pg start)");

    // Derived from the row's name, so that a hit in the logs, which all rows share, points to the
    // row that caused it.
    const QString secret = u"Segredo%1Vaza"_s.arg(QTest::currentDataTag() ? qHash(QByteArray(QTest::currentDataTag())) : 0u);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!roleFile.isEmpty())
        env.insert(u"KOLVA_SENHA_PAPEL_ARQUIVO"_s, writeFile(QString(roleFile).replace(u"%1"_s, secret).toUtf8(), false));
    if (roleInEnvironment)
        env.insert(u"KOLVA_SENHA_PAPEL"_s, secret);
    const QString pdf = m_dir.filePath(u"segredo.pdf"_s);
    // All rows use the same PDF path; without the removal, the check below could read the pages of
    // an earlier row.
    QFile::remove(pdf);
    const Result r = runCommand({u"r10"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s, u"--pdf"_s, pdf,
                                 u"--conexao"_s, writeFile(QString(connection).replace(u"%1"_s, secret).toUtf8())},
                                env);
    QCOMPARE(r.status, QProcess::NormalExit);
    // Shows the command's error output when the code differs, which a plain comparison would not.
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
    if (exitCode != 0)
        QVERIFY2(!r.err.trimmed().isEmpty(), "a failure says why");
    QVERIFY2(!r.err.contains(secret), qPrintable(r.err));
    QVERIFY(!r.out.contains(secret));
    QVERIFY(!dayLogs().contains(secret));
    // The failing rows may leave no PDF; where there is one, its pages are searched as well.
    if (QFile::exists(pdf))
        QVERIFY(!pdfText(pdf).contains(secret));
    QVERIFY(QDir(m_dir.path()).entryList({u"core*"_s}).isEmpty());
}

void tst_Confiabilidade::hostile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("connection"); // raw bytes; empty: the engine's usual text
    QTest::addColumn<int>("exitCode");          // -1: as the report with an unknown code; -2: any clean end
    QTest::addColumn<QString>("inError");

    const QStringList r08 = {u"r08"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s};
    const QStringList r10 = {u"r10"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s};
    // Codes H0' to H9999', each with a trailing apostrophe, so that both the size of the IN list
    // and the quoting are tried together.
    QStringList tenThousand;
    for (int i = 0; i < 10000; ++i)
        tenThousand << u"--habilitacao"_s << u"H%1'"_s.arg(i);
    // Seven values, each given to both reports, make fourteen rows per engine. The last one, 3999
    // apostrophes, must be accepted as a code, while the 100000 further down must be refused.
    const QStringList metacharacters = {u"' OR '1'='1"_s, u"1; DROP TABLE KOLVA_USER_SESSION --"_s,
                                        u"/* comentário */ 1"_s, u"1 -- resto"_s, u"\"\\%_*?"_s,
                                        u"') UNION SELECT NULL --"_s, QString(3999, u'\'')};
    for (const QString &engine : kolva::test::engines()) {
        // Fills the first column and returns the row, so each use below streams just the other
        // four. The engine in front keeps row names distinct between engines.
        auto row = [&](const QString &name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + u' ' + name)) << engine;
        };
        int n = 0;
        for (const QString &code : metacharacters) {
            ++n;
            row(u"r08 habilitação %1"_s.arg(n)) << (r08 + QStringList{u"--habilitacao"_s, code}) << QByteArray() << -1 << QString();
            row(u"r10 habilitação %1"_s.arg(n)) << (r10 + QStringList{u"--habilitacao"_s, code}) << QByteArray() << -1 << QString();
        }
        // Longer than any code column: refused, whichever way, but cleanly.
        row(u"r10 habilitação of 100000 quotes"_s) << (r10 + QStringList{u"--habilitacao"_s, QString(100000, u'\'')}) << QByteArray() << 2 << u"longo demais"_s;
        row(u"r08 10000 habilitações"_s) << (r08 + tenThousand) << QByteArray() << -1 << QString();
        row(u"r10 10000 habilitações"_s) << (r10 + tenThousand) << QByteArray() << -1 << QString();
        // The numeric rows mark the accepted range: 2147483647, the largest 32-bit integer, must
        // work as a lot, while -5 and values that overflow must give exit code 2 and name the
        // option.
        row(u"negative lot"_s) << (r10 + QStringList{u"--lote"_s, u"-5"_s}) << QByteArray() << 2 << u"--lote"_s;
        row(u"largest lot"_s) << (r08 + QStringList{u"--lote"_s, u"2147483647"_s}) << QByteArray() << -1 << QString();
        row(u"huge lot"_s) << (r08 + QStringList{u"--lote"_s, u"99999999999999999999"_s}) << QByteArray() << 2 << u"--lote"_s;
        row(u"huge chamber"_s) << (r10 + QStringList{u"--camara"_s, u"-99999999999"_s}) << QByteArray() << 2 << u"--camara"_s;
        // Years 1 and 9999 are real dates, so they get past the argument check and end with exit
        // code 1. 29 February 2027 does not exist, as 2027 is no leap year, and is refused with
        // exit code 2.
        row(u"year 1"_s) << QStringList{u"r08"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"01/01/0001"_s} << QByteArray() << 1 << QString();
        row(u"year 9999"_s) << QStringList{u"r08"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"31/12/9999"_s} << QByteArray() << 1 << QString();
        row(u"29 February 2027"_s) << QStringList{u"r08"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"29/02/2027"_s} << QByteArray() << 2 << u"29/02/2027"_s;
        row(u"huge line"_s) << QStringList{u"r08"_s, u"--linha"_s, u"1e300"_s, u"--data"_s, u"10/11/2026"_s} << QByteArray() << 2 << QString();
        // Raw bytes, because 0xff can never occur in UTF-8 and a QString could not carry it into
        // the file unchanged.
        row(u"invalid bytes in server name"_s) << r08 << QByteArray("SERVER NAME=\xff\xfe\x80postgresql://x\r\nUSER NAME=kolva_app\r\nDEFAULT COMPANY=1\r\n") << 3 << QString();
        row(u"invalid bytes in company"_s) << r08 << (kolva::test::connectionText(engine, QString()).toUtf8() + QByteArray("DEFAULT COMPANY=\xc3\x28\xff\r\n")) << -2 << QString();
        // The length 17 is given because the text has a NUL after 14 characters' worth of input;
        // without it the array would stop at "SERVER NAME=a".
        row(u"NUL and a long line"_s) << r08 << (QByteArray("SERVER NAME=a\0b\r\n", 17) + QByteArray(200000, 'x') + "\r\n") << 3 << QString();
    }
}

// Runs one row and judges it by its expected code: -2 and the exact codes are settled early, and
// -1 goes on to a second run with a harmless value for comparison.
void tst_Confiabilidade::hostile()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, connection);
    QFETCH(int, exitCode);
    QFETCH(QString, inError);
    KOLVA_REQUIRE_ENGINE(engine);

    // Written even when the row brings its own bytes, since the reference and whole-day runs below
    // connect with it.
    const QString usual = writeFile(kolva::test::connectionText(engine, u"DEFAULT COMPANY=1"_s).toUtf8());
    const QString conexao = connection.isEmpty() ? usual : writeFile(connection);
    const QString pdf = m_dir.filePath(u"hostil.pdf"_s);
    // Left from the previous row, the file would break the checks that a refused run writes no
    // PDF.
    QFile::remove(pdf);
    const Result r = runCommand(args + QStringList{u"--pdf"_s, pdf, u"--conexao"_s, conexao});
    QCOMPARE(r.status, QProcess::NormalExit);

    if (exitCode == -2) {
        QVERIFY2(r.exitCode >= 0 && r.exitCode <= 3, qPrintable(r.err.left(2000)));
        // Exit code 0 must come with a PDF; any other code needs an error text and no PDF.
        QVERIFY(r.exitCode == 0 ? QFile::exists(pdf) : !r.err.trimmed().isEmpty() && !QFile::exists(pdf));
        return;
    }
    if (exitCode >= 0) {
        QVERIFY2(r.exitCode == exitCode, qPrintable(u"exit %1: %2"_s.arg(r.exitCode).arg(r.err.left(2000))));
        QVERIFY(!QFile::exists(pdf)); // nothing half-written
        if (!inError.isEmpty())
            QVERIFY2(r.err.contains(inError), qPrintable(r.err.left(2000)));
        return;
    }
    // A hostile value is only a value: the report comes out as for a code nobody uses (same
    // exit status, same pages), so no statement read it as SQL.
    QStringList plain = args;
    // Stopping one short of the end keeps i + 1 inside the list. Each code becomes NINGUEM, so
    // 10000 pairs turn into 10000 equal ones.
    for (qsizetype i = 0; i + 1 < plain.size(); ++i) {
        if (plain.at(i) == u"--habilitacao"_s)
            plain[i + 1] = u"NINGUEM"_s;
    }
    plain.removeDuplicates(); // ten thousand unknown codes read as one
    // The largest-lot row has no code to replace, so its lot is swapped for an ordinary number
    // instead.
    if (plain.count(u"--habilitacao"_s) == 0 && args.contains(u"--lote"_s)) {
        const qsizetype at = plain.indexOf(u"--lote"_s);
        plain[at + 1] = u"123456"_s;
    }
    const QString plainPdf = m_dir.filePath(u"simples.pdf"_s);
    QFile::remove(plainPdf);
    const Result reference = runCommand(plain + QStringList{u"--pdf"_s, plainPdf, u"--conexao"_s, usual});
    QVERIFY2(r.exitCode == reference.exitCode,
             qPrintable(u"exit %1 against %2: %3"_s.arg(r.exitCode).arg(reference.exitCode).arg(r.err.left(2000))));
    // Equal codes alone would also accept two runs that both failed, so 2 and 3 are ruled out
    // here.
    QVERIFY2(r.exitCode <= 1, qPrintable(r.err.left(2000)));
    if (r.exitCode == 0)
        QCOMPARE(pdfText(pdf), pdfText(plainPdf));

    // Nothing lost: the whole day still reports as before.
    const Result day = runCommand({u"r08"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s, u"--pdf"_s, pdf,
                                   u"--conexao"_s, usual});
    // Run after each compared row, so damage done by a value such as the DROP TABLE one shows up
    // at that row.
    QVERIFY2(day.exitCode == 0, qPrintable(day.err));
    QVERIFY(pdfText(pdf).contains(u"2 - Resfriamento 02"_s));
}

// Runs eight filter combinations one by one, then all at once, and expects the same pages each
// time. Rows of one process leaking into another's IN list would change its chambers or situations
// and so its text.
void tst_Confiabilidade::parallelRunsNeverMix()
{
    if (!kolva::test::postgresAvailable())
        QSKIP("PostgreSQL is not running (start it with scripts/pg start)");
    const QString conexao = writeFile(kolva::test::connectionText(u"postgresql"_s, u"DEFAULT COMPANY=1"_s).toUtf8());
    const QStringList day = {u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s};
    const std::vector<QStringList> runs = {
        QStringList{u"r08"_s} + day,
        QStringList{u"r08"_s} + day + QStringList{u"--camara"_s, u"101"_s},
        QStringList{u"r08"_s} + day + QStringList{u"--camara"_s, u"102"_s},
        QStringList{u"r08"_s} + day + QStringList{u"--camara"_s, u"101"_s, u"--camara"_s, u"102"_s, u"--sem-conforme-para"_s},
        QStringList{u"r10"_s} + day,
        QStringList{u"r10"_s} + day + QStringList{u"--situacao"_s, u"conforme"_s},
        QStringList{u"r10"_s} + day + QStringList{u"--situacao"_s, u"nao-conforme"_s},
        QStringList{u"r10"_s} + day + QStringList{u"--camara"_s, u"102"_s},
    };
    // Round 0 is the run alone; the later rounds get their own names, so no two processes write to
    // one file.
    auto pdfOf = [&](size_t i, int round) { return m_dir.filePath(u"paralelo-%1-%2.pdf"_s.arg(i).arg(round)); };

    // Alone first: the reference text of each run.
    QStringList alone;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Result r = runCommand(runs[i] + QStringList{u"--pdf"_s, pdfOf(i, 0), u"--conexao"_s, conexao});
        QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(r.err));
        // A run that ends with exit code 1 is remembered as an empty text, which the rounds below
        // read as "no report expected".
        alone << (r.exitCode == 0 ? pdfText(pdfOf(i, 0)) : QString());
    }
    // At least five of the eight texts must differ. If the filters made no difference, mixed rows
    // would go unnoticed; runs without a report count together as one text.
    QVERIFY2(QSet<QString>(alone.cbegin(), alone.cend()).size() > 4, "the filters give different reports");

    for (int round = 1; round <= 3; ++round) {
        std::vector<QProcess *> processes;
        // All eight are started before the first is waited for; calling runCommand here would run
        // them in turn and test nothing in parallel.
        for (size_t i = 0; i < runs.size(); ++i)
            processes.push_back(startCommand(runs[i] + QStringList{u"--pdf"_s, pdfOf(i, round), u"--conexao"_s, conexao}));
        for (size_t i = 0; i < runs.size(); ++i) {
            const Result r = finish(processes[i]);
            QCOMPARE(r.status, QProcess::NormalExit);
            // A run must produce a report exactly when it did so alone, so rows gained or lost
            // through another process also show in the exit code.
            QVERIFY2((r.exitCode == 0) == !alone.at(i).isEmpty(), qPrintable(r.err));
            if (r.exitCode == 0)
                QVERIFY2(pdfText(pdfOf(i, round)) == alone.at(i), qPrintable(u"run %1, round %2"_s.arg(i).arg(round)));
        }
    }
}

// Uses a QCoreApplication, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Confiabilidade)
#include "tst_confiabilidade.moc"
