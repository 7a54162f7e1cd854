// kolva-planta: creates and fills the sample plant.
//   kolva-planta --sqlite PASTA [--cabecas N] [--semente S] [--linha-unica]
//   kolva-planta --postgresql "host=... port=... dbname=... user=postgres" [--cabecas N] [--semente S]
//                [--linha-unica]

#include "embedded.h"
#include "generator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The stream is built on first use and shared by every caller. It buffers, so text reaches the
// terminal only on a flush; report() flushes once its summary is complete.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Nothing in this program flushes this stream by hand: its short messages come out when the static
// is destroyed at normal exit, after main() has returned its status.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// libpq-style "key=value key='value with blanks'" text.
std::optional<QHash<QString, QString>> parseConnInfo(const QString &text)
{
    // An empty text gives an empty hash, not nullopt, so main() then connects with its defaults
    // alone. For example, host=db password='a b' gives host → db and password → a b.
    QHash<QString, QString> values;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        const qsizetype eq = text.indexOf(u'=', i);
        // A key runs up to the next equals sign; trailing text without one makes the whole string
        // invalid.
        if (eq < 0)
            return std::nullopt;
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        QString value;
        if (i < n && text.at(i) == u'\'') {
            ++i;
            while (i < n && text.at(i) != u'\'') {
                // Inside quotes a backslash is dropped and the character after it is taken as it
                // is, so \' puts a quote in the value instead of ending it.
                if (text.at(i) == u'\\' && i + 1 < n)
                    ++i;
                value += text.at(i++);
            }
            // The text ended before the closing quote.
            if (i >= n)
                return std::nullopt;
            ++i;
        } else {
            while (i < n && !text.at(i).isSpace())
                value += text.at(i++);
        }
        // A repeated key keeps its last value.
        values.insert(key, value);
    }
    return values;
}

void report(const kolva::embedded::GeneratorResult &result, const QString &where)
{
    // The half-carcass figure is derived, not counted: 400 carcasses show as 800 halves, but as 0
    // when no chamber-opening item rows were written.
    const int carcacas = result.count(u"KOLVA_PEC.REGISTRO_ABATE"_s);
    out() << u"Planta de exemplo gravada em %1.\n"_s.arg(where)
          << u"Data do abate: %1; %2 carcaças (%3 meias carcaças).\n"_s
                 .arg(kolva::embedded::sampleSlaughterDate().toString(u"dd/MM/yyyy"_s))
                 .arg(carcacas)
                 .arg(result.count(u"KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM"_s) > 0 ? carcacas * 2 : 0);
    out() << u"Linhas gravadas por tabela:\n"_s;
    // Table names are padded on the right to 45 characters and row counts on the left to 6, so the
    // counts line up.
    for (const auto &[table, rows] : result.rows)
        out() << u"  %1 %2\n"_s.arg(table, -45).arg(rows, 6);
    out() << u"Soma de verificação: %1\n"_s.arg(QString::fromLatin1(result.checksum));
    out().flush();
}

} // namespace

// Exit status: 0 when the plant was filled, 1 when an exception stopped the work, 2 when the
// arguments are unusable.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kolva-planta"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Cria e preenche a planta de exemplo do Kolva Relatórios."_s);
    parser.addHelpOption();
    const QCommandLineOption sqlite(u"sqlite"_s, u"Pasta da planta embutida (SQLite) a criar."_s, u"PASTA"_s);
    const QCommandLineOption postgresql(u"postgresql"_s,
        u"Conexão PostgreSQL (\"host=... port=... dbname=... user=postgres\"): esvazia e preenche "
        u"as tabelas da planta."_s, u"CONEXAO"_s);
    const QCommandLineOption cabecas(u"cabecas"_s, u"Carcaças abatidas na data de exemplo (padrão 400)."_s,
                                     u"N"_s, u"400"_s);
    const QCommandLineOption semente(u"semente"_s, u"Valor inicial do gerador aleatório."_s, u"S"_s);
    const QCommandLineOption linhaUnica(u"linha-unica"_s,
        u"Todo o abate na linha de produção 1, em 24 câmaras (as linhas 2 e 3 ficam paradas)."_s);
    parser.addOptions({sqlite, postgresql, cabecas, semente, linhaUnica});
    parser.process(app);

    // Equal answers mean both targets were given or neither was; exactly one is required.
    if (parser.isSet(sqlite) == parser.isSet(postgresql)) {
        err() << u"Informe --sqlite PASTA ou --postgresql CONEXAO.\n"_s;
        return 2;
    }
    kolva::embedded::GeneratorOptions options;
    bool ok = false;
    options.carcasses = parser.value(cabecas).toInt(&ok);
    // A text that is no number also converts to 0, which is an accepted count, so ok has to be
    // tested as well.
    if (!ok || options.carcasses < 0) {
        err() << u"Número de cabeças inválido: %1\n"_s.arg(parser.value(cabecas));
        return 2;
    }
    options.linhaUnica = parser.isSet(linhaUnica);
    // Without the option, the seed stays the one GeneratorOptions starts with.
    if (parser.isSet(semente)) {
        options.semente = parser.value(semente).toUInt(&ok);
        if (!ok) {
            err() << u"Semente inválida: %1\n"_s.arg(parser.value(semente));
            return 2;
        }
    }

    const QString connection = u"kolva_planta"_s;
    int status = 0;
    {
        // The handle lives in this inner block because Qt requires every copy of it, and every
        // query on it, to be gone before removeDatabase().
        QSqlDatabase db;
        QString where;
        try {
            if (parser.isSet(sqlite)) {
                const QString folder = parser.value(sqlite);
                kolva::embedded::createPlant(folder);
                db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
                // The connection's own database is in memory; the folder, already created by
                // createPlant(), reaches the session through prepareSession(), before the
                // generator runs.
                db.setDatabaseName(u":memory:"_s);
                if (!db.open())
                    throw std::runtime_error(db.lastError().text().toStdString());
                kolva::embedded::prepareSession(db, folder, u"KOLVA"_s);
                where = QDir::toNativeSeparators(QDir(folder).absolutePath()) + u" (SQLite)"_s;
            } else {
                const auto info = parseConnInfo(parser.value(postgresql));
                if (!info) {
                    err() << u"Texto de conexão PostgreSQL inválido.\n"_s;
                    // No connection has been registered yet, so leaving here skips no cleanup.
                    return 2;
                }
                db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
                db.setHostName(info->value(u"host"_s, u"127.0.0.1"_s));
                db.setPort(info->value(u"port"_s, u"5432"_s).toInt());
                db.setDatabaseName(info->value(u"dbname"_s, u"kolva"_s));
                db.setUserName(info->value(u"user"_s, u"postgres"_s));
                // With no password set, libpq can still find one by its own means, such as
                // PGPASSWORD or the password file.
                if (info->contains(u"password"_s))
                    db.setPassword(info->value(u"password"_s));
                if (!db.open())
                    throw std::runtime_error(db.lastError().text().toStdString());
                where = u"PostgreSQL %1:%2/%3"_s.arg(db.hostName()).arg(db.port()).arg(db.databaseName());
            }
            // Both branches meet here with an open connection. The summary is printed before the
            // statistics are gathered, so a failure there ends with status 1 although the rows
            // were already reported.
            report(kolva::embedded::generateSamplePlant(db, options), where);
            // A server plans from its statistics: gathered now, not when autovacuum gets round to
            // the large tables (it never does for the small ones), so the first reports run on the
            // plans a plant in service has.
            if (db.driverName() == u"QPSQL"_s) {
                QSqlQuery analyze(db);
                if (!analyze.exec(u"ANALYZE"_s))
                    throw std::runtime_error(analyze.lastError().text().toStdString());
            }
        } catch (const std::exception &e) {
            err() << u"Erro: %1\n"_s.arg(QString::fromUtf8(e.what()));
            // Control goes on from here instead of returning, so the connection is closed and
            // removed after a failure too.
            status = 1;
        }
        // If createPlant() threw, db is still the default invalid handle, and closing it does
        // nothing.
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return status;
}
