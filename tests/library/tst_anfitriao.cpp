// The plug-in in a host that is not a Qt program: the plain C host (anfitriao.c) loads it, drives
// the exports and unloads it, in its own process. Every line the host wrote must arrive and the
// process must end with status 0: a crash while the process ends loses the host's buffered output.

#include <testdb.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_Anfitriao : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostC_data();
    void hostC();
};

void tst_Anfitriao::hostC_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("cenario");
    QTest::addColumn<QStringList>("linhas");

    const QStringList ciclo = {
        u"início ciclo"_s, u"carregada"_s, u"conectada"_s, u"empresa 1"_s, u"relatórios abertos"_s,
        u"liberada"_s, u"descarregada"_s, u"carregada"_s, u"conectada de novo"_s,
        u"relatório aberto de novo"_s, u"liberada de novo"_s, u"descarregada"_s, u"fim"_s};
    const QStringList semLibExit = {u"início sem-libexit"_s, u"carregada"_s, u"conectada"_s,
                                    u"empresa 1"_s, u"relatórios abertos"_s, u"fim"_s};
    const QStringList soCarrega = {u"início so-carrega"_s, u"carregada"_s, u"fim"_s};
    // Shown before the loop, on screen only once the GLib loop has run Qt's window events.
    const QStringList glib = {u"início glib"_s, u"carregada"_s, u"conectada"_s,
                              u"antes do laço: janelas=1 expostas=0"_s,
                              u"depois do laço: janelas=1 expostas=1"_s, u"descarregada"_s,
                              u"fim"_s};

    for (const QString &engine : kolva::test::engines()) {
        const auto row = [&](const QString &cenario, const QStringList &linhas) {
            QTest::newRow(qPrintable(engine + u' ' + cenario)) << engine << cenario << linhas;
        };
        row(u"ciclo"_s, ciclo);
        row(u"sem-libexit"_s, semLibExit);
        row(u"so-carrega"_s, soCarrega);
        row(u"glib"_s, glib);
    }
}

void tst_Anfitriao::hostC()
{
    QFETCH(QString, engine);
    QFETCH(QString, cenario);
    QFETCH(QStringList, linhas);
    KOLVA_REQUIRE_ENGINE(engine);

    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString conexao = pasta.filePath(u"conexao.txt"_s);
    {
        QFile file(conexao);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kolva::test::connectionText(engine, u"DEFAULT COMPANY=1"_s).toLocal8Bit());
    }

    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The host has no display: the library's own application runs off screen.
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    env.insert(u"HOME"_s, pasta.path());
#ifdef KOLVA_PRECARGA_SANITIZADOR
    // The C host itself is not instrumented: the sanitizers' run-time comes first in the process.
    env.insert(u"LD_PRELOAD"_s, QStringLiteral(KOLVA_PRECARGA_SANITIZADOR));
    // No leak check in the host: leaving the objects to the system is what "sem-libexit" asks
    // for, and in the others LeakSanitizer's own tracer crashes at exit now and then once a
    // library with thread-local storage was unloaded, ending the host with 1 and its output lost.
    env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
#endif
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(pasta.path());
    host.start(QStringLiteral(KOLVA_ANFITRIAO_C),
               {QStringLiteral(KOLVA_LIBRARY_FILE), conexao, cenario});
    QVERIFY2(host.waitForFinished(120000), "the C host did not finish");
    const QString saida = QString::fromUtf8(host.readAllStandardOutput());
    const QString erros = QString::fromUtf8(host.readAllStandardError());
    const QString relato = u"stdout:\n"_s + saida + u"\nstderr:\n"_s + erros;

    QVERIFY2(host.exitStatus() == QProcess::NormalExit, qPrintable(u"crashed\n"_s + relato));
    QVERIFY2(host.exitCode() == 0,
             qPrintable(u"exit code %1\n"_s.arg(host.exitCode()) + relato));
    QCOMPARE(saida.split(u'\n', Qt::SkipEmptyParts), linhas);
}

QTEST_GUILESS_MAIN(tst_Anfitriao)
#include "tst_anfitriao.moc"
