#include "rotinas_p.h"

#include "oracleformat.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace kolva::embedded {

namespace {

// What a session keeps between statements, as an Oracle package keeps its variables, and the
// statements its routines run, prepared once per connection: the routines run once per row of
// a report, and preparing their statement anew each time cost more than running it.
struct SessionState
{
    double empresa = 0;
    QByteArray user;
    QHash<const char *, sqlite3_stmt *> statements;

    ~SessionState() { finalizeStatements(); }
    void finalizeStatements()
    {
        for (sqlite3_stmt *stmt : std::as_const(statements))
            sqlite3_finalize(stmt);
        statements.clear();
    }
};

using StatePtr = std::shared_ptr<SessionState>;

SessionState &stateOf(sqlite3_context *ctx)
{
    return **static_cast<StatePtr *>(sqlite3_user_data(ctx));
}

// The state of every connection with routines, so that its kept statements are finalized as
// the connection closes: a statement still alive would make Qt's close fail and leave the
// connection open. A process that ends with a connection still open has it closed by Qt's own
// teardown, which may come after the registry is gone: the close then has nothing to do.
bool registryGone = false;

struct Registry
{
    QMutex mutex;
    QHash<sqlite3 *, std::weak_ptr<SessionState>> states;
    ~Registry() { registryGone = true; }
};

Registry &registry()
{
    static Registry r;
    return r;
}

int onClose(unsigned event, void *, void *handle, void *)
{
    if (event != SQLITE_TRACE_CLOSE)
        return 0;
    if (registryGone)
        return 0;
    StatePtr state;
    {
        QMutexLocker lock(&registry().mutex);
        state = registry().states.take(static_cast<sqlite3 *>(handle)).lock();
    }
    if (state)
        state->finalizeStatements();
    return 0;
}

void resultNumber(sqlite3_context *ctx, double value)
{
    double whole = 0;
    if (std::modf(value, &whole) == 0.0 && std::fabs(whole) < 9.0e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(whole));
    else
        sqlite3_result_double(ctx, value);
}

// Runs a read-only statement on the function's own connection with the given values bound to
// ?1, ?2, ...; returns column 0 of every non-null row as text, or nothing after an error (the
// error is already reported on ctx). Each text is prepared once per connection (`sql` is one
// of the constant texts below) and reset after every run.
std::optional<QList<QByteArray>> column0(sqlite3_context *ctx, const char *sql,
                                         std::initializer_list<sqlite3_value *> args,
                                         const QByteArray *textArg = nullptr)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    SessionState &state = stateOf(ctx);
    sqlite3_stmt *stmt = state.statements.value(sql);
    if (!stmt) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
            sqlite3_finalize(stmt);
            return std::nullopt;
        }
        state.statements.insert(sql, stmt);
    }
    int index = 1;
    for (sqlite3_value *arg : args)
        sqlite3_bind_value(stmt, index++, arg);
    if (textArg)
        sqlite3_bind_text(stmt, index, textArg->constData(), int(textArg->size()), SQLITE_TRANSIENT);
    QList<QByteArray> values;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL)
            continue;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        values.append(QByteArray(text, sqlite3_column_bytes(stmt, 0)));
    }
    if (rc != SQLITE_DONE)
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return values;
}

// An empty list is NULL, as an Oracle function returning '' gives.
void resultList(sqlite3_context *ctx, const std::optional<QList<QByteArray>> &values)
{
    if (!values)
        return;
    if (values->isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray joined = values->join(',');
    sqlite3_result_text(ctx, joined.constData(), int(joined.size()), SQLITE_TRANSIENT);
}

void resultFirst(sqlite3_context *ctx, const std::optional<QList<QByteArray>> &values)
{
    if (!values)
        return;
    if (values->isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_text(ctx, values->first().constData(), int(values->first().size()),
                        SQLITE_TRANSIENT);
}

std::optional<QDateTime> dateArg(sqlite3_value *value)
{
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return std::nullopt;
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)))
                       .trimmed();
    if (text.size() > 10 && (text.at(10) == u' ' || text.at(10) == u'T'))
        text[10] = u'T';
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (text.size() > 10) {
        time = QTime::fromString(text.mid(11), Qt::ISODateWithMs);
        if (!time.isValid())
            return std::nullopt;
    }
    // Plain calendar arithmetic, as Oracle DATE has no time zone.
    return QDateTime(date, time, Qt::UTC);
}

// --- the routines -----------------------------------------------------------------------------

void setNlsParameters(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_null(ctx);
}

void setEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    stateOf(ctx).empresa = sqlite3_value_type(argv[0]) == SQLITE_NULL
        ? 0.0
        : sqlite3_value_double(argv[0]);
    sqlite3_result_null(ctx);
}

void getEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultNumber(ctx, stateOf(ctx).empresa);
}

void permissaoEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto rows = column0(ctx,
        "SELECT 1 FROM KOLVA_FIS.USUARIO_EMPRESA U"
        " WHERE U.CODIGO_EMPRESA = ?1 AND upper(U.USUARIO) = upper(?2)",
        {argv[0]}, &stateOf(ctx).user);
    if (rows)
        sqlite3_result_int(ctx, rows->isEmpty() ? 0 : 1);
}

void diferencaDataHora(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto inicio = dateArg(argv[0]);
    const auto fim = dateArg(argv[1]);
    if (!inicio || !fim) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, double(inicio->secsTo(*fim)) / 86400.0);
}

void horas(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const double dias = sqlite3_value_double(argv[0]);
    const auto minutes = static_cast<long long>(std::llround(std::fabs(dias) * 1440.0));
    const double value = double(minutes / 60) + double(minutes % 60) / 100.0;
    resultNumber(ctx, dias < 0 ? -value : value);
}

// Side 'A' or 'B': that side's destinations; 'AB': those of both sides. Priority order.
constexpr const char *destinosSql =
    "SELECT D.SIGLA FROM KOLVA_PEC.REGISTRO_ABATE_CONFORMIDADE C"
    "  JOIN KOLVA_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = C.ID_DESTINO_ABATE"
    " WHERE C.ID_REGISTRO_ABATE = ?1"
    "   AND ((?2 IN ('A', 'B') AND C.BANDA = ?2)"
    "     OR (?2 = 'AB' AND C.BANDA = 'A'"
    "         AND EXISTS (SELECT 1 FROM KOLVA_PEC.REGISTRO_ABATE_CONFORMIDADE C2"
    "                      WHERE C2.ID_REGISTRO_ABATE = C.ID_REGISTRO_ABATE"
    "                        AND C2.BANDA = 'B' AND C2.ID_DESTINO_ABATE = C.ID_DESTINO_ABATE)))"
    " ORDER BY D.PRIORIDADE IS NULL, D.PRIORIDADE, D.SIGLA";

void concatenaDestinoCamara(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultList(ctx, column0(ctx, destinosSql, {argv[0], argv[1]}));
}

// Destinations the whole carcass (both sides) qualifies for.
void concatenaDestino(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QByteArray bothSides("AB");
    resultList(ctx, column0(ctx, destinosSql, {argv[0]}, &bothSides));
}

// Side 'A' or 'B': findings of that side and of the whole carcass; 'AB': all findings. The
// two numeric arguments belong to the server contract and select nothing further.
void concatenaAnomalias(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultList(ctx, column0(ctx,
        "SELECT DISTINCT H.CODIGO_MOTIVO_DESCLASSIFICACAO FROM KOLVA_PEC.HISTORICO_ANOMALIA H"
        " WHERE H.ID_REGISTRO_ABATE = ?1 AND H.PONTO_CONTROLE = ?2"
        "   AND H.CODIGO_MOTIVO_DESCLASSIFICACAO IS NOT NULL"
        "   AND (?3 = 'AB' OR (?3 IN ('A', 'B') AND H.BANDA IN (?3, 'AB')))"
        " ORDER BY 1",
        {argv[0], argv[1], argv[4]}));
}

void nomePecuaristaLote(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultFirst(ctx, column0(ctx,
        "SELECT P.NOME FROM KOLVA_PEC.LOTE_ABATE L"
        "  JOIN KOLVA_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = L.ID_PROPRIEDADE_RURAL"
        "  JOIN KOLVA_PEC.PECUARISTA P ON P.ID_PECUARISTA = PR.ID_PECUARISTA"
        " WHERE L.ID_LOTE_ABATE = ?1",
        {argv[0]}));
}

void propriedadeRuralLote(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultFirst(ctx, column0(ctx,
        "SELECT PR.NOME FROM KOLVA_PEC.LOTE_ABATE L"
        "  JOIN KOLVA_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = L.ID_PROPRIEDADE_RURAL"
        " WHERE L.ID_LOTE_ABATE = ?1",
        {argv[0]}));
}

void sysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // The embedded server's clock can be fixed ('YYYY-MM-DD HH:MM:SS' in KOLVA_HORA_SERVIDOR),
    // so that runs over the same data are repeatable to the byte.
    static const QByteArray fixed = [] {
        const QDateTime when = QDateTime::fromString(qEnvironmentVariable("KOLVA_HORA_SERVIDOR"), u"yyyy-MM-dd HH:mm:ss"_s);
        return when.isValid() ? when.toString(u"yyyy-MM-dd HH:mm:ss"_s).toLatin1() : QByteArray();
    }();
    const QByteArray now = !fixed.isEmpty() ? fixed
                                            : QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s).toLatin1();
    sqlite3_result_text(ctx, now.constData(), int(now.size()), SQLITE_TRANSIENT);
}

void user(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QByteArray &name = stateOf(ctx).user;
    sqlite3_result_text(ctx, name.constData(), int(name.size()), SQLITE_TRANSIENT);
}

// TO_CHAR(number [, model]) of the server, with the session's Brazilian separators.
void toChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc == 1 || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        if (type == SQLITE_FLOAT) {
            QString text = QString::number(sqlite3_value_double(argv[0]), 'g', 15);
            text.replace(u'.', u',');
            const QByteArray bytes = text.toUtf8();
            sqlite3_result_text(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_result_value(ctx, argv[0]);
        }
        return;
    }
    const QString model = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
    const QByteArray bytes = oracleNumberToChar(sqlite3_value_double(argv[0]), model).toUtf8();
    sqlite3_result_text(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

// UPPER and LOWER of every letter, accented ones included (SQLite's own change only ASCII).
template <bool Upper>
void changeCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    const QByteArray bytes = (Upper ? text.toUpper() : text.toLower()).toUtf8();
    sqlite3_result_text(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void releaseState(void *p)
{
    delete static_cast<StatePtr *>(p);
}

struct Routine
{
    const char *name;
    int arguments;
    void (*function)(sqlite3_context *, int, sqlite3_value **);
};

constexpr Routine routines[] = {
    {"kolva_set_nls_parameters", 0, setNlsParameters},
    {"kolva_pkg_kolva_set_empresa", 1, setEmpresa},
    {"kolva_pkg_kolva_get_empresa", 0, getEmpresa},
    {"kolva_permissao_empresa", 1, permissaoEmpresa},
    {"kolva_diferenca_data_hora", 2, diferencaDataHora},
    {"kolva_horas", 1, horas},
    {"kolva_pec_pkg_destino_abate_concatena_destino", 1, concatenaDestino},
    {"kolva_pec_pkg_destino_abate_concatena_destino_camara", 2, concatenaDestinoCamara},
    {"kolva_pec_pkg_historico_anomalia_concatena_anomalias_ponto_ctrl", 5, concatenaAnomalias},
    {"kolva_pec_pkg_lote_abate_nome_pecuarista_lote", 1, nomePecuaristaLote},
    {"kolva_pec_pkg_lote_abate_propriedade_rural_lote", 1, propriedadeRuralLote},
    {"kolva_sysdate", 0, sysdate},
    {"kolva_user", 0, user},
    {"to_char", 1, toChar},
    {"to_char", 2, toChar},
    {"upper", 1, changeCase<true>},
    {"lower", 1, changeCase<false>},
};

} // namespace

void registerRoutines(sqlite3 *handle, const QByteArray &userName)
{
    auto state = std::make_shared<SessionState>();
    state->user = userName;
    {
        QMutexLocker lock(&registry().mutex);
        registry().states.insert(handle, state);
    }
    sqlite3_trace_v2(handle, SQLITE_TRACE_CLOSE, onClose, nullptr);
    for (const Routine &routine : routines) {
        // Each registration owns one reference; SQLite releases it when the connection closes.
        auto *ref = new StatePtr(state);
        const int rc = sqlite3_create_function_v2(handle, routine.name, routine.arguments,
                                                  SQLITE_UTF8, ref, routine.function, nullptr,
                                                  nullptr, releaseState);
        if (rc != SQLITE_OK)  // sqlite3 has already called releaseState on ref
            throw std::runtime_error(std::string("Não foi possível registrar a rotina ")
                                     + routine.name + ": " + sqlite3_errmsg(handle));
    }
}

} // namespace kolva::embedded
