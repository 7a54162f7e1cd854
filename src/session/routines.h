#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QVariant>
#include <QVariantMap>

namespace kolva::session {

class TGlobal_Library;

// The database routines every report uses. Each runs one statement on the session (the
// library's Global_Library when none is given).

// The database server's clock.
QDateTime DataHoraServidor(TGlobal_Library *session = nullptr);

// The current company's logo (a BMP image stored in KOLVA_FIS.EMPRESA.LOGOTIPO); a null image
// when there is none or anything fails on the way. Never raises.
QImage CarregaLogotipo(TGlobal_Library *session = nullptr);

// Removes every IN-list row of the key (of this session).
void LimpaClausulaIn(int chave, TGlobal_Library *session = nullptr);

// Writes one IN-list row under the key: numbers to NUMERO, dates to DATA, texts to CARACTER.
// Accepted kinds: 16- and 32-bit integers, float, double, unsigned 8-bit integer, date, date-time,
// Unicode and 8-bit text. Anything else raises "Tipo de dado inválido!" and writes nothing.
void InsereClausulaIn(int chave, const QVariant &valor, TGlobal_Library *session = nullptr);

// IN-list rows gathered and then written together: one transaction, one prepared statement per
// kind of row. The rows are private to the session, so no one can see how they were committed.
// Should the database refuse a row, the transaction is undone and the rows are written again one
// statement each, as single inserts would have been: a refused row added with toleraErro is left
// out, any other refusal raises kolva::Erro (the rows before it kept).
class LoteClausulaIn
{
public:
    explicit LoteClausulaIn(TGlobal_Library *session = nullptr);
    // A row of InsereClausulaIn (same kinds; an invalid kind raises at once, as there).
    void insere(int chave, const QVariant &valor, bool toleraErro = false);
    // Any IN-list insert with its own statement.
    void adiciona(const QString &oracleSql, const QVariantMap &params, bool toleraErro = false);
    void grava();
    qsizetype size() const { return m_linhas.size(); }

private:
    struct Linha
    {
        QString sql;
        QVariantMap params;
        bool toleraErro;
    };
    TGlobal_Library *m_session;
    QList<Linha> m_linhas;
};

enum class ClausulaInColumn { Invalid, Numero, Data, Caracter };
ClausulaInColumn clausulaInColumn(const QVariant &valor);

} // namespace kolva::session
