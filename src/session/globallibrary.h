#pragma once

#include "dialect.h"
#include "parametertext.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>
#include <utility>

namespace kolva::session {

// The library's session module: the one database connection every query of the library runs on,
// its set-up after each connect (application role, national-language parameters, company), the
// company switch and the day log.
class TGlobal_Library : public QObject
{
    Q_OBJECT

public:
    explicit TGlobal_Library(QObject *owner = nullptr,
                             const QString &connectionName = QStringLiteral("OracleConnection"));
    ~TGlobal_Library() override;

    void FormCreate();

    // Takes the four parameters of the host's connection text, in the host contract's order.
    void setConnectionText(const ParameterText &text);

    // Parameters of DBXConnection. An empty company leaves no "DEFAULT COMPANY" entry.
    void setDatabase(const QString &serverName);
    void setUserName(const QString &userName);
    void setPassword(const QString &password);
    void setDefaultCompany(const QString &company);
    QString database() const;
    QString userName() const;
    bool hasDefaultCompany() const;
    QString defaultCompany() const;

    // Opens DBXConnection and runs the session set-up; on any failure the connection is closed
    // again and kolva::Erro carries the database's text.
    void open();
    void close();
    bool connected() const;
    // Closes and opens again: the session set-up runs anew (and returns to the default company).
    void reconnect();
    // True after a statement found the server gone, or while the running command started on an
    // earlier connection than the open one. Inside a command (below) every later
    // statement fails the same way; the next command, or a statement outside any command,
    // reconnects, runs the session set-up and selects again the company of the last SetEmpresa.
    bool connectionLost() const;

    QSqlDatabase DBXConnection() const;
    const Dialect &dialect() const;

    void DBXConnectionAfterConnect();
    void SetEmpresa(double codigo_empresa);
    void SaveLog(const QString &msg, const QString &Nome);

    // Runs one statement (given in its Oracle form) with named parameters on this session and
    // returns the executed, forward-only query. Database errors raise kolva::Erro.
    QSqlQuery execute(const QString &oracleSql, const QVariantMap &params = {});

    // Runs the statements in order inside one transaction, each distinct text prepared once.
    // Returns false when one is refused: the transaction is rolled back and nothing is kept.
    // Failures to begin or commit, and a lost server, raise kolva::Erro as execute() does.
    bool executeEmTransacao(const QList<std::pair<QString, QVariantMap>> &comandos);

    // The day log's folder and clock, replaceable so the log can be checked.
    void setLogFolder(const QString &folder);
    QString logFolder() const;
    void setClock(std::function<QDateTime()> clock);

    // Role password of the application role, a deployment setting: the environment variable
    // KOLVA_SENHA_PAPEL or the owner-only file named by KOLVA_SENHA_PAPEL_ARQUIVO.
    static QString rolePassword();

private:
    friend class Comando;
    void iniciaComando();
    void terminaComando();
    void recover();
    bool probe();
    [[noreturn]] void raiseLost() const;
    void ensureSameConnection();
    bool isLost(const QSqlError &error);
    [[noreturn]] void raiseFailure(const QSqlError &error);
    // Tells the installed observer of one round trip to the server.
    static void idaEVolta();

    struct Private;
    std::unique_ptr<Private> d;
};

// One user command on the session: a report production, a lookup search, the fill of the filter
// lists. A command runs on one connection from start to end. When the server is found gone inside
// it, every later statement of the command fails with the lost-connection text, even one whose
// error a caller would swallow: a reconnected session has none of the rows (the IN-list among
// them) that the command wrote before. A command that starts on a lost session reconnects first.
// Commands nest (a lookup opened during another command); a nested command that reconnects ends
// the outer ones, whose next statement then fails.
class Comando
{
public:
    explicit Comando(TGlobal_Library *session = nullptr);
    ~Comando();
    Comando(const Comando &) = delete;
    Comando &operator=(const Comando &) = delete;

private:
    TGlobal_Library *m_session;
};

// The library-wide session module, created at library start-up and released by LibExit.
extern TGlobal_Library *Global_Library;

// Library-wide short date format (Qt notation of "dd/mm/yyyy").
QString shortDateFormat();

// The role step as this engine runs it; on Oracle the password must be capital letters and digits
// (it cannot be bound), else kolva::Erro.
QString roleStatement(const Dialect &dialect, const QString &password);

// A company code as the connection text carries it: a missing, empty or non-numeric value is 0.
double companyFromText(const QString &text);

} // namespace kolva::session
