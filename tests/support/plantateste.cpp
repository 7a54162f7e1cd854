/*
 * Test databases are built here for two engines behind one set of calls: SQLite connections
 * prepared on a plant folder, and PostgreSQL databases rebuilt from the SQL scripts of the source
 * tree. The server's settings are found and probed once per process, and the PostgreSQL connection
 * helpers read them without a null check, so a test must first see that pgEnv() is not null.
 * Plants made for a test program are remembered by engine and name, and connections are known by
 * name in Qt's registry, so each name must be released before it is used anew.
 */
#include "plantateste.h"

#include "servidorpg.h"

#include <embedded.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace kolva::embedded::teste {

namespace {

// Opens without reporting failure: the caller learns of it from isOpen() or from the first
// statement's error.
QSqlDatabase pgConnect(const QString &connection, const QString &database, const QString &user,
                       const QString &password)
{
    const PgEnv *env = pgEnv();
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
    db.setHostName(env->host);
    db.setPort(env->port);
    db.setDatabaseName(database);
    db.setUserName(user);
    if (!password.isEmpty())
        db.setPassword(password);
    db.open();
    return db;
}

QString appPassword()
{
    QFile file(pgEnv()->appPasswordFile);
    // An unreadable file gives an empty password, and pgConnect then sets none. Trimming removes
    // the newline that usually ends such a file.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

const PgEnv *pgEnv()
{
    // The static is initialised once, so a server started after the first call is not noticed, and
    // the pointer returned stays valid until the process ends.
    static const std::optional<PgEnv> env = []() -> std::optional<PgEnv> {
        const QHash<QString, QString> &v = test::ambientePg();
        if (!v.contains(u"KOLVA_PG_PORT"_s))
            return std::nullopt;
        PgEnv e;
        e.host = v.value(u"KOLVA_PG_HOST"_s, u"127.0.0.1"_s);
        e.port = v.value(u"KOLVA_PG_PORT"_s).toInt();
        e.database = v.value(u"KOLVA_PG_DATABASE"_s, u"kolva"_s);
        e.superuser = v.value(u"KOLVA_PG_SUPERUSER"_s, u"postgres"_s);
        e.appUser = v.value(u"KOLVA_PG_APP_USER"_s, u"kolva_app"_s);
        e.appPasswordFile = v.value(u"KOLVA_PG_APP_PASSWORD_FILE"_s);
        QSqlDatabase probe = QSqlDatabase::addDatabase(u"QPSQL"_s, u"kolva_planta_sonda"_s);
        probe.setHostName(e.host);
        probe.setPort(e.port);
        probe.setDatabaseName(e.database);
        probe.setUserName(e.superuser);
        const bool ok = probe.open();
        probe.close();
        // The handle has to let go of the connection before removeDatabase, or Qt warns that it is
        // still in use.
        probe = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"kolva_planta_sonda"_s);
        if (!ok)
            return std::nullopt;
        return e;
    }();
    return env ? &*env : nullptr;
}

QString routine(const QString &engine, const QString &oracleName)
{
    // "KOLVA.PKG.FN" splits into schema "kolva" and the parts "pkg" and "fn", giving kolva.pkg_fn
    // on PostgreSQL and kolva_pkg_fn otherwise. The name must not be empty of a schema, as the
    // first part is taken for it.
    QStringList parts = oracleName.toLower().split(u'.');
    const QString schema = parts.takeFirst();
    return schema + (engine == u"postgresql"_s ? u"."_s : u"_"_s) + parts.join(u'_');
}

QStringList statements(const QString &script)
{
    QStringList result;
    QString current;
    for (const QString &line : script.split(u'\n')) {
        // Only lines that are wholly comment are dropped; a comment after code stays in the
        // statement, and a line ending in one does not close it.
        if (line.trimmed().startsWith(u"--"_s))
            continue;
        current += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            // The final semicolon is cut off. Text after the last one is never appended to the
            // result.
            result.append(current.trimmed().chopped(1));
            current.clear();
        }
    }
    return result;
}

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing resource %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

QString recreatePgDatabase(const QString &name)
{
    QString error;
    {
        // The connection goes to the configured main database, since PostgreSQL does not drop the
        // database a session is connected to. The inner block ends the handle and its query before
        // closeConnection removes the name.
        QSqlDatabase admin = pgSuperuser(u"kolva_planta_admin"_s, pgEnv()->database);
        QSqlQuery q(admin);
        // The name is one of the tests' own, never outside text.
        if (!q.exec(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(name))
            // Collating as C, like the database scripts/pg makes (db/postgresql refuses others).
            || !q.exec(u"CREATE DATABASE %1 TEMPLATE template0 LC_COLLATE 'C'"_s.arg(name)))
            error = q.lastError().text();
        admin.close();
    }
    closeConnection(u"kolva_planta_admin"_s);
    if (!error.isEmpty())
        return error;
    {
        QSqlDatabase db = pgSuperuser(u"kolva_planta_ddl"_s, name);
        const QDir dir(QStringLiteral(KOLVA_SOURCE_DIR) + u"/db/postgresql"_s);
        // Files run in name order, so their leading digits set the order; numbers need equal
        // width, as "10" sorts before "2". The first failure stops the run.
        for (const QString &file : dir.entryList({u"[0-9]*.sql"_s}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly)) {
                error = u"cannot read "_s + f.fileName();
                break;
            }
            QSqlQuery q(db);  // not prepared: the whole file goes as one simple query
            if (!q.exec(QString::fromUtf8(f.readAll()))) {
                error = file + u": "_s + q.lastError().text();
                break;
            }
        }
        db.close();
    }
    closeConnection(u"kolva_planta_ddl"_s);
    return error;
}

QSqlDatabase pgSuperuser(const QString &connection, const QString &database)
{
    return pgConnect(connection, database, pgEnv()->superuser, QString());
}

QSqlDatabase pgApp(const QString &connection, const QString &database)
{
    return pgConnect(connection, database, pgEnv()->appUser, appPassword());
}

QSqlDatabase session(const QString &engine, const QString &connection, const QString &where)
{
    if (engine == u"sqlite"_s) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(u":memory:"_s);
        if (!db.open())
            qFatal("SQLite: %s", qPrintable(db.lastError().text()));
        // The SQLite connection itself is in memory; the plant's folder is passed separately in
        // `where`.
        prepareSession(db, where, u"KOLVA"_s);
        return db;
    }
    QSqlDatabase db = pgApp(connection, where);
    if (!db.isOpen())
        qFatal("PostgreSQL: %s", qPrintable(db.lastError().text()));
    // The role comes first, so the settings routine already runs with that role's rights.
    const QString error = execAll(db, {u"SET ROLE kolva_user"_s, u"SELECT kolva.set_nls_parameters()"_s});
    if (!error.isEmpty())
        qFatal("PostgreSQL session: %s", qPrintable(error));
    return db;
}

QString execAll(QSqlDatabase &db, const QStringList &sql)
{
    QSqlQuery q(db);
    for (const QString &statement : sql) {
        if (!q.exec(statement))
            return statement + u": "_s + q.lastError().text();
    }
    return {};
}

void closeConnection(const QString &connection)
{
    if (QSqlDatabase::contains(connection)) {
        // The false keeps a closed connection from being opened just to close it. The temporary
        // handle is gone by the end of this statement, before the removal.
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
}

// The first call for an engine and name builds and fills the plant; later calls return the stored
// name and do not run `carrega` again, so changes made by earlier tests remain.
QString plantaPropria(const QString &engine, const QString &nome,
                      const std::function<void(QSqlDatabase &)> &carrega)
{
    static QHash<QString, QString> servidores;
    const QString chave = engine + u'/' + nome;
    if (servidores.contains(chave))
        return servidores.value(chave);
    // An empty `carrega` is a lookup, valid only for a plant already made.
    if (!carrega)
        qFatal("plant %s not made yet", qPrintable(chave));
    QString servidor;
    if (engine == u"sqlite"_s) {
        // Static, so the folder outlives this call and is deleted with its plants when the process
        // ends normally.
        static QTemporaryDir raiz;
        const QString pasta = raiz.filePath(nome);
        createPlant(pasta);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"planta_carga"_s);
            db.setDatabaseName(u":memory:"_s);
            if (!db.open())
                qFatal("SQLite");
            prepareSession(db, pasta, u"KOLVA"_s);
            carrega(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"planta_carga"_s);
        servidor = u"sqlite:"_s + pasta;
    } else {
        const QString erro = recreatePgDatabase(nome);
        if (!erro.isEmpty())
            qFatal("%s", qPrintable(erro));
        {
            QSqlDatabase db = pgSuperuser(u"planta_carga"_s, nome);
            carrega(db);
            db.close();
        }
        closeConnection(u"planta_carga"_s);
        servidor = u"postgresql://%1:%2/%3"_s.arg(pgEnv()->host).arg(pgEnv()->port).arg(nome);
    }
    // Stored only after loading has ended, so a name found in the table belongs to a filled plant.
    servidores.insert(chave, servidor);
    return servidor;
}

QSqlDatabase administradorDaPlanta(const QString &engine, const QString &nome)
{
    const QString conexao = u"planta_admin_"_s + engine + u'_' + nome;
    // The connection stays registered after the test, so later calls share it along with any
    // transaction left open on it.
    if (QSqlDatabase::contains(conexao))
        return QSqlDatabase::database(conexao);
    if (engine == u"sqlite"_s) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, conexao);
        db.setDatabaseName(u":memory:"_s);
        if (!db.open())
            qFatal("SQLite");
        // mid(7) strips the "sqlite:" prefix, leaving the folder: "sqlite:/tmp/x/a" becomes
        // "/tmp/x/a". A change to that prefix in plantaPropria must be matched here.
        prepareSession(db, plantaPropria(engine, nome, {}).mid(7), u"KOLVA"_s);
        return db;
    }
    return pgSuperuser(conexao, nome);
}

} // namespace kolva::embedded::teste
