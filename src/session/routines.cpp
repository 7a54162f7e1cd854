#include "routines.h"

#include "clientdataset.h"
#include "errors.h"
#include "globallibrary.h"
#include "statements.h"

#include <QBuffer>
#include <QImageReader>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace kolva::session {

namespace {

TGlobal_Library &sessionOf(TGlobal_Library *session)
{
    TGlobal_Library *s = session ? session : Global_Library;
    if (!s)
        raise(u"Não há sessão de banco de dados."_s);
    return *s;
}

} // namespace

QDateTime DataHoraServidor(TGlobal_Library *session)
{
    TGlobal_Library &s = sessionOf(session);
    QSqlQuery query = s.execute(statements::dataHoraServidor().text);
    if (!query.next())
        raise(u"O servidor não informou a data e a hora."_s);
    const QVariant value = mapFetchedValue(query.value(u"Data"_s), -1, -1, s.dialect().engine());
    const QDateTime result = value.toDateTime();
    if (!result.isValid())
        raise(u"O servidor informou uma data e hora inválida."_s);
    return result;
}

QImage CarregaLogotipo(TGlobal_Library *session)
{
    try {
        TGlobal_Library &s = sessionOf(session);
        QSqlQuery query = s.execute(statements::logotipo().text);
        if (!query.next())
            return {};
        const QVariant blob = query.value(0);
        if (blob.isNull())
            return {};
        QByteArray bytes = blob.toByteArray();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        reader.setDecideFormatFromContent(false);
        QImage image;
        if (!reader.read(&image))
            return {};
        return image;
    } catch (...) {
        return {};
    }
}

void LimpaClausulaIn(int chave, TGlobal_Library *session)
{
    sessionOf(session).execute(statements::limpaClausulaIn().text, {{u"Chave"_s, chave}});
}

ClausulaInColumn clausulaInColumn(const QVariant &valor)
{
    switch (valor.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
        return ClausulaInColumn::Numero;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ClausulaInColumn::Data;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return ClausulaInColumn::Caracter;
    default:
        return ClausulaInColumn::Invalid;
    }
}

namespace {

// The statement and parameters of one IN-list row; raises for a kind the table cannot hold.
std::pair<QString, QVariantMap> linhaClausulaIn(int chave, const QVariant &valor)
{
    const QVariant copia = valor;
    const SqlTemplate *statement = nullptr;
    QVariant dados = copia;
    switch (clausulaInColumn(copia)) {
    case ClausulaInColumn::Numero:
        statement = &statements::insereClausulaInNumero();
        break;
    case ClausulaInColumn::Data:
        statement = &statements::insereClausulaInData();
        break;
    case ClausulaInColumn::Caracter:
        statement = &statements::insereClausulaInCaracter();
        // 8-bit text is taken in the locale's encoding, as the host writes it.
        if (copia.typeId() == QMetaType::QByteArray)
            dados = QString::fromLocal8Bit(copia.toByteArray());
        break;
    case ClausulaInColumn::Invalid:
        raise(u"Tipo de dado inválido!"_s);
    }
    if (dados.typeId() == QMetaType::Short || dados.typeId() == QMetaType::UChar)
        dados = dados.toInt();
    else if (dados.typeId() == QMetaType::Float)
        dados = dados.toDouble();
    return {statement->text, {{u"CHAVE"_s, chave}, {u"DADOS"_s, dados}}};
}

} // namespace

void InsereClausulaIn(int chave, const QVariant &valor, TGlobal_Library *session)
{
    const auto [sql, params] = linhaClausulaIn(chave, valor);
    sessionOf(session).execute(sql, params);
}

LoteClausulaIn::LoteClausulaIn(TGlobal_Library *session)
    : m_session(session)
{
}

void LoteClausulaIn::insere(int chave, const QVariant &valor, bool toleraErro)
{
    auto [sql, params] = linhaClausulaIn(chave, valor);
    m_linhas.append({std::move(sql), std::move(params), toleraErro});
}

void LoteClausulaIn::adiciona(const QString &oracleSql, const QVariantMap &params, bool toleraErro)
{
    m_linhas.append({oracleSql, params, toleraErro});
}

void LoteClausulaIn::grava()
{
    const QList<Linha> linhas = std::exchange(m_linhas, {});
    TGlobal_Library &s = sessionOf(m_session);
    QList<std::pair<QString, QVariantMap>> comandos;
    comandos.reserve(linhas.size());
    for (const Linha &l : linhas)
        comandos.append({l.sql, l.params});
    if (s.executeEmTransacao(comandos))
        return;
    for (const Linha &l : linhas) {
        try {
            s.execute(l.sql, l.params);
        } catch (const std::exception &) {
            if (!l.toleraErro)
                throw;
        }
    }
}

} // namespace kolva::session
