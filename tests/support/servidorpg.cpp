/*
 * Reads the settings of the shared test server and runs private PostgreSQL clusters. inicia() has
 * scripts/pg start a cluster, then takes the port and password from files in pasta. endereco(),
 * religa() and conexao() use that port, so they need a successful inicia() first. para() and
 * religa() call pg_ctl directly on the same data folder, while remove() goes back to the script.
 */
#include "servidorpg.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace kolva::test {

namespace {

const QString pgBin = u"/usr/lib/postgresql/15/bin/"_s;

QHash<QString, QString> leAmbientePg()
{
    QHash<QString, QString> valores;
    const QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const QString &chave : ambiente.keys()) {
        if (chave.startsWith(u"KOLVA_PG_"_s))
            valores.insert(chave, ambiente.value(chave));
    }
    // A port in the environment settles the matter and the file is not read. Without one, the
    // variables found so far stay, but the file's values replace those with the same name.
    if (valores.contains(u"KOLVA_PG_PORT"_s))
        return valores;
    QFile arquivo(QStringLiteral(KOLVA_SOURCE_DIR) + u"/var/pg/env"_s);
    if (!arquivo.open(QIODevice::ReadOnly))
        return valores;
    for (QString linha : QString::fromUtf8(arquivo.readAll()).split(u'\n')) {
        linha = linha.trimmed();
        // For example, "export KOLVA_PG_PORT=5433" loses its first 7 characters, the equals sign
        // is then at 13, and the entry becomes KOLVA_PG_PORT with 5433.
        if (linha.startsWith(u"export "_s))
            linha = linha.mid(7);
        const qsizetype igual = linha.indexOf(u'=');
        // Drops blank lines, lines without an equals sign and lines with nothing before it.
        if (igual <= 0)
            continue;
        QString valor = linha.mid(igual + 1);
        if (valor.size() >= 2 && (valor.startsWith(u'"') || valor.startsWith(u'\'')))
            valor = valor.mid(1, valor.size() - 2);
        valores.insert(linha.left(igual), valor);
    }
    return valores;
}

// scripts/pg with KOLVA_PG_DIR set to the cluster's folder.
QProcess *scriptPg(QProcess &pg, const QString &pasta, const QString &comando)
{
    // setProcessEnvironment replaces the whole environment, so it starts from the system's;
    // otherwise the script would lose PATH and the rest.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(u"KOLVA_PG_DIR"_s, pasta);
    pg.setProcessEnvironment(ambiente);
    pg.start(QStringLiteral(KOLVA_SOURCE_DIR) + u"/scripts/pg"_s, {comando});
    return &pg;
}

} // namespace

const QHash<QString, QString> &ambientePg()
{
    static const QHash<QString, QString> valores = leAmbientePg();
    return valores;
}

QString programaPg(const QString &programa)
{
    return pgBin + programa;
}

int comoServidor(QStringList comando)
{
    // The "--" keeps runuser from taking options such as -D as its own.
    if (::getuid() == 0)
        comando = QStringList{u"runuser"_s, u"-u"_s, u"postgres"_s, u"--"_s} + comando;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(comando.first(), comando.mid(1));
    // Also false when the program could not be started. On a timeout, leaving destroys p, which
    // kills the process.
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The process id keeps test programs running side by side apart; two Servidor objects in one
// process share the folder.
Servidor::Servidor()
    : pasta(u"/tmp/kolva-falhas-%1"_s.arg(QCoreApplication::applicationPid()))
{
}

QString Servidor::endereco() const
{
    return u"postgresql://127.0.0.1:%1/kolva"_s.arg(porta);
}

bool Servidor::inicia()
{
    QProcess pg;
    scriptPg(pg, pasta, u"start"_s);
    if (!pg.waitForFinished(120000) || pg.exitCode() != 0) {
        erro = QString::fromUtf8(pg.readAllStandardError());
        return false;
    }
    QFile ambiente(pasta + u"/env"_s);
    if (!ambiente.open(QIODevice::ReadOnly))
        return false;
    // The prefix is 21 characters long, so what is left of the line is the port.
    for (const QString &linha : QString::fromUtf8(ambiente.readAll()).split(u'\n'))
        if (linha.startsWith(u"export KOLVA_PG_PORT="_s))
            porta = linha.mid(21).trimmed();
    QFile arquivoSenha(pasta + u"/app-password"_s);
    if (!arquivoSenha.open(QIODevice::ReadOnly))
        return false;
    senha = QString::fromUtf8(arquivoSenha.readAll()).trimmed();
    return !porta.isEmpty();
}

void Servidor::para(const QString &modo)
{
    comoServidor({pgBin + u"pg_ctl"_s, u"stop"_s, u"-D"_s, dados(), u"-m"_s, modo, u"-w"_s});
}

// Passes the port saved by inicia(), so endereco() stays valid. The 30 seconds pg_ctl may wait fit
// within the minute comoServidor() allows.
void Servidor::religa()
{
    comoServidor({pgBin + u"pg_ctl"_s, u"start"_s, u"-D"_s, dados(), u"-w"_s, u"-t"_s, u"30"_s,
                  u"-l"_s, log(), u"-o"_s, u"-p "_s + porta});
}

// A -1 from comoServidor() also counts as not running.
bool Servidor::rodando() const
{
    return comoServidor({pgBin + u"pg_ctl"_s, u"status"_s, u"-D"_s, dados()}) == 0;
}

void Servidor::remove()
{
    QProcess pg;
    scriptPg(pg, pasta, u"stop"_s);
    pg.waitForFinished(60000);
}

QSqlDatabase Servidor::conexao(const QString &nome) const
{
    // Adding a name that exists would replace that connection, so it is reused; false keeps
    // database() from opening it with its old settings.
    QSqlDatabase db = QSqlDatabase::contains(nome) ? QSqlDatabase::database(nome, false)
                                                   : QSqlDatabase::addDatabase(u"QPSQL"_s, nome);
    db.close();
    db.setHostName(u"127.0.0.1"_s);
    db.setPort(porta.toInt());
    db.setDatabaseName(u"kolva"_s);
    db.setUserName(u"postgres"_s);
    // A failure only warns: the caller gets a closed connection and can check isOpen().
    if (!db.open())
        qWarning("superuser connection: %s", qPrintable(db.lastError().text()));
    return db;
}

} // namespace kolva::test
