/*
 * Holds the SQL that lists the slaughter destinations, lots and cooling chambers a user may still
 * pick, each statement leaving out what kolva.clausula_in already holds under its own key. The
 * three statements are function-local statics, built on the first call and handed out by
 * reference. The lot and chamber texts carry the markers &EMPRESA and &DATA_ABATE, so they must
 * pass through comLiterais, which fills a copy, before a database can run them. all() collects the
 * statements with example values and adds two wrapped ones that imitate what a lookup sends after
 * a search.
 */
#include "lookup/statements.h"

#include "lookup/pesquisa.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;
using kolva::session::SqlTemplate;

namespace kolva::lookup::statements {

// Destinations of slaughter that the memo does not hold yet (key 3), by priority.
const SqlTemplate &candidatosDestino()
{
    // The quoted aliases keep their case and accents, so later conditions must name them exactly,
    // as exemploPesquisaSimples does with "Destino". The unquoted d.ativo comes back from Oracle
    // as ATIVO. There are no markers here, so the text can be used as it stands.
    static const SqlTemplate statement{
        "candidatosDestino",
        u"SELECT 0 SEL,\n"_s
        u"       d.sigla \"Destino\",\n"_s
        u"       d.descricao \"Descrição\",\n"_s
        u"       d.ativo\n"_s
        u"  FROM kolva_pec.destino_abate d\n"_s
        u" WHERE d.tipo_destino = 'P'\n"_s
        u"   AND NOT EXISTS (SELECT 1\n"_s
        u"                     FROM kolva.clausula_in c\n"_s
        u"                    WHERE c.chave = 3\n"_s
        u"                      AND c.caracter = d.sigla)\n"_s
        u" ORDER BY d.prioridade"_s};
    return statement;
}

// Lots of the company slaughtered that day that the memo does not hold yet (key 4). The owner
// and farm may be missing: the text keeps the rest, as the plant's server joins texts.
const SqlTemplate &candidatosLote()
{
    // Lot 12 with owner X and no farm reads "( 12 )X - ". This statement returns no ativo column,
    // unlike the other two.
    static const SqlTemplate statement{
        "candidatosLote",
        u"SELECT 0 SEL,\n"_s
        u"       l.sequencia \"Sequência\",\n"_s
        u"       '( ' || l.sequencia || ' )' ||\n"_s
        u"       COALESCE(kolva_pec.pkg_lote_abate.nome_pecuarista_lote(l.id_lote_abate), '') || ' - ' ||\n"_s
        u"       COALESCE(kolva_pec.pkg_lote_abate.propriedade_rural_lote(l.id_lote_abate), '') \"Propriedade Rural\"\n"_s
        u"  FROM kolva_pec.lote_abate l,\n"_s
        u"       kolva_pec.ordem_compra_gado o\n"_s
        u" WHERE l.id_ordem_compra_gado = o.id_ordem_compra_gado\n"_s
        u"   AND o.codigo_empresa = &EMPRESA\n"_s
        u"   AND l.data = &DATA_ABATE\n"_s
        u"   AND NOT EXISTS (SELECT 1\n"_s
        u"                     FROM kolva.clausula_in c\n"_s
        u"                    WHERE c.chave = 4\n"_s
        u"                      AND c.numero = l.sequencia)\n"_s
        u" ORDER BY l.sequencia"_s};
    return statement;
}

// Cooling chambers of the company opened for that slaughter day that the memo does not hold
// yet (key 1).
const SqlTemplate &candidatosCamara()
{
    // The two EXISTS tests keep a chamber to one row however many warehouse addresses or opening
    // records it has; plain joins would repeat it.
    static const SqlTemplate statement{
        "candidatosCamara",
        u"SELECT 0 SEL,\n"_s
        u"       C.CODIGO_CAMARA \"Código\",\n"_s
        u"       C.DESCRICAO \"Descrição\",\n"_s
        u"       C.ATIVO\n"_s
        u"  FROM KOLVA_MAT.CAMARA C\n"_s
        u" WHERE C.TIPO_CAMARA = 'C'\n"_s
        u"   AND C.CODIGO_CAMARA NOT IN (SELECT NUMERO FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 1)\n"_s
        u"   AND EXISTS (SELECT 1\n"_s
        u"                 FROM KOLVA_MAT.ENDERECO_ALMOXARIFADO E,\n"_s
        u"                      KOLVA_MAT.ALMOXARIFADO A\n"_s
        u"                WHERE E.ID_CAMARA = C.ID_CAMARA\n"_s
        u"                  AND E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO\n"_s
        u"                  AND A.CODIGO_EMPRESA = &EMPRESA)\n"_s
        u"   AND EXISTS (SELECT 1\n"_s
        u"                 FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA H\n"_s
        u"                WHERE H.ID_CAMARA = C.ID_CAMARA\n"_s
        u"                  AND H.DATA_ABATE = &DATA_ABATE)\n"_s
        u" ORDER BY C.CODIGO_CAMARA"_s};
    return statement;
}

// Formats the number without any locale's separators, since a decimal comma or a thousands point
// would change the SQL. Company 1 gives "1" and 2.5 gives "2.5"; text that is no number gives an
// empty string.
QString literalEmpresa(const QVariant &empresa)
{
    if (!empresa.isValid() || empresa.isNull())
        return {};
    bool ok = false;
    const double v = empresa.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return {};
    // Whole numbers below 9.0e15 are held exactly by a double and fit a qlonglong, so they are
    // written digit by digit. Larger ones take the general format below, which may use an
    // exponent.
    if (std::trunc(v) == v && std::fabs(v) < 9.0e15)
        return QString::number(qlonglong(v));
    return QLocale::c().toString(v, 'g', 15);
}

// Replaces every occurrence of both markers in a copy, so the shared static statement keeps its
// markers for the next call. A statement without markers comes back unchanged.
QString comLiterais(const SqlTemplate &statement, const session::Dialect &dialect,
                    const QVariant &empresa, QDate data)
{
    static const QDate vazia(1899, 12, 30);
    // An invalid date would give no usable literal, so it falls back to the empty date too.
    const QDate dia = data.isValid() && data > vazia ? data : vazia;
    QString texto = statement.text;
    texto.replace(u"&EMPRESA"_s, literalEmpresa(empresa));
    texto.replace(u"&DATA_ABATE"_s, dialect.dateLiteral(dia));
    return texto;
}

namespace {

// The multi-select lookup's statement after a search and with the switch on "Ativos".
SqlTemplate exemploPesquisaMultipla()
{
    const session::Dialect oracle(session::Engine::Oracle);
    QStringList linhas = {u"SELECT T.*  FROM ("_s,
                          comLiterais(candidatosCamara(), oracle, 1, QDate(2026, 11, 10)),
                          u") T "_s, detail::marcadorWhere(), detail::marcadorOrderBy()};
    detail::trocaClausulaWhere(linhas, detail::linhaPesquisa(u"Descrição"_s, detail::Caixa::Maiusculas,
                                                             u"Contendo"_s, u"resfriamento"_s, nullptr));
    // The condition begins with AND, so it relies on the search above having put a condition in
    // the statement first.
    linhas.append(u"AND "_s + detail::identificador(u"ATIVO"_s) + u" = 1"_s);
    return {"pesquisaMultipla", linhas.join(u'\n')};
}

// The single-select lookup's statement after a search and a click on a column title.
SqlTemplate exemploPesquisaSimples()
{
    QStringList linhas = {u"SELECT * FROM ("_s, candidatosDestino().text, u") T"_s,
                          detail::marcadorWhere(), detail::marcadorOrderBy()};
    detail::trocaClausulaWhere(linhas, detail::linhaPesquisa(u"Destino"_s, detail::Caixa::Identico,
                                                             u">="_s, u"CH"_s, nullptr));
    // The sort column is passed by its alias, the same text the grid shows as the title.
    detail::trocaOrdenacao(linhas, u"Descrição"_s);
    return {"pesquisaSimples", linhas.join(u'\n')};
}

} // namespace

QList<SqlTemplate> all()
{
    const session::Dialect oracle(session::Engine::Oracle);
    const QDate exemplo(2026, 11, 10);
    // Only the lot and chamber statements need literals here; both get company 1 and the same
    // example day.
    return {dataEmissaoRelatorio(),
            candidatosDestino(),
            {"candidatosLote", comLiterais(candidatosLote(), oracle, 1, exemplo)},
            {"candidatosCamara", comLiterais(candidatosCamara(), oracle, 1, exemplo)},
            exemploPesquisaMultipla(),
            exemploPesquisaSimples()};
}

} // namespace kolva::lookup::statements
