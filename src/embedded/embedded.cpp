/*
 * Keeps a plant as a set of SQLite files, one per schema, all attached to a single connection.
 * createPlant makes the files through a temporary in-memory connection and fills them from a
 * script. prepareSession attaches existing files to a Qt connection that the caller has opened,
 * then adds an in-memory schema and the routines. A plant must have been created first, as a
 * session refuses a folder with a file missing. Errors leave as std::runtime_error.
 */
#include "embedded.h"

#include "rotinas_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

// The resource of a static library must be initialised by name, outside any namespace.
static void initEmbeddedResources()
{
    Q_INIT_RESOURCE(embedded);
}

namespace kolva::embedded {

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QByteArray script(const QString &name)
{
    // The static makes the initialisation run once, before the first resource is opened; the comma
    // expression only supplies a value to store.
    static const bool initialised = (initEmbeddedResources(), true);
    Q_UNUSED(initialised);
    QFile file(u":/kolva/embedded/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"Recurso ausente: %1"_s.arg(file.fileName()));
    return file.readAll();
}

void exec(sqlite3 *handle, const QByteArray &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(handle, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The text is copied before it is freed. SQLite may leave `error` null, in which case the
        // connection's own message is used.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(handle));
        sqlite3_free(error);
        fail(u"Erro no banco embutido: %1"_s.arg(message));
    }
}

// The schema name is one of ours, never outside text; the file path is bound.
void attach(sqlite3 *handle, const QString &path, const QString &schema)
{
    // For "kolva_pec" this gives ATTACH DATABASE ?1 AS KOLVA_PEC. SQLite ignores case in schema
    // names, so either spelling finds it.
    const QByteArray sql = "ATTACH DATABASE ?1 AS " + schema.toUpper().toLatin1();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        fail(u"Erro no banco embutido: %1"_s.arg(QString::fromUtf8(sqlite3_errmsg(handle))));
    const QByteArray file = path.toUtf8();
    sqlite3_bind_text(stmt, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    // Finalised before the result is checked, so a failed attach leaves no statement open on the
    // connection.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(u"Não foi possível abrir %1: %2"_s.arg(QDir::toNativeSeparators(path),
                                                      QString::fromUtf8(sqlite3_errmsg(handle))));
}

sqlite3 *handleOf(QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        fail(u"A conexão com o banco embutido não está aberta."_s);
    const QVariant handle = db.driver()->handle();
    // The cast below is unchecked, so the type name is compared first; another driver's handle
    // would be read as the wrong pointer. The handle still belongs to the Qt connection and must
    // not be closed here.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        fail(u"A conexão não é do banco embutido (SQLite)."_s);
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    if (!h)
        fail(u"A conexão com o banco embutido não está aberta."_s);
    return h;
}

QString schemaFile(const QString &folder, const QString &schema)
{
    return QDir(folder).filePath(schema + u".db"_s);
}

} // namespace

QStringList plantSchemas()
{
    return {u"kolva_pec"_s, u"kolva_pcp"_s, u"kolva_mat"_s, u"kolva_fis"_s};
}

void prepareSession(QSqlDatabase &db, const QString &plantFolder, const QString &userName)
{
    sqlite3 *handle = handleOf(db);
    const QFileInfo folder(plantFolder);
    if (!folder.isDir())
        fail(u"Pasta da planta não encontrada: %1"_s.arg(QDir::toNativeSeparators(plantFolder)));
    // ATTACH would create a missing file; a plant is never made by accident.
    for (const QString &schema : plantSchemas()) {
        // All the files are checked before the first one is attached, so a missing file leaves the
        // session without a partly attached plant.
        const QString path = schemaFile(folder.absoluteFilePath(), schema);
        if (!QFileInfo(path).isFile())
            fail(u"Arquivo da planta não encontrado: %1"_s.arg(QDir::toNativeSeparators(path)));
    }
    for (const QString &schema : plantSchemas())
        attach(handle, schemaFile(folder.absoluteFilePath(), schema), schema);

    // This schema lives in memory and belongs to this connection alone, so the script has to build
    // it anew for each session.
    attach(handle, u":memory:"_s, u"kolva"_s);
    exec(handle, script(u"kolva.sql"_s));

    // Two sessions on one plant wait for each other's writes instead of failing at once.
    sqlite3_busy_timeout(handle, 10000);
    // LIKE tells letter case apart, as on the plant's server.
    exec(handle, QByteArrayLiteral("PRAGMA case_sensitive_like = ON"));
    registerRoutines(handle, userName.toUtf8());
}

void createPlant(const QString &plantFolder)
{
    if (!QDir().mkpath(plantFolder))
        fail(u"Não foi possível criar a pasta da planta: %1"_s.arg(
            QDir::toNativeSeparators(plantFolder)));
    const QString folder = QFileInfo(plantFolder).absoluteFilePath();
    for (const QString &schema : plantSchemas()) {
        const QString path = schemaFile(folder, schema);
        // An existing plant in this folder is deleted. The side files go too, because SQLite could
        // take a leftover journal or WAL as belonging to the new database.
        for (const QString &suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
            if (QFileInfo::exists(path + suffix) && !QFile::remove(path + suffix))
                fail(u"Não foi possível substituir %1"_s.arg(QDir::toNativeSeparators(path + suffix)));
        }
    }

    sqlite3 *handle = nullptr;
    // The main database is only a carrier for the attached ones. The create flag also applies to
    // them, which is how ATTACH makes the files.
    if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must still be closed.
        sqlite3_close(handle);
        fail(u"Não foi possível abrir o SQLite."_s);
    }
    try {
        for (const QString &schema : plantSchemas())
            attach(handle, schemaFile(folder, schema), schema);
        exec(handle, script(u"planta.sql"_s));
    } catch (...) {
        // Nothing else owns the raw handle, so it is closed before the error goes on. Files
        // already created stay in the folder.
        sqlite3_close(handle);
        throw;
    }
    sqlite3_close(handle);
}

} // namespace kolva::embedded
