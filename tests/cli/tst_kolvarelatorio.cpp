// The headless command as a plant's scheduler runs it: exit statuses, messages, and the PDF's
// text, on the embedded sample plant and on PostgreSQL.

#include <testdb.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStringDecoder>
#include <QTest>

#include <report/archive.h>

#include <sys/stat.h> // mkfifo

using namespace Qt::StringLiterals;

// Starts the command as a separate process and judges it from outside, by its exit status, its two
// output streams and the files it leaves. Where a test has a _data method, Qt Test calls that
// first to fill a table, and the test body then runs once per row and fetches its columns by name.
// Connection files and one reusable archive live in a temporary folder shared by the whole object,
// while tests that compare a folder before and after a run make a fresh one for themselves.
// Placeholders such as "@" in the argument lists are turned into real paths only inside the test
// body, because that folder does not exist while the table is built.
class tst_KolvaRelatorio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void run_data();
    void run();
    void secretsStayOut();
    void recordsThatProveThemselves_data();
    void recordsThatProveThemselves();
    void refusedBeforeConnecting_data();
    void refusedBeforeConnecting();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void manifestStaysJson_data();
    void manifestStaysJson();
    void oneStatusPerKind_data();
    void oneStatusPerKind();
    void concurrentRunsLeaveOneWholePdf();

private:
    // An empty text stands for the sample connection of the engine. With a text of its own, the
    // engine name serves only as part of the file name.
    QString connectionFile(const QString &engine, const QString &text = {});
    QString realArchive();
    // Shared by the tests and removed with the object, so a name reused in it can still hold an
    // earlier row's file.
    QTemporaryDir m_dir;
};

// Stays an aggregate despite the default value, which lets runCommand and tool return it as a
// brace list in the order status, standard output, standard error.
struct Result
{
    int exitCode = -1;
    QString out, err;
};

// The command, or with fileSizeBlocks > 0 the command under a file-size limit of that many
// 512-byte blocks (a disk that fills up part-way through a write).
static Result runCommand(const QStringList &args, const QString &serverTime = {}, int fileSizeBlocks = 0)
{
    QProcess process;
    // Setting a process environment replaces the inherited one entirely, so the variable is added
    // to a copy of the system's. With only that variable the child would lose PATH and the rest.
    if (!serverTime.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KOLVA_HORA_SERVIDOR"_s, serverTime);
        process.setProcessEnvironment(env);
    }
    // The limit belongs to the shell and is inherited through exec, which also makes the status
    // that of the command itself. The program path is the shell's $0 and the arguments are "$@",
    // quoted so that a path with spaces stays one argument. With 8 the script reads: ulimit -f 8;
    // exec "$0" "$@".
    if (fileSizeBlocks > 0)
        process.start(u"sh"_s, QStringList{u"-c"_s, u"ulimit -f %1; exec \"$0\" \"$@\""_s.arg(fileSizeBlocks),
                                           QStringLiteral(KOLVA_RELATORIO)} + args);
    else
        process.start(QStringLiteral(KOLVA_RELATORIO), args);
    // The limit is in milliseconds, two minutes. QProcess buffers both streams meanwhile, so they
    // can be read whole afterwards.
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The final "-" sends the text to standard output instead of a file, and -layout keeps words that
// share a printed line together. If the tool yields nothing the result is empty, and a search for
// an expected text then fails.
static QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A failure here makes Qt Test skip the test functions, which could not write their files anyway.
void tst_KolvaRelatorio::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString tst_KolvaRelatorio::connectionFile(const QString &engine, const QString &text)
{
    // The hash of the text is part of the name, so one engine can have the sample file and a
    // special one side by side. The same text leads to the same path and is simply written again.
    const QString path = m_dir.filePath(engine + u"-"_s + QString::number(qHash(text)) + u".txt"_s);
    QFile file(path);
    // The QVERIFY macros return without a value and cannot be used in a function that returns a
    // QString, so a failure aborts the program.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write connection file");
    file.write((text.isEmpty() ? kolva::test::connectionText(engine, u"DEFAULT COMPANY=1"_s) : text).toLocal8Bit());
    // Readable by the owner alone, since the text can hold a password. The content is flushed when
    // the QFile is destroyed on return, before a caller can pass the path on.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// Builds the same set of rows for each engine. The order of the columns is the order in which
// every row must stream its values, the engine first.
void tst_KolvaRelatorio::run_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("inPdf");    // texts the PDF must hold
    QTest::addColumn<QString>("inError");      // a part of standard error

    const QStringList day = {u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s};
    for (const QString &engine : kolva::test::engines()) {
        // Streams the engine and hands back the row, so each use goes on with the arguments. The
        // reference must be spelt out as the return type, because a deduced one would try to copy
        // the QTestData. A row is named, for example, "sqlite r08 whole day".
        auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(engine + u' ' + QLatin1StringView(name))) << engine; };
        row("r08 whole day") << (QStringList{u"r08"_s} + day) << 0
                             << QStringList{u"Mapeamento de Câmaras de Resfriamento"_s, u"1 - Resfriamento 01"_s,
                                            u"2 - Resfriamento 02"_s, u"<Todas>"_s}
                             << QString();
        row("r08 one chamber") << (QStringList{u"r08"_s} + day + QStringList{u"--camara"_s, u"102"_s}) << 0
                               << QStringList{u"2 - Resfriamento 02"_s} << QString();
        row("r10 whole day") << (QStringList{u"r10"_s} + day) << 0
                             << QStringList{u"Registro de pH em Meias Carcaças"_s, u"1 - Resfriamento 01"_s,
                                            u"Todas"_s}
                             << QString();
        row("r10 conforme") << (QStringList{u"r10"_s} + day + QStringList{u"--situacao"_s, u"conforme"_s}) << 0
                            << QStringList{u"Conforme"_s} << QString();
        // A valid date without data is status 1, apart from the 2 of a wrong argument, and still
        // no PDF may appear.
        row("r08 nothing that day") << QStringList{u"r08"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"11/11/2026"_s} << 1
                                    << QStringList() << u"Nenhum Mapeamento Encontrado Nesta Data! "_s;
        // The message must quote the value as it was typed, so that the operator can find it.
        row("bad date") << QStringList{u"r10"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"32/11/2026"_s} << 2
                        << QStringList() << u"'32/11/2026'"_s;
        row("line not allowed") << QStringList{u"r10"_s, u"--linha"_s, u"999"_s, u"--data"_s, u"10/11/2026"_s} << 2
                                << QStringList() << u"999"_s;
        // The lot is a piece of SQL instead of a number. It must end as a wrong argument, with the
        // option named in the message.
        row("hostile lot") << (QStringList{u"r08"_s} + day + QStringList{u"--lote"_s, u"1 OR 1=1"_s}) << 2
                           << QStringList() << u"--lote"_s;
    }
}

void tst_KolvaRelatorio::run()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, inPdf);
    QFETCH(QString, inError);
    KOLVA_REQUIRE_ENGINE(engine);

    const QString pdf = m_dir.filePath(u"saida.pdf"_s);
    // Every row writes to this one path. A PDF left by an earlier row would break the check that a
    // failed run leaves none, and could pass its text off as that of the current run.
    QFile::remove(pdf);
    const Result r = runCommand(args + QStringList{u"--pdf"_s, pdf, u"--conexao"_s, connectionFile(engine)});
    QVERIFY2(r.exitCode == exitCode, qPrintable(u"exit %1: %2"_s.arg(r.exitCode).arg(r.err)));
    if (!inError.isEmpty())
        QVERIFY2(r.err.contains(inError), qPrintable(r.err));
    if (exitCode != 0) {
        QVERIFY(!QFile::exists(pdf)); // nothing half-written
        return;
    }
    // On success standard output holds the path of the PDF and nothing else but surrounding white
    // space, so a script can take it as it is.
    QCOMPARE(r.out.trimmed(), pdf);
    const QString text = pdfText(pdf);
    for (const QString &expected : inPdf)
        QVERIFY2(text.contains(expected), qPrintable(expected));
}

// Needs a server that checks passwords, hence PostgreSQL only. The password is a distinctive
// string, so finding it in either stream can only mean that it leaked.
void tst_KolvaRelatorio::secretsStayOut()
{
    KOLVA_REQUIRE_ENGINE(u"postgresql"_s);
    // A wrong password: a database error (3), and the password appears nowhere.
    const QString password = u"SenhaQueNaoVaza-8812"_s;
    // Written out by hand instead of taken from connectionText, to join the real server name to a
    // password that is wrong.
    const QString text = u"SERVER NAME="_s + kolva::test::serverName(u"postgresql"_s)
        + u"\r\nUSER NAME=kolva_app\r\nPASSWORD="_s + password + u"\r\nDEFAULT COMPANY=1\r\n"_s;
    const Result r = runCommand({u"r10"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s, u"--pdf"_s,
                                 m_dir.filePath(u"x.pdf"_s), u"--conexao"_s, connectionFile(u"postgresql"_s, text)});
    QCOMPARE(r.exitCode, 3);
    // Shows that the password did reach the server and was turned down. Without this, the two
    // checks below would also pass for a run that failed before using it.
    QVERIFY2(r.err.contains(u"password authentication failed"_s), qPrintable(r.err));
    QVERIFY(!r.err.contains(password));
    QVERIFY(!r.out.contains(password));
    // No password on the command line either.
    QCOMPARE(runCommand({u"r10"_s, u"--senha"_s, password}).exitCode, 2);
}

// A file that cannot be opened gives the same empty bytes as an empty file, so callers compare the
// result with known content.
static QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a helper program found through PATH, such as pdfinfo or qpdf, with the inherited
// environment and a limit of one minute.
static Result tool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

void tst_KolvaRelatorio::recordsThatProveThemselves_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("report");
    for (const QString &engine : kolva::test::engines())
        for (const QString &report : {u"r08"_s, u"r10"_s})
            QTest::addRow("%s %s", qPrintable(engine), qPrintable(report)) << engine << report;
}

// A run writes a PDF, an archive and a manifest: the manifest states the run and the digests
// of both files; the archive opened again prints the very same PDF; on the embedded server
// with its clock fixed a second run gives the same bytes; PDF/A is identified and sound.
void tst_KolvaRelatorio::recordsThatProveThemselves()
{
    QFETCH(QString, engine);
    QFETCH(QString, report);
    KOLVA_REQUIRE_ENGINE(engine);
    const QString pdf = m_dir.filePath(u"registro.pdf"_s), archive = m_dir.filePath(u"registro.raf"_s),
                  manifest = m_dir.filePath(u"registro.json"_s);
    // Holds what defines the report but none of the outputs, so that the second run below can
    // repeat it exactly with another PDF path.
    const QStringList run = {report, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s, u"--lote"_s, u"3"_s,
                             u"--conexao"_s, connectionFile(engine)};
    const QString fixedTime = u"2026-11-10 18:05:09"_s; // the embedded server's clock
    Result r = runCommand(run + QStringList{u"--pdf"_s, pdf, u"--arquivo-relatorio"_s, archive, u"--manifesto"_s, manifest},
                          fixedTime);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QByteArray pdfBytes = contents(pdf);

    // Text that is not JSON gives an empty object, and the comparison of the report name then
    // fails.
    const QJsonObject m = QJsonDocument::fromJson(contents(manifest)).object();
    QCOMPARE(m.value(u"relatorio"_s).toString(), report.toUpper());
    QCOMPARE(m.value(u"linha"_s).toString(), u"1"_s);
    QCOMPARE(m.value(u"data"_s).toString(), u"10/11/2026"_s);
    QCOMPARE(m.value(u"filtros"_s).toObject().value(u"Lotes"_s).toString(), u"3"_s);
    QCOMPARE(m.value(u"banco"_s).toString(), engine);
    QVERIFY(!m.value(u"usuario"_s).toString().isEmpty());
    QVERIFY(!m.value(u"empresa"_s).toString().isEmpty());
    // A missing or non-numeric entry reads as 0, so this also proves that the count is there.
    QVERIFY(m.value(u"meiasCarcacas"_s).toInt() > 0);
    const QJsonArray files = m.value(u"arquivos"_s).toArray();
    QCOMPARE(files.size(), 2);
    for (const QString &file : {pdf, archive}) {
        // Looks the entry up by its path, so the order of the files in the manifest is free.
        // Together with the size of 2, it shows that the list holds these two files and no other.
        const auto entry = std::find_if(files.begin(), files.end(), [&](const QJsonValue &v) {
            return v.toObject().value(u"arquivo"_s).toString() == file;
        });
        QVERIFY(entry != files.end());
        // The digest is computed again from the bytes on disk. toHex gives lower-case digits, so
        // the manifest must use them too.
        QCOMPARE(entry->toObject().value(u"sha256"_s).toString(),
                 QString::fromLatin1(QCryptographicHash::hash(contents(file), QCryptographicHash::Sha256).toHex()));
    }
    // ISO dates make the output independent of the locale and comparable with the server time in
    // the manifest.
    const QString info = tool(u"pdfinfo"_s, {u"-isodates"_s, pdf}).out;
    // The line break at the end of the pattern makes the number match whole: with 1 page, "Pages:
    // 12" does not pass.
    QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+%1\n"_s.arg(m.value(u"paginas"_s).toInt()))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(u"Subject:\\s+Linha: 1; Data: 10/11/2026; Lotes: 3"_s)), qPrintable(info));
    // The user name is escaped because a dot or a backslash in it would otherwise act as part of
    // the pattern.
    QVERIFY2(info.contains(QRegularExpression(u"Author:\\s+"_s + QRegularExpression::escape(m.value(u"usuario"_s).toString()))),
             qPrintable(info));
    // Only the embedded server takes its clock from fixedTime. On another engine the time varies,
    // so neither it nor the bytes of a second run can be foreseen.
    if (engine == u"sqlite"_s) {
        QCOMPARE(m.value(u"horaServidor"_s).toString(), u"2026-11-10T18:05:09"_s);
        QVERIFY2(info.contains(u"2026-11-10T18:05:09"_s), qPrintable(info));
        // The same data and the same server time: the same bytes.
        const QString again = m_dir.filePath(u"de-novo.pdf"_s);
        // This run asks for neither archive nor manifest and writes under another name, so equal
        // bytes also show that none of this finds its way into the PDF.
        QCOMPARE(runCommand(run + QStringList{u"--pdf"_s, again}, fixedTime).exitCode, 0);
        QVERIFY(contents(again) == pdfBytes);
    }

    // The archive, opened again: the same pages to the byte.
    const QString fromArchive = m_dir.filePath(u"do-arquivo.pdf"_s);
    // No connection file is given: the archive alone must be enough to print the pages.
    r = runCommand({u"abrir"_s, archive, u"--pdf"_s, fromArchive});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(contents(fromArchive) == pdfBytes);

    // PDF/A from the archive: identified in the XMP, sound to qpdf.
    const QString pdfa = m_dir.filePath(u"pdfa.pdf"_s);
    QCOMPARE(runCommand({u"abrir"_s, archive, u"--pdf"_s, pdfa, u"--pdfa"_s}).exitCode, 0);
    const QString meta = tool(u"pdfinfo"_s, {u"-meta"_s, pdfa}).out;
    QVERIFY2(meta.contains(u"pdfaid:part=\"1\" pdfaid:conformance=\"B\""_s), qPrintable(meta));
    // qpdf ends with a status other than 0 for warnings as well as errors, so 0 means that it
    // found neither.
    const Result check = tool(u"qpdf"_s, {u"--check"_s, pdfa});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));

    // A damaged archive is refused: nothing is written.
    QByteArray damaged = contents(archive);
    // XOR with 1 flips the lowest bit, so the byte is sure to change while the size stays the
    // same. In an archive of 1001 bytes it is the byte at index 500, and 0x41 there would become
    // 0x40.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 1);
    const QString bad = m_dir.filePath(u"danificado.raf"_s), none = m_dir.filePath(u"nada.pdf"_s);
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    // Closing flushes the bytes; the command must find the whole damaged file when it starts.
    f.close();
    r = runCommand({u"abrir"_s, bad, u"--pdf"_s, none});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(u"danificado"_s), qPrintable(r.err));
    QVERIFY(!QFile::exists(none));
}

// Every entry of a folder with its kind and bytes: what a refused or failed run must leave as found.
static QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Sorted by name, so two snapshots compare equal whatever order the file system lists the
    // entries in.
    QMap<QString, QByteArray> entries;
    // The System flag is what brings FIFOs into the list. Only the folder itself is read, not its
    // subfolders.
    const QFileInfoList infos = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : infos) {
        // Links come first because isFile follows them and would report a link as the file it
        // points to. A FIFO is none of these kinds and ends as "other" without being opened, since
        // reading it would wait for a writer.
        if (info.isSymLink())
            entries.insert(info.fileName(), "link to " + info.symLinkTarget().toUtf8());
        else if (info.isFile())
            entries.insert(info.fileName(), contents(info.filePath()));
        else
            entries.insert(info.fileName(), info.isDir() ? "folder" : "other");
    }
    return entries;
}

void tst_KolvaRelatorio::refusedBeforeConnecting_data()
{
    QTest::addColumn<QStringList>("args"); // "@" at the start of a value: a file of the row's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("inError");

    // The connection text names a server nobody answers at: a run that got as far as connecting
    // ends with 3, so a 2 shows the refusal came first.
    const QStringList r10 = {u"r10"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s, u"--conexao"_s, u"@conexao.txt"_s};
    const QString notPlain = u"não é um arquivo comum"_s, same = u"mesmo arquivo"_s;
    // The counterpart of the other rows: the same base arguments with an acceptable output get as
    // far as the server and end with 3. A 2 elsewhere is therefore due to what that row changes.
    QTest::newRow("sound outputs reach the server") << r10 + QStringList{u"--pdf"_s, u"@novo.pdf"_s} << 3 << QString();
    QTest::newRow("pdf on a FIFO") << r10 + QStringList{u"--pdf"_s, u"@fifo"_s} << 2 << notPlain;
    QTest::newRow("pdf on a folder") << r10 + QStringList{u"--pdf"_s, u"@pasta"_s} << 2 << u"--pdf"_s;
    QTest::newRow("archive on a FIFO") << r10 + QStringList{u"--arquivo-relatorio"_s, u"@fifo"_s} << 2 << notPlain;
    QTest::newRow("manifest on a FIFO") << r10 + QStringList{u"--pdf"_s, u"@novo.pdf"_s, u"--manifesto"_s, u"@fifo"_s} << 2
                                        << notPlain;
    QTest::newRow("opened archive to a FIFO") << QStringList{u"abrir"_s, u"@modelo.raf"_s, u"--pdf"_s, u"@fifo"_s} << 2 << notPlain;
    // Neither path exists yet, so the clash has to be seen from the paths, without a file on disk
    // to compare.
    QTest::newRow("pdf and manifest on one new file")
        << r10 + QStringList{u"--pdf"_s, u"@novo.pdf"_s, u"--manifesto"_s, u"@novo.pdf"_s} << 2 << same;
    QTest::newRow("pdf and archive on one file")
        << r10 + QStringList{u"--pdf"_s, u"@antigo.pdf"_s, u"--arquivo-relatorio"_s, u"@antigo.pdf"_s} << 2 << same;
    // The link points to antigo.pdf, so two different names lead to one existing file.
    QTest::newRow("one file through a link")
        << r10 + QStringList{u"--pdf"_s, u"@ligacao.pdf"_s, u"--manifesto"_s, u"@antigo.pdf"_s} << 2 << same;
    // The file is new but its folder is reached once through a link, so the folder has to be
    // resolved before the paths can be compared.
    QTest::newRow("one new file through a linked folder")
        << r10 + QStringList{u"--pdf"_s, u"@pasta-ligada/novo.pdf"_s, u"--manifesto"_s, u"@pasta/novo.pdf"_s} << 2 << same;
    QTest::newRow("one file spelt two ways")
        << r10 + QStringList{u"--pdf"_s, u"@pasta/../antigo.pdf"_s, u"--manifesto"_s, u"@./antigo.pdf"_s} << 2 << same;
    // The message about the same file is expected although modelo.raf holds plain text and is no
    // archive that could be opened.
    QTest::newRow("output on the opened archive") << QStringList{u"abrir"_s, u"@modelo.raf"_s, u"--pdf"_s, u"@modelo.raf"_s} << 2
                                                  << same;
    QTest::newRow("manifest on the opened archive")
        << QStringList{u"abrir"_s, u"@modelo.raf"_s, u"--pdf"_s, u"@novo.pdf"_s, u"--manifesto"_s, u"@modelo.raf"_s} << 2 << same;
    QTest::newRow("output on the connection file") << r10 + QStringList{u"--pdf"_s, u"@conexao.txt"_s} << 2 << same;
    for (const char *option : {"--empresa", "--linha", "--lote", "--camara"})
        for (const char *value : {"1.5", "0.9999999999", "abc", "0", "4294967297"}) {
            QStringList args = r10 + QStringList{u"--pdf"_s, u"@novo.pdf"_s};
            // The base arguments already hold --linha, so its value is replaced; appending would
            // give the option twice. The other three options are not there yet and are added.
            if (qstrcmp(option, "--linha") == 0)
                args[2] = QString::fromLatin1(value);
            else
                args << QString::fromLatin1(option) << QString::fromLatin1(value);
            QTest::addRow("%s %s", option, value) << args << 2 << u"%1: '%2'"_s.arg(QLatin1StringView(option), QLatin1StringView(value));
        }
}

// Outputs that are not plain files, outputs on one another or on an input, and codes that are
// not whole numbers: refused with 2 before any connection, every file of the folder as it was.
void tst_KolvaRelatorio::refusedBeforeConnecting()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, inError);

    // A fresh folder for each row, so the comparison at the end sees only what this run did.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(u"conexao.txt"_s, "SERVER NAME=postgresql://127.0.0.1:1/kolva\r\nUSER NAME=kolva_app\r\nDEFAULT COMPANY=1\r\n");
    write(u"antigo.pdf"_s, "%PDF-1.4 o relatório de ontem");
    write(u"modelo.raf"_s, "um arquivo de relatório");
    QVERIFY(QDir(folder.path()).mkdir(u"pasta"_s));
    // The first argument is the existing target and the second the link to make.
    QVERIFY(QFile::link(folder.filePath(u"antigo.pdf"_s), folder.filePath(u"ligacao.pdf"_s)));
    QVERIFY(QFile::link(folder.filePath(u"pasta"_s), folder.filePath(u"pasta-ligada"_s)));
    // Nobody reads from this FIFO, so a command that opened it for writing would hang instead of
    // ending with 2.
    QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(u"fifo"_s)).constData(), 0600), 0);
    // Taken once everything is in place and before the command starts; anything made later would
    // count as a change by the command.
    const auto before = snapshot(folder.path());

    // The rest is joined on as it stands, so the odd spellings survive: "@pasta/../antigo.pdf"
    // becomes the folder's path followed by /pasta/../antigo.pdf.
    for (QString &arg : args)
        if (arg.startsWith(u'@'))
            arg = folder.path() + u'/' + arg.mid(1);
    const Result r = runCommand(args);
    QVERIFY2(r.exitCode == exitCode, qPrintable(u"exit %1: %2"_s.arg(r.exitCode).arg(r.err)));
    QVERIFY2(r.err.contains(inError), qPrintable(r.err));
    QCOMPARE(snapshot(folder.path()), before);
    // The snapshot does not look into subfolders, so pasta, which the linked-folder row aims at,
    // is checked separately.
    QVERIFY(snapshot(folder.filePath(u"pasta"_s)).isEmpty());
}

void tst_KolvaRelatorio::failedWriteKeepsOldFile_data()
{
    // "#" stands for a real archive. The target column names the file that "@" becomes, which
    // already exists when the command runs.
    QTest::addColumn<QStringList>("args"); // "@" stands for the file under the limit
    QTest::addColumn<QString>("target");

    const QStringList day = {u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s};
    QTest::newRow("pdf of an opened archive") << QStringList{u"abrir"_s, u"#"_s, u"--pdf"_s, u"@"_s} << u"relatorio.pdf"_s;
    QTest::newRow("pdf/a of an opened archive") << QStringList{u"abrir"_s, u"#"_s, u"--pdf"_s, u"@"_s, u"--pdfa"_s}
                                                << u"relatorio.pdf"_s;
    QTest::newRow("pdf of a run") << QStringList{u"r08"_s} + day + QStringList{u"--pdf"_s, u"@"_s} << u"relatorio.pdf"_s;
    QTest::newRow("archive of a run") << QStringList{u"r10"_s} + day + QStringList{u"--arquivo-relatorio"_s, u"@"_s}
                                      << u"relatorio.raf"_s;
}

// An archive of a real run on the sample plant, made once.
QString tst_KolvaRelatorio::realArchive()
{
    const QString archive = m_dir.filePath(u"limite.raf"_s);
    if (!QFile::exists(archive)) {
        const Result r = runCommand({u"r10"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s, u"--conexao"_s,
                                     connectionFile(u"sqlite"_s), u"--arquivo-relatorio"_s, archive});
        if (r.exitCode != 0)
            qFatal("the sample plant's R10 failed: %s", qPrintable(r.err));
    }
    return archive;
}

// A write stopped by a full disk (a file-size limit here) ends with 4; the old file keeps its
// bytes and no temporary file is left beside it.
void tst_KolvaRelatorio::failedWriteKeepsOldFile()
{
    QFETCH(QStringList, args);
    QFETCH(QString, target);

    const QString archive = realArchive();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(target);
    const QByteArray old = "o arquivo de ontem, que um inspetor já assinou";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(old);
    f.close();
    // A placeholder here is the whole argument, and anything else stays as it is.
    for (QString &arg : args)
        arg = arg == u"@"_s ? file : arg == u"#"_s ? archive : arg;
    // Only a report run needs the plant; abrir takes its data from the archive.
    if (args.first() != u"abrir"_s)
        args << u"--conexao"_s << connectionFile(u"sqlite"_s);

    // The same run without the limit writes more than the limit allows.
    const Result whole = runCommand(args);
    QVERIFY2(whole.exitCode == 0, qPrintable(whole.err));
    // The limit used below is 8 blocks of 512 bytes, 4096 in all. A smaller output would fit under
    // it, and the failure would never come about.
    QVERIFY(QFileInfo(file).size() > 8 * 512);

    // The run without the limit has replaced the old file, so it is put back first. WriteOnly
    // truncates, leaving exactly the old bytes.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(old);
    f.close();
    const Result r = runCommand(args, {}, 8);
    QVERIFY2(r.exitCode == 4, qPrintable(u"exit %1: %2"_s.arg(r.exitCode).arg(r.err)));
    QVERIFY2(r.err.contains(QFileInfo(file).fileName()), qPrintable(r.err));
    QCOMPARE(contents(file), old);
    // Hidden entries are listed as well, so a temporary file whose name starts with a dot would be
    // noticed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{target});
}

void tst_KolvaRelatorio::manifestStaysJson_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("recorded"); // the value as the manifest gives it back
    // For values that must come back unchanged: the one string serves as both input and
    // expectation.
    auto same = [](const char *name, const QString &value) { QTest::newRow(name) << value << value; };
    // The space after \x01 ends the escape; without it the 4 would be read as another hexadecimal
    // digit.
    same("control characters", u"3\x01 4\x1F\x7F"_s);
    same("tab and line breaks", u"3\t4\r\n5"_s);
    same("quotes, backslash and markup", u"\"3\" '4' \\ <5> & ]]> </script>"_s);
    // This character needs two UTF-16 units in a QString, a proper surrogate pair, unlike the lone
    // halves in the last row.
    same("outside the basic plane", QString::fromUcs4(U"3 \U0001F404"));
    // The archive keeps the document's info in UTF-8, which cannot carry a lone half of a
    // surrogate pair: it comes back as "?", and the manifest holds no escaped half either.
    QTest::newRow("unpaired surrogates") << (u"3"_s + QChar(0xD800) + u"4"_s + QChar(0xDC00)) << u"3?4?"_s;
}

// A filter value holding anything at all leaves the manifest valid JSON in UTF-8 that gives the
// value back. The value comes from an archive, which may have been made anywhere.
void tst_KolvaRelatorio::manifestStaysJson()
{
    QFETCH(QString, value);
    QFETCH(QString, recorded);
    using namespace kolva::report;
    // The document is built directly with the report library, because such values could not pass
    // the command's own checks on --linha and --lote. One empty page is enough, as only the info
    // matters here.
    Document doc(297, 210);
    doc.setInfo({u"R10"_s, u"R10 - Registro de pH em Meias Carcaças"_s, u"inspetor"_s,
                 QDateTime(QDate(2026, 11, 10), QTime(8, 0), Qt::OffsetFromUTC, -3 * 3600),
                 {{u"Linha"_s, value}, {u"Lotes"_s, value}}});
    doc.appendPage(Page());
    doc.finish(false);
    const QString archive = m_dir.filePath(u"filtros.raf"_s), pdf = m_dir.filePath(u"filtros.pdf"_s),
                  manifest = m_dir.filePath(u"filtros.json"_s);
    writeArchive(doc, archive);
    const Result r = runCommand({u"abrir"_s, archive, u"--pdf"_s, pdf, u"--manifesto"_s, manifest});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QByteArray bytes = contents(manifest);
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(bytes);
    QVERIFY2(!utf8.hasError(), bytes.constData());
    QVERIFY2(!QString::fromLatin1(bytes).contains(QRegularExpression(u"\\\\u[dD][89a-fA-F]"_s)), bytes.constData());
    QJsonParseError error;
    const QJsonObject m = QJsonDocument::fromJson(bytes, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    // The value is checked in both places where it appears, among the filters and as the line at
    // the top level.
    QCOMPARE(m.value(u"filtros"_s).toObject().value(u"Lotes"_s).toString(), recorded);
    QCOMPARE(m.value(u"linha"_s).toString(), recorded);
}

void tst_KolvaRelatorio::oneStatusPerKind_data()
{
    // In the arguments: "@" starts a file of the row's folder, "#" is a real archive, "~" the
    // sample plant's connection file, "!" one naming a server nobody answers at.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");

    const QStringList r08 = {u"r08"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s};
    const QStringList r10 = {u"r10"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"10/11/2026"_s};
    const QStringList abrir = {u"abrir"_s, u"#"_s};
    // The two lists differ only in the connection file, so a row can change from a working plant
    // to a dead server and leave the rest alone.
    const QStringList plant = {u"--conexao"_s, u"~"_s}, nobody = {u"--conexao"_s, u"!"_s};
    const QStringList pdf = {u"--pdf"_s, u"@novo.pdf"_s};

    QTest::newRow("r10 written") << r10 + pdf + plant << 0;
    QTest::newRow("r10 archive only") << r10 + QStringList{u"--arquivo-relatorio"_s, u"@novo.raf"_s} + plant << 0;
    QTest::newRow("abrir written") << abrir + pdf + QStringList{u"--manifesto"_s, u"@novo.json"_s} << 0;

    QTest::newRow("r08 nothing to report") << QStringList{u"r08"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"11/11/2026"_s} + pdf + plant
                                           << 1;

    QTest::newRow("r10 unknown option") << r10 + pdf + plant + QStringList{u"--cor"_s} << 2;
    QTest::newRow("abrir unknown option") << abrir + pdf + QStringList{u"--cor"_s} << 2;
    QTest::newRow("r08 no output") << r08 + plant << 2;
    QTest::newRow("abrir no output") << abrir << 2;
    // The form is right but February has no day 31, so checking the pattern alone would not be
    // enough.
    QTest::newRow("r08 bad date") << QStringList{u"r08"_s, u"--linha"_s, u"1"_s, u"--data"_s, u"31/02/2026"_s} + pdf + plant << 2;
    QTest::newRow("r10 connection file not there") << r10 + pdf + QStringList{u"--conexao"_s, u"@nada.txt"_s} << 2;
    QTest::newRow("abrir archive not there") << QStringList{u"abrir"_s, u"@nada.raf"_s} + pdf << 2;
    QTest::newRow("abrir damaged archive") << QStringList{u"abrir"_s, u"@danificado.raf"_s} + pdf << 2;
    QTest::newRow("abrir folder") << QStringList{u"abrir"_s, u"@pasta"_s} + pdf << 2;
    // The same archive gives 2 when the output is a PDF. With a printer that cannot be reached the
    // status is 4, which shows which check comes first.
    QTest::newRow("abrir printer, damaged archive")
        << QStringList{u"abrir"_s, u"@danificado.raf"_s, u"--impressora"_s, u"padrao"_s} << 4; // the queue first

    QTest::newRow("r08 server not answering") << r08 + pdf + nobody << 3;
    QTest::newRow("r10 server not answering") << r10 + pdf + nobody << 3;
    QTest::newRow("r10 archive only, server not answering")
        << r10 + QStringList{u"--arquivo-relatorio"_s, u"@novo.raf"_s} + nobody << 3;

    QTest::newRow("r10 pdf in a folder not there") << r10 + QStringList{u"--pdf"_s, u"@nada/novo.pdf"_s} + plant << 4;
    QTest::newRow("r08 archive in a folder not there")
        << r08 + QStringList{u"--arquivo-relatorio"_s, u"@nada/novo.raf"_s} + plant << 4;
    // The PDF path is good and only the manifest fails, yet the folder must stay as it was, so no
    // novo.pdf may remain either.
    QTest::newRow("r10 manifest in a folder not there")
        << r10 + pdf + QStringList{u"--manifesto"_s, u"@nada/novo.json"_s} + plant << 4;
    QTest::newRow("abrir pdf in a folder not there") << abrir + QStringList{u"--pdf"_s, u"@nada/novo.pdf"_s} << 4;
    QTest::newRow("abrir manifest in a folder not there")
        << abrir + pdf + QStringList{u"--manifesto"_s, u"@nada/novo.json"_s} << 4;
    QTest::newRow("r10 printer not there") << r10 + QStringList{u"--impressora"_s, u"nao-existe"_s} + plant << 4;
    QTest::newRow("r08 printer not there, server not answering")
        << r08 + QStringList{u"--impressora"_s, u"nao-existe"_s} + nobody << 4; // the queue first
    QTest::newRow("abrir printer not there") << abrir + QStringList{u"--impressora"_s, u"nao-existe"_s} << 4;
}

// Each kind of failure ends with its own status on every path of the command, as the README's
// table has it; a failed run leaves its folder as it found it.
void tst_KolvaRelatorio::oneStatusPerKind()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The damage is done to a copy in this row's folder; the shared archive stays whole for the
    // other rows and tests.
    QByteArray damaged = contents(realArchive());
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 1);
    QFile f(folder.filePath(u"danificado.raf"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    f.close();
    QVERIFY(QDir(folder.path()).mkdir(u"pasta"_s));
    // "nobody" is no engine here. As a text is given, it only becomes part of the file name.
    const QString nobody = connectionFile(u"nobody"_s, u"SERVER NAME=postgresql://127.0.0.1:1/kolva\r\nUSER NAME=kolva_app\r\n"_s
                                                       u"DEFAULT COMPANY=1\r\n"_s);
    for (QString &arg : args) {
        if (arg.startsWith(u'@'))
            arg = folder.path() + u'/' + arg.mid(1);
        else if (arg == u"#"_s)
            arg = realArchive();
        else if (arg == u"~"_s)
            arg = connectionFile(u"sqlite"_s);
        else if (arg == u"!"_s)
            arg = nobody;
    }
    // The connection files and the real archive lie in the shared folder, so creating them does
    // not disturb this comparison.
    const auto before = snapshot(folder.path());
    // A spooler nobody runs: a queue is never reached, whichever the machine has.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No socket of this name is ever made, so a connection to the print service fails at once.
    env.insert(u"CUPS_SERVER"_s, folder.filePath(u"cups.sock"_s));
    // Started directly instead of through runCommand, which has no way to set this variable and
    // does not report a crash.
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KOLVA_RELATORIO), args);
    QVERIFY(process.waitForFinished(120000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(u"exit %1: %2"_s.arg(process.exitCode()).arg(err)));
    // Successful rows do write files, so the folder is compared for failures only. Each failure
    // must also say something on standard error.
    if (exitCode != 0) {
        QVERIFY(!err.trimmed().isEmpty());
        QCOMPARE(snapshot(folder.path()), before);
    }
}

// Two runs writing one PDF at once: the file left is one of the two, whole, never a mix.
void tst_KolvaRelatorio::concurrentRunsLeaveOneWholePdf()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString archive = realArchive(), target = folder.filePath(u"relatorio.pdf"_s);
    const QString a = folder.filePath(u"a.pdf"_s), b = folder.filePath(u"b.pdf"_s);
    // The two reference files come from one archive, one as a plain PDF and one as PDF/A. They
    // must differ, or the result could not be told apart from a mix.
    QCOMPARE(runCommand({u"abrir"_s, archive, u"--pdf"_s, a}).exitCode, 0);
    QCOMPARE(runCommand({u"abrir"_s, archive, u"--pdf"_s, b, u"--pdfa"_s}).exitCode, 0);
    QVERIFY(contents(a) != contents(b));
    // Repeated because the order in which the two processes finish varies. From the second round
    // on the target already exists and is being replaced.
    for (int round = 0; round < 5; ++round) {
        QProcess first, second;
        first.start(QStringLiteral(KOLVA_RELATORIO), {u"abrir"_s, archive, u"--pdf"_s, target});
        second.start(QStringLiteral(KOLVA_RELATORIO), {u"abrir"_s, archive, u"--pdf"_s, target, u"--pdfa"_s});
        // Both processes are already running at this point, so waiting for them one after the
        // other does not stop them from overlapping.
        QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        const QByteArray left = contents(target);
        QVERIFY2(left == contents(a) || left == contents(b), qPrintable(u"round %1"_s.arg(round)));
        // The three entries are a.pdf, b.pdf and the target. Hidden files count too, so a
        // temporary file left by either run would make it four.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 3);
    }
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_KolvaRelatorio)
#include "tst_kolvarelatorio.moc"
