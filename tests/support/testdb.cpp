/*
 * Supplies the tests with databases, connections and comparable row text for two engines. The
 * engine name picks the path: "sqlite" leads to the plant folder made on first use, and other
 * names are treated as PostgreSQL described by ambientePg(). serverName(), appUser() and
 * appPassword() feed connectionText(), which openSession() turns into a library session, while
 * adminConnection() goes to the same database without the library session. rowsOf() builds on
 * rowText() and valueText() to turn results into strings that can be compared across engines.
 */
#include "testdb.h"

#include "servidorpg.h"

#include <clientdataset.h>
#include <embedded.h>
#include <globallibrary.h>
#include <generator.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace kolva::test {

namespace {

const QHash<QString, QString> &pgEnv()
{
    return ambientePg();
}

} // namespace

QStringList engines()
{
    // KOLVA_TESTE_MOTOR keeps one engine, so a long test can run as one CTest entry per engine.
    const QString only = qEnvironmentVariable("KOLVA_TESTE_MOTOR");
    // The value is returned as it stands, without a check against the known names. Unset and empty
    // both give the two engines.
    if (!only.isEmpty())
        return {only};
    return {u"sqlite"_s, u"postgresql"_s};
}

bool postgresAvailable()
{
    // The probe runs once and its answer holds for the whole process, so a server started or
    // stopped later is not noticed.
    static const bool available = [] {
        if (!pgEnv().contains(u"KOLVA_PG_PORT"_s))
            return false;
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"kolva_test_probe"_s);
        db.setHostName(pgEnv().value(u"KOLVA_PG_HOST"_s, u"127.0.0.1"_s));
        db.setPort(pgEnv().value(u"KOLVA_PG_PORT"_s).toInt());
        db.setDatabaseName(pgEnv().value(u"KOLVA_PG_DATABASE"_s, u"kolva"_s));
        db.setUserName(pgEnv().value(u"KOLVA_PG_SUPERUSER"_s, u"postgres"_s));
        const bool ok = db.open();
        db.close();
        // The handle must let go of the connection before removeDatabase(), or Qt warns that it is
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"kolva_test_probe"_s);
        return ok;
    }();
    return available;
}

QString sqlitePlantFolder()
{
    // Being static, the folder lasts until the process ends and is then deleted with the plant in
    // it.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        const QString folder = dir.filePath(u"planta"_s);
        kolva::embedded::createPlant(folder);
        {
            // The inner block destroys db before removeDatabase() is called below. The connection
            // itself is in memory; the plant's folder comes in through prepareSession(), which
            // therefore has to run before the generator.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"kolva_test_generator"_s);
            db.setDatabaseName(u":memory:"_s);
            if (!db.open())
                qFatal("cannot open SQLite");
            kolva::embedded::prepareSession(db, folder, u"KOLVA"_s);
            kolva::embedded::GeneratorOptions options;
            kolva::embedded::generateSamplePlant(db, options);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"kolva_test_generator"_s);
        made = true;
    }
    return dir.filePath(u"planta"_s);
}

QString serverName(const QString &engine)
{
    if (engine == u"sqlite"_s)
        return u"sqlite:"_s + sqlitePlantFolder();
    return u"postgresql://%1:%2/%3"_s.arg(pgEnv().value(u"KOLVA_PG_HOST"_s, u"127.0.0.1"_s),
                                          pgEnv().value(u"KOLVA_PG_PORT"_s),
                                          pgEnv().value(u"KOLVA_PG_DATABASE"_s, u"kolva"_s));
}

QString appUser(const QString &engine)
{
    if (engine == u"sqlite"_s)
        return u"KOLVA"_s;
    return pgEnv().value(u"KOLVA_PG_APP_USER"_s, u"kolva_app"_s);
}

// The PostgreSQL setting names a file that holds the password, not the password itself. Trimming
// removes the newline at its end. A file that cannot be opened gives a null string, with no error
// raised here.
QString appPassword(const QString &engine)
{
    if (engine == u"sqlite"_s)
        return {};
    QFile file(pgEnv().value(u"KOLVA_PG_APP_PASSWORD_FILE"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString connectionText(const QString &engine, const QString &defaultCompanyLine)
{
    QString text = u"SERVER NAME="_s + serverName(engine) + u"\r\nUSER NAME="_s + appUser(engine)
        + u"\r\nPASSWORD="_s + appPassword(engine) + u"\r\n"_s;
    // Tests for null, not for empty: an empty but non-null line still adds a blank line to the
    // text.
    if (!defaultCompanyLine.isNull())
        text += defaultCompanyLine + u"\r\n"_s;
    return text;
}

QSqlDatabase adminConnection(const QString &engine, const QString &name)
{
    const QString connection = u"kolva_admin_"_s + engine + u'_' + name;
    // An open connection is shared by later calls with the same engine and name, so session state
    // such as an open transaction carries over between them.
    if (QSqlDatabase::contains(connection)) {
        QSqlDatabase db = QSqlDatabase::database(connection);
        if (db.isOpen())
            return db;
    }
    if (engine == u"sqlite"_s) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(u":memory:"_s);
        if (!db.open())
            qFatal("cannot open SQLite admin connection");
        kolva::embedded::prepareSession(db, sqlitePlantFolder(), u"KOLVA"_s);
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
    db.setHostName(pgEnv().value(u"KOLVA_PG_HOST"_s, u"127.0.0.1"_s));
    db.setPort(pgEnv().value(u"KOLVA_PG_PORT"_s).toInt());
    db.setDatabaseName(pgEnv().value(u"KOLVA_PG_DATABASE"_s, u"kolva"_s));
    db.setUserName(pgEnv().value(u"KOLVA_PG_SUPERUSER"_s, u"postgres"_s));
    if (!db.open())
        qFatal("cannot open PostgreSQL admin connection: %s", qPrintable(db.lastError().text()));
    return db;
}

// Values are bound by position, so the statement needs placeholders in the order of the list. An
// error ends the whole test program, not just the current test.
void adminExec(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        qFatal("prepare failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        qFatal("exec failed: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

// The caller owns the session. Unlike SessaoTeste, this does not set Global_Library, so code that
// relies on the global will not see it. The text has to be set before open(), which logs in with
// it.
std::unique_ptr<kolva::session::TGlobal_Library> openSession(const QString &engine,
                                                             const QString &defaultCompanyLine,
                                                             const QString &name)
{
    auto session = std::make_unique<kolva::session::TGlobal_Library>(nullptr, u"OracleConnection_"_s + name);
    session->setConnectionText(kolva::session::ParameterText(connectionText(engine, defaultCompanyLine)));
    session->open();
    return session;
}

QString valueText(const QVariant &value)
{
    // Checked first because a null QVariant would otherwise convert to an empty string or 0 and
    // look like a real value.
    if (value.isNull())
        return u"∅"_s;
    switch (value.typeId()) {
    case QMetaType::Double:
        // Twelve significant digits hide rounding noise: 0.1 + 0.2 gives 0.3, not
        // 0.30000000000000004.
        return QString::number(value.toDouble(), 'g', 12);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    default:
        return value.toString();
    }
}

// Field names go to upper case because engines may report them in different case. A row with id 7
// and a null nome becomes "ID=7 | NOME=∅".
QString rowText(const kolva::session::ClientDataSet &data, int row)
{
    QStringList fields;
    for (int f = 0; f < data.fieldCount(); ++f)
        fields << data.fieldName(f).toUpper() + u'=' + valueText(data.value(row, f));
    return fields.join(u" | "_s);
}

// Keeps the order of the data set, so a comparison between engines needs a query that fixes its
// order.
QStringList rowsOf(const kolva::session::ClientDataSet &data)
{
    QStringList rows;
    for (int row = 0; row < data.recordCount(); ++row)
        rows << rowText(data, row);
    return rows;
}

} // namespace kolva::test
