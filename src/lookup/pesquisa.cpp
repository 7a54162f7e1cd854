/*
 * Builds the search line of a lookup statement and puts it in place. linhaPesquisa converts the
 * word's case, has predicado turn it into a test with a bound value, and joins that to the column
 * expression. The troca functions then edit the statement as a list of lines, finding their place
 * by marker lines that are plain SQL comments. valorComoTexto covers the way back, from fetched
 * value to shown text.
 */
#include "pesquisa.h"

#include <globallibrary.h>

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace kolva::lookup::detail {

QString marcadorWhere()
{
    return u"/* Clausula WHERE */"_s;
}

QString marcadorOrderBy()
{
    return u"/* Clausula ORDER BY */"_s;
}

QString nomeParametroPalavra()
{
    return u"PALAVRA_PESQUISA"_s;
}

// A name such as A"B becomes "A""B", so a quote inside it cannot end the identifier.
QString identificador(const QString &nome)
{
    QString dobrado = nome;
    dobrado.replace(u'"', u"\"\""_s);
    return u'"' + dobrado + u'"';
}

QString converteCaixa(const QString &palavra, Caixa caixa)
{
    switch (caixa) {
    case Caixa::Maiusculas:
        return palavra.toUpper();
    case Caixa::Minusculas:
        return palavra.toLower();
    case Caixa::Identico:
        break;
    }
    return palavra;
}

bool operadorLike(const QString &operador)
{
    return operador == u"Contendo"_s || operador == u"Iniciado"_s || operador == u"Finalizado"_s;
}

// The three worded operators become patterns: "Contendo" with bo binds %bo%. Other operator text
// goes into the SQL as it stands, so it must already be a valid SQL operator.
CondicaoPesquisa predicado(const QString &operador, const QString &valor)
{
    const QString palavra = apara(valor);
    const QString parametro = u':' + nomeParametroPalavra();
    if (operador == u"Contendo"_s)
        return {u"LIKE "_s + parametro, QVariant(u'%' + palavra + u'%')};
    if (operador == u"Iniciado"_s)
        return {u"LIKE "_s + parametro, QVariant(palavra + u'%')};
    if (operador == u"Finalizado"_s)
        return {u"LIKE "_s + parametro, QVariant(u'%' + palavra)};
    // An empty text is null on the plant's server: it equals nothing, on every engine.
    const QVariant vinculado = palavra.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                 : QVariant(palavra);
    return {operador + u' ' + parametro, vinculado};
}

QString expressaoColuna(const QString &coluna, Caixa caixa, bool like)
{
    const QString nome = identificador(coluna);
    // The text of the column, as Upper, Lower and LIKE read a number or a date on the plant's
    // server; the other engines have no implicit conversion there.
    const QString texto = u"CAST("_s + nome + u" AS VARCHAR(4000))"_s;
    switch (caixa) {
    case Caixa::Maiusculas:
        return u"Upper("_s + texto + u')';
    case Caixa::Minusculas:
        return u"Lower("_s + texto + u')';
    case Caixa::Identico:
        break;
    }
    // Only here can the column keep its own type. With Upper or Lower even < compares text, where
    // 10 comes before 9.
    return like ? texto : nome;
}

QString linhaPesquisa(const QString &coluna, Caixa caixa, const QString &operador,
                      const QString &palavra, QVariant *valor)
{
    // Word and column go through the same case option, which makes the match ignore case. NOME,
    // Maiusculas, "Iniciado" and bo give WHERE Upper(CAST("NOME" AS VARCHAR(4000))) LIKE
    // :PALAVRA_PESQUISA, bound to BO%.
    const CondicaoPesquisa condicao = predicado(operador, converteCaixa(palavra, caixa));
    if (valor)
        *valor = condicao.valor;
    return u"WHERE "_s + expressaoColuna(coluna, caixa, operadorLike(operador)) + u' '
        + condicao.texto;
}

qsizetype ultimaLinhaCom(const QStringList &linhas, const QString &texto)
{
    // Searched from the end, so an earlier line holding the same marker text is passed over.
    for (qsizetype i = linhas.size() - 1; i >= 0; --i) {
        if (linhas.at(i).contains(texto))
            return i;
    }
    return -1;
}

void trocaClausulaWhere(QStringList &linhas, const QString &linha)
{
    const qsizetype where = ultimaLinhaCom(linhas, marcadorWhere());
    const qsizetype orderBy = ultimaLinhaCom(linhas, marcadorOrderBy());
    // Also covers a missing ORDER BY marker, since -1 is below any valid position; the statement
    // then stays unchanged.
    if (where < 0 || orderBy < where)
        return;
    linhas.remove(where, orderBy - where);
    linhas.insert(where, marcadorWhere());
    linhas.insert(where + 1, linha);
}

void trocaOrdenacao(QStringList &linhas, const QString &coluna)
{
    const qsizetype orderBy = ultimaLinhaCom(linhas, marcadorOrderBy());
    if (orderBy >= 0)
        linhas.resize(orderBy);
    linhas.append(marcadorOrderBy());
    linhas.append(u"ORDER BY "_s + identificador(coluna));
}

QString valorComoTexto(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = valor.toDouble();
        // Below this bound a double holds every whole number exactly and the cast cannot overflow,
        // so 1234.0 shows as 1234.
        if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 9.0e15)
            return QString::number(qlonglong(v));
        return QLocale::c().toString(v, 'g', 15);
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = valor.toDateTime();
        const QString data = dt.date().toString(session::shortDateFormat());
        return dt.time() == QTime(0, 0) ? data : data + dt.time().toString(u" HH:mm:ss"_s);
    }
    case QMetaType::QDate:
        return valor.toDate().toString(session::shortDateFormat());
    default:
        return valor.toString();
    }
}

Ampulheta::Ampulheta()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

Ampulheta::~Ampulheta()
{
    QApplication::restoreOverrideCursor();
}

} // namespace kolva::lookup::detail
