#include "dialect.h"

#include "errors.h"
#include "statements.h"

#include <embedded.h>

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace kolva::session {

namespace {

// A piece of statement text outside quotes and comments, or a quoted/commented piece kept as is.
struct Piece
{
    QString text;
    bool code;
};

// Splits SQL into code and non-code pieces ('literal', "identifier", -- and /* */ comments) so
// rewrites never touch the inside of a literal, a quoted name or a comment.
QList<Piece> splitSql(const QString &sql)
{
    QList<Piece> pieces;
    QString code;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto flushCode = [&] {
        if (!code.isEmpty()) {
            pieces.append({code, true});
            code.clear();
        }
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            flushCode();
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) { // doubled quote inside
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = qMin(j + 1, n);
            pieces.append({sql.mid(i, end - i), false});
            i = end;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            flushCode();
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n;
            pieces.append({sql.mid(i, j - i), false});
            i = j;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            flushCode();
            qsizetype j = sql.indexOf(u"*/"_s, i + 2);
            j = j < 0 ? n : j + 2;
            pieces.append({sql.mid(i, j - i), false});
            i = j;
        } else {
            code.append(c);
            ++i;
        }
    }
    flushCode();
    return pieces;
}

QString joinPieces(const QList<Piece> &pieces)
{
    QString out;
    for (const Piece &p : pieces)
        out += p.text;
    return out;
}

// Applies `rewrite` to the code pieces only.
template <typename F>
QString rewriteCode(const QString &sql, F rewrite)
{
    QList<Piece> pieces = splitSql(sql);
    for (Piece &p : pieces) {
        if (p.code)
            p.text = rewrite(p.text);
    }
    return joinPieces(pieces);
}

// Position just after the parenthesis that closes the one at `open`, in the whole text (quotes
// respected); -1 when unbalanced.
qsizetype matchingParen(const QString &sql, qsizetype open)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return -1;
}

// Oracle routine name -> engine name: S.P.F is s.p_f on PostgreSQL and s_p_f on SQLite.
QString routineName(const QString &oracleName, Engine engine)
{
    QStringList parts = oracleName.toLower().split(u'.');
    if (engine == Engine::PostgreSql) {
        const QString schema = parts.takeFirst();
        return schema + u'.' + parts.join(u'_');
    }
    return parts.join(u'_');
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// The arguments of a call, split at its top-level commas (quotes and parentheses respected).
QStringList splitArguments(const QString &inside)
{
    QStringList arguments;
    int depth = 0;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const QChar c = inside.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            arguments << inside.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    arguments << inside.mid(start).trimmed();
    return arguments;
}

enum class Nested { Again, Past };

// Replaces every call of the function `call` matches (its name and opening parenthesis) outside
// quotes and comments by what `rewrite` makes of its argument text. With Nested::Again the
// search starts over after each replacement, so calls nested in the arguments are rewritten
// too (the replacement must not hold the call again); with Nested::Past it goes on after the
// replacement.
template <typename F>
QString rewriteCalls(QString sql, const QRegularExpression &call, F rewrite, Nested nested = Nested::Again)
{
    qsizetype from = 0;
    for (;;) {
        qsizetype codeStart = -1;
        qsizetype openParen = -1;
        qsizetype offset = 0;
        for (const Piece &p : splitSql(sql)) {
            const qsizetype end = offset + p.text.size();
            if (p.code && end > from) {
                const auto m = call.match(p.text, qMax<qsizetype>(0, from - offset));
                if (m.hasMatch()) {
                    codeStart = offset + m.capturedStart();
                    openParen = offset + m.capturedEnd() - 1;
                    break;
                }
            }
            offset = end;
        }
        if (codeStart < 0)
            return sql;
        const qsizetype close = matchingParen(sql, openParen);
        if (close < 0)
            return sql;
        const QString inside = sql.mid(openParen + 1, close - openParen - 2);
        const QString replacement = rewrite(inside);
        sql.replace(codeStart, close - codeStart, replacement);
        if (nested == Nested::Past)
            from = codeStart + replacement.size();
    }
}

// The list routines' calls as subqueries over the rows they read (see Dialect::translate). The
// alias is one no statement uses, since the arguments are read inside the subquery.
QString readListsInline(QString sql)
{
    struct List
    {
        const char *routine;
        int arguments;
        QString (*read)(const QStringList &);
    };
    static const List lists[] = {
        {"KOLVA_PEC\\.PKG_DESTINO_ABATE\\.CONCATENA_DESTINO_CAMARA", 2,
         [](const QStringList &a) {
             return u"(SELECT KOLVA_LISTA_.DESTINOS FROM KOLVA_LISTAS.DESTINOS_MEIA_CARCACA KOLVA_LISTA_"
                    u" WHERE KOLVA_LISTA_.ID_REGISTRO_ABATE = (%1) AND KOLVA_LISTA_.BANDA = (%2))"_s
                 .arg(a.at(0), a.at(1));
         }},
        {"KOLVA_PEC\\.PKG_DESTINO_ABATE\\.CONCATENA_DESTINO", 1,
         [](const QStringList &a) {
             return u"(SELECT KOLVA_LISTA_.DESTINOS FROM KOLVA_LISTAS.DESTINOS_MEIA_CARCACA KOLVA_LISTA_"
                    u" WHERE KOLVA_LISTA_.ID_REGISTRO_ABATE = (%1) AND KOLVA_LISTA_.BANDA = 'AB')"_s
                 .arg(a.at(0));
         }},
        // The two numeric arguments select nothing (the routine only accepts them).
        {"KOLVA_PEC\\.PKG_HISTORICO_ANOMALIA\\.CONCATENA_ANOMALIAS_PONTO_CTRL", 5,
         [](const QStringList &a) {
             return u"(SELECT KOLVA_LISTA_.ANOMALIAS FROM KOLVA_LISTAS.ANOMALIAS_MEIA_CARCACA KOLVA_LISTA_"
                    u" WHERE KOLVA_LISTA_.ID_REGISTRO_ABATE = (%1) AND KOLVA_LISTA_.PONTO_CONTROLE = (%2)"
                    u" AND KOLVA_LISTA_.BANDA = (%3))"_s
                 .arg(a.at(0), a.at(1), a.at(4));
         }},
    };
    for (const List &list : lists) {
        const QRegularExpression call(u"(?<![\\w.$#])"_s + QLatin1StringView(list.routine) + u"\\s*\\("_s,
                                      QRegularExpression::CaseInsensitiveOption);
        if (!sql.contains(call))
            continue;
        sql = rewriteCalls(
            sql, call,
            [&](const QString &inside) {
                const QStringList arguments = splitArguments(inside);
                if (arguments.size() != list.arguments || arguments.contains(QString()))
                    return u"%1(%2)"_s.arg(QString::fromLatin1(list.routine).remove(u'\\'), inside);
                return list.read(arguments);
            },
            Nested::Past);
    }
    return sql;
}

// TO_CHAR(number, 'model') whose model takes its separators from the session (D, G), as
// PostgreSQL runs it on every server: its D and G follow the server's lc_numeric, which gives a
// decimal point wherever the server has no Brazilian locale. The model goes with the fixed
// "." and "," instead and the two are swapped in the result, so the text has the decimal
// comma and the thousands dot that the plant's session gives. Other calls are kept.
QString toCharPostgreSql(const QString &inside)
{
    const QStringList arguments = splitArguments(inside);
    const QString call = u"TO_CHAR("_s + inside + u')';
    if (arguments.size() != 2)
        return call;
    // A number model with digits and session separators only; not a date model ('DD/MM').
    static const QRegularExpression numberModel(u"^'((?:FM)?[09GD]*[09][09GD]*)'$"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    const auto m = numberModel.match(arguments.at(1));
    const QString model = m.captured(1).toUpper();
    if (!m.hasMatch() || model.count(u'D') > 1 || !(model.contains(u'D') || model.contains(u'G')))
        return call;
    QString fixed = model.mid(model.startsWith(u"FM"_s) ? 2 : 0);
    fixed.replace(u'D', u'.').replace(u'G', u',');
    if (model.startsWith(u"FM"_s))
        fixed.prepend(u"FM"_s);
    return u"TRANSLATE(TO_CHAR("_s + arguments.at(0) + u", '"_s + fixed + u"'), '.,', ',.')"_s;
}

} // namespace

Dialect::Dialect(Engine engine)
    : m_engine(engine)
{
}

Engine Dialect::engineForServerName(const QString &serverName)
{
    if (serverName.startsWith(u"sqlite:"_s, Qt::CaseInsensitive))
        return Engine::Sqlite;
    if (serverName.startsWith(u"postgresql://"_s, Qt::CaseInsensitive)
        || serverName.startsWith(u"postgres://"_s, Qt::CaseInsensitive))
        return Engine::PostgreSql;
    return Engine::Oracle;
}

QString Dialect::name() const
{
    switch (m_engine) {
    case Engine::Oracle:
        return u"oracle"_s;
    case Engine::PostgreSql:
        return u"postgresql"_s;
    case Engine::Sqlite:
        return u"sqlite"_s;
    }
    return {};
}

const QStringList &Dialect::serverRoutines()
{
    static const QStringList routines = {
        u"KOLVA.SET_NLS_PARAMETERS"_s,
        u"KOLVA.PKG_KOLVA.SET_EMPRESA"_s,
        u"KOLVA.PKG_KOLVA.GET_EMPRESA"_s,
        u"KOLVA.PERMISSAO_EMPRESA"_s,
        u"KOLVA.DIFERENCA_DATA_HORA"_s,
        u"KOLVA.HORAS"_s,
        u"KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA"_s,
        u"KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO"_s,
        u"KOLVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL"_s,
        u"KOLVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE"_s,
        u"KOLVA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL_LOTE"_s,
    };
    return routines;
}

QString Dialect::render(const QString &oracleText) const
{
    if (m_engine == Engine::Oracle)
        return oracleText;
    // Rendering walks the whole text several times with regular expressions, a few milliseconds
    // for a report's larger statements, while a run sends the same texts again and again (once
    // per chamber, once per opening): each text is rendered once per engine and process.
    static QMutex guard;
    static QHash<QString, QString> rendered[2];
    QHash<QString, QString> &memo = rendered[m_engine == Engine::PostgreSql ? 0 : 1];
    {
        const QMutexLocker locked(&guard);
        if (const auto it = memo.constFind(oracleText); it != memo.cend())
            return *it;
    }
    QString sql = translate(oracleText);
    const QMutexLocker locked(&guard);
    // The texts a plant's statements make are few; only the IN-list batches vary, by row count.
    if (memo.size() >= 1024)
        memo.clear();
    memo.insert(oracleText, sql);
    return sql;
}

QString Dialect::translate(const QString &oracleText) const
{
    QString sql = oracleText;

    // Role step: PostgreSQL grants the role through membership; the embedded database has none.
    static const QRegularExpression setRole(
        u"^\\s*SET\\s+ROLE\\s+([A-Za-z0-9_$#]+)\\s+IDENTIFIED\\s+BY\\s+.*$"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = setRole.match(sql); m.hasMatch())
        return m_engine == Engine::PostgreSql ? u"SET ROLE "_s + m.captured(1) : QString();

    // An anonymous block holding one call runs as a SELECT of that call.
    static const QRegularExpression block(
        u"^\\s*BEGIN\\s+(.*?);?\\s*END\\s*;?\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = block.match(sql); m.hasMatch())
        sql = u"SELECT "_s + m.captured(1).trimmed();

    // The destination and anomaly lists of a half carcass are rows the server keeps up to date
    // (kolva_listas, one per half carcass, side and control point), and the listings ask for
    // them once per printed row. Read as a subquery, a row costs the server about a third of a
    // call of the routine, which starts an executor of its own at every row. A call whose
    // arguments do not fit stays a call.
    if (m_engine == Engine::PostgreSql)
        sql = readListsInline(sql);

    // Routine names, and the empty argument list Oracle lets a call leave out.
    sql = rewriteCode(sql, [this](QString code) {
        for (const QString &routine : serverRoutines()) {
            qsizetype from = 0;
            while (true) {
                const qsizetype at = code.indexOf(routine, from, Qt::CaseInsensitive);
                if (at < 0)
                    break;
                const qsizetype end = at + routine.size();
                if ((at > 0 && (isWordChar(code.at(at - 1)) || code.at(at - 1) == u'.'))
                    || (end < code.size() && (isWordChar(code.at(end)) || code.at(end) == u'.'))) {
                    from = end;
                    continue;
                }
                qsizetype k = end;
                while (k < code.size() && code.at(k).isSpace())
                    ++k;
                const bool hasArgs = k < code.size() && code.at(k) == u'(';
                QString replacement = routineName(routine, m_engine);
                if (!hasArgs)
                    replacement += u"()"_s;
                code.replace(at, routine.size(), replacement);
                from = at + replacement.size();
            }
        }
        return code;
    });

    // Built-ins of the server.
    sql = rewriteCode(sql, [this](QString code) {
        static const QRegularExpression fromDual(u"\\s+FROM\\s+DUAL\\b"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
        code.replace(fromDual, QString());
        static const QRegularExpression sysdate(u"(?<![\\w.$#])SYSDATE(?![\\w$#])"_s,
                                                QRegularExpression::CaseInsensitiveOption);
        code.replace(sysdate, m_engine == Engine::PostgreSql ? u"LOCALTIMESTAMP(0)"_s
                                                             : u"kolva_sysdate()"_s);
        static const QRegularExpression user(u"(?<![\\w.$#])USER(?![\\w$#.(])"_s,
                                             QRegularExpression::CaseInsensitiveOption);
        code.replace(user, m_engine == Engine::PostgreSql ? u"SESSION_USER"_s : u"kolva_user()"_s);
        static const QRegularExpression deleteWithoutFrom(
            u"^(\\s*DELETE)\\s+(?!FROM\\b)"_s, QRegularExpression::CaseInsensitiveOption);
        code.replace(deleteWithoutFrom, u"\\1 FROM "_s);
        return code;
    });

    // WM_CONCAT(x): comma-joined aggregate.
    static const QRegularExpression wmConcat(u"(?<![\\w.$#])WM_CONCAT\\s*\\("_s,
                                             QRegularExpression::CaseInsensitiveOption);
    sql = rewriteCalls(sql, wmConcat, [this](const QString &inside) {
        QString argument = inside.trimmed();
        QString distinct;
        static const QRegularExpression distinctWord(u"^DISTINCT\\s+"_s,
                                                     QRegularExpression::CaseInsensitiveOption);
        if (const auto m = distinctWord.match(argument); m.hasMatch()) {
            distinct = u"DISTINCT "_s;
            argument = argument.mid(m.capturedLength());
        }
        return m_engine == Engine::PostgreSql
            ? u"string_agg("_s + distinct + u"CAST("_s + argument + u" AS TEXT), ',')"_s
            : u"group_concat("_s + distinct + argument + u")"_s; // "," is SQLite's own separator
    });

    if (m_engine == Engine::PostgreSql) {
        static const QRegularExpression toChar(u"(?<![\\w.$#])TO_CHAR\\s*\\("_s,
                                               QRegularExpression::CaseInsensitiveOption);
        sql = rewriteCalls(sql, toChar, toCharPostgreSql, Nested::Past);
    }

    // NVL(a, b) is COALESCE(a, b) where both arguments have one type, as the statements keep them.
    static const QRegularExpression nvl(u"(?<![\\w.$#])NVL\\s*\\("_s,
                                        QRegularExpression::CaseInsensitiveOption);
    sql = rewriteCalls(sql, nvl, [](const QString &inside) {
        return u"COALESCE("_s + splitArguments(inside).join(u", "_s) + u')';
    });

    // DECODE(x, v1, r1, ..., default) compares x with each value in turn. A searched CASE, not
    // CASE x WHEN: PostgreSQL types a bound x of the simple form as text. (A null x matches no
    // value in either; the statements never compare with null.)
    static const QRegularExpression decode(u"(?<![\\w.$#])DECODE\\s*\\("_s,
                                           QRegularExpression::CaseInsensitiveOption);
    sql = rewriteCalls(sql, decode, [](const QString &inside) {
        const QStringList arguments = splitArguments(inside);
        QString out = u"CASE"_s;
        qsizetype i = 1;
        for (; i + 1 < arguments.size(); i += 2)
            out += u" WHEN "_s + arguments.at(0) + u" = "_s + arguments.at(i) + u" THEN "_s + arguments.at(i + 1);
        if (i < arguments.size())
            out += u" ELSE "_s + arguments.at(i);
        return out + u" END"_s;
    });

    return sql;
}

QString Dialect::insertRows(const QString &cabeca, const QStringList &tuplas) const
{
    QString sql;
    if (m_engine == Engine::Oracle) {
        const QString destino = cabeca.mid(cabeca.indexOf(u"INTO"_s, 0, Qt::CaseInsensitive) + 4);
        sql = u"INSERT ALL\n"_s;
        for (const QString &tupla : tuplas)
            sql += u"INTO"_s + destino + u" VALUES "_s + tupla + u'\n';
        return sql + u"SELECT * FROM DUAL"_s;
    }
    for (qsizetype i = 0; i < tuplas.size(); ++i)
        sql += (i == 0 ? cabeca + u"\nVALUES "_s : u"\n, "_s) + tuplas.at(i);
    return sql;
}

QString Dialect::driverName() const
{
    switch (m_engine) {
    case Engine::Sqlite:
        return u"QSQLITE"_s;
    case Engine::PostgreSql:
        return u"QPSQL"_s;
    case Engine::Oracle:
        break;
    }
    return QSqlDatabase::isDriverAvailable(u"QOCI"_s) ? u"QOCI"_s : u"QODBC"_s;
}

std::optional<Engine> Dialect::engineBehind(const QSqlDatabase &db)
{
    if (db.driverName() != u"QODBC"_s || !db.driver())
        return std::nullopt;
    switch (db.driver()->dbmsType()) {
    case QSqlDriver::PostgreSQL:
        return Engine::PostgreSql;
    case QSqlDriver::Oracle:
        return Engine::Oracle;
    default:
        return std::nullopt;
    }
}

void Dialect::configure(QSqlDatabase &db, const QString &serverName, const QString &userName,
                        const QString &password) const
{
    switch (m_engine) {
    case Engine::Sqlite:
        // The plant's files are attached by prepareConnection; the main database holds the
        // session's private rows.
        db.setDatabaseName(u":memory:"_s);
        return;
    case Engine::PostgreSql: {
        const QUrl url(serverName);
        if (!url.isValid() || url.host().isEmpty())
            raise(u"Endereço de servidor PostgreSQL inválido: %1"_s.arg(serverName));
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setDatabaseName(url.path().mid(1));
        db.setConnectOptions(u"connect_timeout=10;application_name=kolva-relatorios"_s);
        break;
    }
    case Engine::Oracle:
        db.setDatabaseName(serverName);
        break;
    }
    db.setUserName(userName);
    db.setPassword(password);
}

QString Dialect::connectFailure(const QString &driver, const QString &serverName, const QString &text) const
{
    if (m_engine == Engine::Oracle && driver == u"QODBC"_s
        && (text.contains(u"IM002"_s) || text.contains(u"Data source name not found"_s, Qt::CaseInsensitive)))
        return u"Não foi possível conectar ao banco de dados Oracle \"%1\": o driver Oracle do Qt (QOCI) "
               u"não está instalado e não há fonte de dados ODBC com esse nome. Instale o driver QOCI "
               u"compilado com o cliente Oracle, ou crie uma fonte de dados ODBC chamada \"%1\" "
               u"(odbc.ini) com o driver ODBC do cliente Oracle. Detalhe: %2"_s.arg(serverName, text);
    return u"Não foi possível conectar ao banco de dados: "_s + text;
}

void Dialect::prepareConnection(QSqlDatabase &db, const QString &serverName, const QString &userName) const
{
    if (m_engine != Engine::Sqlite)
        return;
    try {
        kolva::embedded::prepareSession(db, serverName.mid(QStringLiteral("sqlite:").size()), userName);
    } catch (const std::runtime_error &e) {
        raise(QString::fromUtf8(e.what()));
    }
}

QString Dialect::roleStatement(const QString &password) const
{
    QString sql = statements::setRole().text;
    if (!roleNeedsPassword())
        return sql; // render() drops the password clause
    // An unquoted Oracle password is an identifier: a letter first, then letters and digits.
    static const QRegularExpression plain(u"^[A-Z][A-Z0-9]*$"_s);
    if (!plain.match(password).hasMatch())
        raise(u"A senha do papel da aplicação KOLVA_USER não está configurada ou é inválida "
              u"(deve começar por uma letra maiúscula e ter apenas letras maiúsculas e algarismos)."_s);
    return sql + password;
}

QVariant Dialect::fetchedValue(const QVariant &value) const
{
    if (m_engine != Engine::Sqlite || value.typeId() != QMetaType::QString)
        return value;
    // The embedded database stores dates as text in exactly this form.
    static const QRegularExpression stored(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"_s);
    const QString text = value.toString();
    if (text.size() == 19 && stored.match(text).hasMatch()) {
        const QDateTime dt = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
        if (dt.isValid())
            return dt;
    }
    return value;
}

QString Dialect::dateLiteral(QDate date) const
{
    switch (m_engine) {
    case Engine::Oracle:
        return u"TO_DATE('"_s + date.toString(u"dd/MM/yyyy"_s) + u"', 'DD/MM/YYYY')"_s;
    case Engine::PostgreSql:
        return u"CAST('"_s + date.toString(u"yyyy-MM-dd"_s) + u"' AS TIMESTAMP(0))"_s;
    case Engine::Sqlite:
        return u"'"_s + date.toString(u"yyyy-MM-dd"_s) + u" 00:00:00'"_s;
    }
    return {};
}

QVariant Dialect::bindValue(const QVariant &value) const
{
    if (m_engine == Engine::Oracle || value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (!value.toDate().isValid())
            return QVariant(QMetaType::fromType<QString>());
        return QVariant(value.toDate().toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s);
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid())
            return QVariant(QMetaType::fromType<QString>());
        return QVariant(value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
    default:
        return value;
    }
}

} // namespace kolva::session
