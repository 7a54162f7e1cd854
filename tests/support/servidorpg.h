// PostgreSQL for the tests: the settings of the throwaway server scripts/test starts, and
// clusters of a test program's own for the tests that stop or break their server.
#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kolva::test {

// The KOLVA_PG_* settings of the shared throwaway server: from the environment when it names a
// port, else from var/pg/env of the source tree (what `scripts/pg start` writes). Read once.
const QHash<QString, QString> &ambientePg();

// A program of the PostgreSQL installation the clusters use (pg_ctl, ...).
QString programaPg(const QString &programa);

// Runs a PostgreSQL program; pg_ctl and the server refuse to run as root, so under root they run
// as postgres, as scripts/pg does. The exit code, or -1 when it did not end normally in a minute.
int comoServidor(QStringList comando);

// A cluster of this process's own, made by scripts/pg in a folder named after the process and
// filled with the sample plant, so that stopping or breaking it disturbs no other test.
struct Servidor
{
    QString pasta;
    QString porta;
    QString senha; // of the application user
    QString erro;  // why it did not start

    Servidor();
    QString dados() const { return pasta + QStringLiteral("/data"); }
    QString log() const { return pasta + QStringLiteral("/server.log"); }
    QString endereco() const;

    bool inicia();
    // Stops the server (pg_ctl's mode: "fast", "immediate") and starts it again on its port.
    void para(const QString &modo = QStringLiteral("fast"));
    void religa();
    bool rodando() const;
    void remove();

    // A superuser connection under the name given (each thread its own name), opened again.
    QSqlDatabase conexao(const QString &nome) const;
};

} // namespace kolva::test
