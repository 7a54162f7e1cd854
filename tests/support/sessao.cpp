/*
 * Opens a library session for a test and publishes it as session::Global_Library while the
 * SessaoTeste object lives. The functions that read IN-list rows query through that global
 * pointer, so a session must exist before they are called. Their results are sorted, which lets
 * tests compare them with fixed lists.
 */
#include "sessao.h"

#include "testdb.h"

#include <parametertext.h>
#include <routines.h>

#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kolva::test {

QString textoConexao(const QString &servidor, const QString &engine, int empresa)
{
    return u"SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\nDEFAULT COMPANY=%4\r\n"_s
        .arg(servidor, appUser(engine), appPassword(engine))
        .arg(empresa);
}

SessaoTeste::SessaoTeste(const QString &engine, int empresa)
    : SessaoTeste(session::ParameterText(connectionText(engine, u"DEFAULT COMPANY=%1"_s.arg(empresa))))
{
}

SessaoTeste::SessaoTeste(const session::ParameterText &texto)
{
    // Each session its own connection name: a test may hold two.
    static int contador = 0;
    m_sessao = std::make_unique<session::TGlobal_Library>(nullptr, u"sessao_teste_%1"_s.arg(++contador));
    m_sessao->setConnectionText(texto);
    m_sessao->open();
    // The latest session wins: with two alive, the global points to the second.
    session::Global_Library = m_sessao.get();
}

SessaoTeste::~SessaoTeste()
{
    // Clears the global only if it is still this session, so destroying an older one leaves a
    // newer one in place. An earlier session is not put back.
    if (session::Global_Library == m_sessao.get())
        session::Global_Library = nullptr;
}

QStringList textosDaChave(int chave)
{
    QSqlQuery q = session::Global_Library->execute(
        u"SELECT CARACTER FROM KOLVA.CLAUSULA_IN WHERE CHAVE = :CHAVE"_s, {{u"CHAVE"_s, chave}});
    QStringList valores;
    while (q.next())
        valores.append(q.value(0).toString());
    // The query has no ORDER BY, so the row order is not fixed.
    valores.sort();
    return valores;
}

QList<int> numerosDaChave(int chave)
{
    QSqlQuery q = session::Global_Library->execute(
        u"SELECT NUMERO FROM KOLVA.CLAUSULA_IN WHERE CHAVE = :CHAVE"_s, {{u"CHAVE"_s, chave}});
    QList<int> valores;
    while (q.next())
        valores.append(q.value(0).toInt());
    // Numeric order: 9 comes before 10, unlike in textosDaChave().
    std::sort(valores.begin(), valores.end());
    return valores;
}

void marcaChave(int chave, const QVariantList &valores)
{
    session::LimpaClausulaIn(chave);
    for (const QVariant &v : valores)
        session::InsereClausulaIn(chave, v);
}

} // namespace kolva::test
