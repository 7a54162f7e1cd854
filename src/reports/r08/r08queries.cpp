/*
 * Assembles the SQL text of report R08 from shared fragments, so that the chamber list, the half
 * carcasses, the lots and the summary read the same joined tables under the same line, date,
 * habilitação and lot filters. A Side supplies the column expressions of one half, Parts switches
 * optional joins and conditions on, and halfCarcassRows turns both into one SELECT; bothSides or
 * buildResumo then glue the halves with UNION ALL inside an outer query that groups, counts or
 * sorts. The accessors keep each finished text in a function-local static, built at the first
 * call. Values arrive as named parameters and through the IN-list table, whose keys must be
 * written before a statement that reads them is opened.
 */
#include "r08queries.h"

#include <listasfiltro.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace kolva::reports::r08::statements {

namespace {

// Each carcass gives a side-A row and, for a company that disqualifies per side, a side-B row;
// the sides differ only in these columns.
struct Side
{
    // These strings are SQL expressions over the aliases of halfCarcassRows, not values, so
    // renaming an alias there means changing them here too.
    QString address;
    QString destination;
    QString typing;
    // Quoted letter, or the DECODE giving it, that is shown as BANDA and matched against the side
    // of anomaly records. Side A's expression reads PR, so a statement using it needs
    // Parts::parameters.
    QString label;
    bool isB;
};

// NVL turns both a null flag and a company without a PARAMETROS row, which the LEFT JOIN leaves
// null, into 0: such a company gets no side-B rows.
QString perSide()
{
    return u"NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0) = 1"_s;
}

// The destination is the first non-null of the chamber's, when asked for, the final
// classification's and the lot's. The label is 'A' when the company works per side and 'AB'
// otherwise, so a carcass gives rows 'A' and 'B' under flag 1 but a single 'AB' row under flag 0.
Side sideA(bool chamberDestination)
{
    return {u"R.ID_ENDERECO_ALMOXARIFADO"_s,
            chamberDestination ? u"NVL(R.PROCEDENCIA_CAMARA, NVL(R.PROCEDENCIA_CLASSFINAL, L.ID_DESTINO_ABATE))"_s
                               : u"NVL(R.PROCEDENCIA_CLASSFINAL, L.ID_DESTINO_ABATE)"_s,
            u"R.ID_TIPIFICACAO"_s,
            u"DECODE(NVL(PR.UTILIZA_DESCLASSIFICACAO_BANDA, 0),1, 'A', 'AB')"_s,
            false};
}

// A missing side-B address falls back to side A's, while a missing side-B destination goes
// straight to the lot's, without trying side A's. The typing has no fallback, so with
// Parts::typing a half without its own typing is dropped by the inner join.
Side sideB(bool chamberDestination)
{
    return {u"NVL(R.ID_ENDERECO_ALMOXARIFADO_B, R.ID_ENDERECO_ALMOXARIFADO)"_s,
            chamberDestination ? u"NVL(R.PROCEDENCIA_CAMARA_B, NVL(R.PROCEDENCIA_CLASSFINAL_B, L.ID_DESTINO_ABATE))"_s
                               : u"NVL(R.PROCEDENCIA_CLASSFINAL_B, L.ID_DESTINO_ABATE)"_s,
            u"R.ID_TIPIFICACAO_B"_s,
            u"'B'"_s,
            true};
}

// The switches depend on one another: with parameters off, sideBAlways must be on and no column
// may use the side label, since both the per-side test and side A's label name the PR alias.
struct Parts
{
    bool chamber = false;        // KOLVA_MAT.CAMARA with the active / cooling / key-1 filter
    bool typing = false;         // KOLVA_PEC.TIPIFICACAO_GADO of the side
    bool parameters = true;      // company parameters (side label, side-B presence)
    bool sideBAlways = false;    // the side-B part without the per-side test
    bool sameCompany = false;    // R.CODIGO_EMPRESA = LP.CODIGO_EMPRESA
    QString extraJoins;
    // Appended as is after the last condition, so it has to begin with AND and end with a line
    // break; UNION ALL or a closing parenthesis follows directly.
    QString extraWhere;
};

// Gives one row per carcass for the given side. Address and destination are inner joins, so a half
// carcass without a stored address or a resolvable destination appears in no statement built here.
QString halfCarcassRows(const Side &side, const QString &columns, const Parts &parts)
{
    QString sql = u"SELECT "_s + columns + u"\n"
        u"  FROM KOLVA_PEC.REGISTRO_ABATE R\n"
        u"  JOIN KOLVA_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
        u"  JOIN KOLVA_PEC.ORDEM_COMPRA_GADO OC ON L.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO\n"
        u"  JOIN KOLVA_PCP.LINHA_PRODUCAO LP ON OC.ID_LINHA_PRODUCAO = LP.ID_LINHA_PRODUCAO\n"
        u"  JOIN KOLVA_MAT.ENDERECO_ALMOXARIFADO E ON E.ID_ENDERECO_ALMOXARIFADO = "_s + side.address + u"\n"
        u"  JOIN KOLVA_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = "_s + side.destination + u"\n"_s;
    // A LEFT JOIN, so that a company without parameters keeps its rows and is treated as not
    // working per side.
    if (parts.parameters)
        sql += u"  LEFT JOIN KOLVA_PEC.PARAMETROS PR ON PR.CODIGO_EMPRESA = OC.CODIGO_EMPRESA\n"_s;
    if (parts.typing)
        sql += u"  JOIN KOLVA_PEC.TIPIFICACAO_GADO T ON T.ID_TIPIFICACAO_GADO = "_s + side.typing + u"\n"_s;
    if (parts.chamber)
        sql += u"  JOIN KOLVA_MAT.CAMARA C ON E.ID_CAMARA = C.ID_CAMARA\n"_s;
    // Kept after the chamber join because the extra join of the chamber list refers to
    // C.ID_CAMARA.
    sql += parts.extraJoins;
    // With a flag at 0 its key is ignored, whatever rows it still holds; with a flag at 1 and an
    // empty key, no row passes.
    sql += u" WHERE LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO AND R.DATA_ABATE = :DATA_ABATE\n"
           u"   AND ((:FILTRARPROCEDENCIA = 1 AND DA.SIGLA IN (SELECT CARACTER FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 3))"
           u" OR (:FILTRARPROCEDENCIA = 0))\n"
           u"   AND ((:FILTRARLOTE = 1 AND L.SEQUENCIA IN (SELECT NUMERO FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 4))"
           u" OR (:FILTRARLOTE = 0))\n"_s;
    // The IN list is a union of two branches of which one is empty. With 3 and 5 under key 1, NOT
    // EXISTS fails and the list is 3, 5; with no rows under key 1, the second branch supplies
    // every chamber code.
    if (parts.chamber) {
        // Key 1 holds the chosen chambers; without any, every chamber passes.
        sql += u"   AND C.ATIVO = 1 AND C.TIPO_CAMARA = 'C'\n"
               u"   AND C.CODIGO_CAMARA IN (SELECT NUMERO FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 1"
               u" UNION ALL SELECT C2.CODIGO_CAMARA FROM KOLVA_MAT.CAMARA C2"
               u" WHERE NOT EXISTS (SELECT 1 FROM KOLVA.CLAUSULA_IN K1 WHERE K1.CHAVE = 1))\n"_s;
    }
    if (parts.sameCompany)
        sql += u"   AND R.CODIGO_EMPRESA = LP.CODIGO_EMPRESA\n"_s;
    if (side.isB && !parts.sideBAlways)
        sql += u"   AND "_s + perSide() + u"\n"_s;
    sql += parts.extraWhere;
    return sql;
}

// The column callback runs once per side and must return the same columns in the same order, as
// UNION ALL matches them by position and takes the names from side A.
QString bothSides(const std::function<QString(const Side &)> &columns, const Parts &parts,
                  bool chamberDestination = true)
{
    const Side a = sideA(chamberDestination);
    const Side b = sideB(chamberDestination);
    return halfCarcassRows(a, columns(a), parts) + u"UNION ALL\n"_s + halfCarcassRows(b, columns(b), parts);
}

// Needs Parts::typing for T and Parts::parameters for side A's label. A typing marked as rendering
// shows its own disqualification reason instead of the concatenated destinations; either text is
// cut to 100 characters.
QString status(const Side &side)
{
    return u"SUBSTR(CASE WHEN T.GRAXARIA = 1 THEN T.MOTIVO_DESCLASSIFICACAO"
           u" ELSE KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA(R.ID_REGISTRO_ABATE, %1) END, 1, 100)"_s
        .arg(side.label);
}

QString anomalias(const Side &side)
{
    return u"SUBSTR(KOLVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID_REGISTRO_ABATE, 'CAM', 0, 0, %1), 1, 40)"_s
        .arg(side.label);
}

// A half carcass is disqualified at slaughter by a "NR"/"NE" finding of its side at a control
// point of the line (order below 7, or a point the view does not describe).
QString disqualified(const Side &side)
{
    // EXISTS yields true or false but not null, so NOT of this test selects exactly the remaining
    // half carcasses, and several findings on one half still count once. The missing ORDEM of an
    // undescribed point becomes 0, which is below 7.
    return u"EXISTS (SELECT 1 FROM KOLVA_PEC.HISTORICO_ANOMALIA HH"
           u" LEFT JOIN KOLVA_PEC.V_DESCRICAO_PONTO_CONTROLE VP ON VP.PONTO_CONTROLE = HH.PONTO_CONTROLE"
           u" WHERE HH.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND HH.RESULTADO_CLASSIFICACAO IN ('NR', 'NE')"
           u" AND HH.BANDA = %1 AND COALESCE(VP.ORDEM, 0) < 7)"_s
        .arg(side.label);
}

QString camaraTexto()
{
    // COALESCE keeps the number readable when a chamber has no description, on engines where
    // joining a null gives null.
    return u"C.NUMERO_CAMARA || ' - ' || COALESCE(C.DESCRICAO, '')"_s;
}

} // namespace

// The static is initialised once, on first use, and the returned reference stays valid while the
// program runs. The statement's name is the function's own, through the # operator.
#define KOLVA_STATEMENT(function, text)                                                           \
    const SqlTemplate &function()                                                                 \
    {                                                                                             \
        static const SqlTemplate statement{#function, text};                                      \
        return statement;                                                                         \
    }

static QString buildRelatorio()
{
    Parts parts;
    parts.chamber = true;
    parts.parameters = false;
    // Without the PR join the per-side test cannot be written, so side B is read for every
    // company. A side B lying in side A's chamber repeats the same columns, and the outer GROUP BY
    // merges the two.
    parts.sideBAlways = true;
    // The opening history is a LEFT JOIN: a chamber with no record for the date is still listed,
    // with a null closing date, the current time as DATA and 'SEM MATURAÇÃO'. A chamber with two
    // different closings on the date gives two rows.
    parts.extraJoins =
        u"  JOIN KOLVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = LP.CODIGO_EMPRESA\n"
        u"  LEFT JOIN (SELECT HH.DATA_FECHAMENTO_CAMARA, HH.MATURACAO, HH.ID_CAMARA"
        u" FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA HH WHERE HH.DATA_ABATE = :DATA_ABATE) H ON H.ID_CAMARA = C.ID_CAMARA\n"_s;
    parts.extraWhere = u"   AND OC.CODIGO_EMPRESA = LP.CODIGO_EMPRESA\n"_s;
    const QString columns =
        u"'Serviço de Inspeção Federal - ' || CASE WHEN LP.SIF IS NOT NULL AND LP.LOCAL_PRODUCAO IS NOT NULL"
        u" THEN LP.SIF || ' - ' || LP.LOCAL_PRODUCAO"
        u" ELSE COALESCE(EMP.SIF, '') || ' - ' || NVL(LP.LOCAL_PRODUCAO, COALESCE(EMP.CIDADE, '') || '-' || COALESCE(EMP.UF, '')) END SIF,\n"
        u"       CAST(LP.ID_LINHA_PRODUCAO AS VARCHAR(20)) || ' - ' || COALESCE(LP.DESCRICAO, '') DESCRICAO_LINHA,\n"
        u"       L.DATA DATA_ABATE, LP.ID_LINHA_PRODUCAO, H.DATA_FECHAMENTO_CAMARA,\n"
        u"       NVL(H.DATA_FECHAMENTO_CAMARA,SYSDATE) DATA, C.ID_CAMARA, C.NUMERO_CAMARA,\n"
        u"       "_s + camaraTexto() + u" CAMARA,\n"
        u"       DECODE(H.MATURACAO,1,'MATURAÇÃO','SEM MATURAÇÃO') DESC_MATURACAO,\n"
        u"       TRIM(USER) USUARIO,\n"
        u"       NVL(SUBSTR((SELECT CAST(WM_CONCAT(CI.NUMERO) AS VARCHAR(4000)) FROM KOLVA.CLAUSULA_IN CI"
        u" WHERE CI.CHAVE = 1), 1, 160), '<Todas>') DESCRICAOFILTROCAMARA"_s;
    // Serves as both the outer select list and the GROUP BY, so each name must match an alias in
    // the columns above, and a new column has to be added in both places.
    const QString list = u"SIF, DESCRICAO_LINHA, DATA_ABATE, ID_LINHA_PRODUCAO, DATA_FECHAMENTO_CAMARA, DATA,"
                         u" ID_CAMARA, NUMERO_CAMARA, CAMARA, DESC_MATURACAO, USUARIO, DESCRICAOFILTROCAMARA"_s;
    return u"SELECT /*PRG# 8425*/ "_s + list + u"\n  FROM (\n"_s
        + bothSides([&](const Side &) { return columns; }, parts)
        // Two chambers of one number keep one order.
        + u") T\n GROUP BY "_s + list + u"\n ORDER BY NUMERO_CAMARA, DATA, ID_CAMARA"_s;
}

const SqlTemplate &relatorio()
{
    static const SqlTemplate statement{"relatorio", buildRelatorio()};
    return statement;
}

// The half carcasses of one chamber or, for a whole run, of every chamber the chamber filter
// lets through, one chamber after the other: a chamber's rows come in the same order either way.
static QString buildClassificado(bool daCorrida)
{
    Parts parts;
    parts.typing = true;
    parts.sameCompany = true;
    // The run's form has to apply the chamber filter itself; the single-chamber form takes its
    // chamber from :ID_CAMARA.
    parts.chamber = daCorrida;
    parts.extraJoins = u"  LEFT JOIN KOLVA_PEC.DIA D ON R.ID_DIA = D.ID_DIA\n"_s;
    if (!daCorrida)
        parts.extraWhere = u"   AND E.ID_CAMARA = :ID_CAMARA\n"_s;
    auto columns = [daCorrida](const Side &side) {
        return (daCorrida ? u"E.ID_CAMARA, "_s : QString()) + side.label
            + u" BANDA, R.SEQUENCIA_ABATE, L.SEQUENCIA SEQ_LOTE,"
              u" NVL(D.NUMERO_DIA,R.NUMERO_BRINCO) NUMERO_DIA, DA.SIGLA CLASSIFICACAO,\n       "_s
            + status(side) + u" STATUS,\n       "_s + anomalias(side) + u" ANOMALIAS, T.GRAXARIA"_s;
    };
    // The window count repeats the chamber's number of half carcasses on every row: 80 carcasses
    // with both sides there give 160 rows, each with TOTAL_CAMARA 160. The run's form counts per
    // ID_CAMARA and sorts by it first, which keeps a chamber's rows together.
    return u"SELECT /*PRG# 8425*/ "_s + (daCorrida ? u"ID_CAMARA, "_s : QString())
        + u"BANDA, SEQUENCIA_ABATE, SEQ_LOTE, NUMERO_DIA, CLASSIFICACAO, STATUS, ANOMALIAS,"
          u" GRAXARIA, COUNT(1) OVER ("_s + (daCorrida ? u"PARTITION BY ID_CAMARA"_s : QString())
        + u") TOTAL_CAMARA\n  FROM (\n"_s + bothSides(columns, parts) + u") T\n ORDER BY "_s
        + (daCorrida ? u"ID_CAMARA, "_s : QString()) + u"SEQ_LOTE, SEQUENCIA_ABATE, BANDA"_s;
}

const SqlTemplate &classificado()
{
    static const SqlTemplate statement{"classificado", buildClassificado(false)};
    return statement;
}

const SqlTemplate &classificadoDaCorrida()
{
    static const SqlTemplate statement{"classificadoDaCorrida", buildClassificado(true)};
    return statement;
}

static QString buildLotes(bool daCorrida)
{
    Parts parts;
    parts.typing = true;
    parts.sameCompany = true;
    parts.chamber = daCorrida;
    // Only carcasses that already have a classification result bring their lot into the list.
    parts.extraWhere = (daCorrida ? QString() : u"   AND E.ID_CAMARA = :ID_CAMARA"_s)
        + u" AND R.RESULTADO_CLASSIFICACAO IS NOT NULL\n"_s;
    const QString column = daCorrida ? u"E.ID_CAMARA, L.SEQUENCIA SEQ_LOTE"_s : u"L.SEQUENCIA SEQ_LOTE"_s;
    // The lot list tests the habilitação of the classification, not of the chamber.
    return u"SELECT DISTINCT "_s + (daCorrida ? u"ID_CAMARA, "_s : QString()) + u"SEQ_LOTE LOTE\n  FROM (\n"_s
        + bothSides([&](const Side &) { return column; }, parts, false) + u") T\n ORDER BY "_s
        + (daCorrida ? u"ID_CAMARA, "_s : QString()) + u"LOTE"_s;
}

const SqlTemplate &lotes()
{
    static const SqlTemplate statement{"lotes", buildLotes(false)};
    return statement;
}

const SqlTemplate &lotesDaCorrida()
{
    static const SqlTemplate statement{"lotesDaCorrida", buildLotes(true)};
    return statement;
}

static QString buildResumo()
{
    Parts parts;
    parts.chamber = true;
    parts.typing = true;
    parts.sameCompany = true;
    // Builds one side's fit or disqualified rows, marking each with a 1 in the matching column.
    // The condition goes into a copy of the parts, so one call leaves nothing behind for the next.
    auto part = [&](const Side &side, bool fit) {
        Parts p = parts;
        p.extraWhere = u"   AND "_s + (fit ? u"NOT "_s : QString()) + disqualified(side) + u"\n"_s;
        return halfCarcassRows(side,
                               camaraTexto() + u" CAMARA, DA.SIGLA CLASSIFICACAO_RASTREABILIDADE, "_s
                                   + (fit ? u"1 CLASSIFICADOS, 0 DESCLASSIFICADOS,\n       "_s
                                          : u"0 CLASSIFICADOS, 1 DESCLASSIFICADOS,\n       "_s)
                                   + status(side) + u" STATUS,\n       "_s + anomalias(side) + u" ANOMALIAS"_s,
                               p);
    };
    const Side a = sideA(true);
    const Side b = sideB(true);
    // Each half carcass falls in exactly one of its side's two parts, so the sums add up: 8 fit
    // and 2 disqualified give 10. TOTAL_CAMARA here covers one combination of chamber,
    // habilitação, status and anomalies, not the whole chamber.
    return u"SELECT /*PRG# 8425*/ CAMARA, CLASSIFICACAO_RASTREABILIDADE, STATUS, ANOMALIAS,"
           u" SUM(CLASSIFICADOS) CLASSIFICADOS, SUM(DESCLASSIFICADOS) DESCLASSIFICADOS,"
           u" SUM(CLASSIFICADOS) + SUM(DESCLASSIFICADOS) TOTAL_CAMARA\n  FROM (\n"_s
        + part(a, true) + u"UNION ALL\n"_s + part(a, false) + u"UNION ALL\n"_s + part(b, true)
        + u"UNION ALL\n"_s + part(b, false)
        + u") T\n GROUP BY CAMARA, CLASSIFICACAO_RASTREABILIDADE, STATUS, ANOMALIAS\n"
          // Status and anomalies (empty ones last) break ties, so every engine prints one order.
          u" ORDER BY CAMARA, CLASSIFICACAO_RASTREABILIDADE, CASE WHEN STATUS IS NULL THEN 1 ELSE 0 END, STATUS,"
          u" CASE WHEN ANOMALIAS IS NULL THEN 1 ELSE 0 END, ANOMALIAS"_s;
}

const SqlTemplate &resumo()
{
    static const SqlTemplate statement{"resumo", buildResumo()};
    return statement;
}

// Destinations sharing both code and description become one line with their lowest priority:
// priorities 3 and 1 sort as 1. The same code with two descriptions keeps two lines.
KOLVA_STATEMENT(legenda,
    u"SELECT CLASSIFICACAO_RASTREABILIDADE, DESCRICAO\n"
    u"  FROM (SELECT A.SIGLA CLASSIFICACAO_RASTREABILIDADE, A.SIGLA || ' - ' || COALESCE(A.DESCRICAO, '') DESCRICAO,"
    u" MIN(A.PRIORIDADE) PRIORIDADE\n"
    u"          FROM KOLVA_PEC.DESTINO_ABATE A\n"
    u"         WHERE A.SIGLA IN (SELECT CARACTER FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 5) AND A.TIPO_DESTINO = 'P'\n"
    u"         GROUP BY A.SIGLA, A.SIGLA || ' - ' || COALESCE(A.DESCRICAO, '')) T\n"
    // The habilitações in priority order, those without a priority last.
    u" ORDER BY CASE WHEN PRIORIDADE IS NULL THEN 1 ELSE 0 END, PRIORIDADE, CLASSIFICACAO_RASTREABILIDADE"_s)

KOLVA_STATEMENT(legendaAnomalias,
    u"SELECT M.CODIGO, M.CODIGO || ' - ' || COALESCE(M.DESCRICAO, '') DESCRICAO\n"
    u"  FROM KOLVA_PEC.MOTIVO_DESCLASSIFICACAO M\n"
    u" WHERE M.CODIGO IN (SELECT NUMERO FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 6)\n"
    u" ORDER BY M.CODIGO"_s)

KOLVA_STATEMENT(conformePara,
    u"SELECT CLASSIFICACAO_RASTREABILIDADE, DESCRICAO, ORDEM FROM (\n"
    u"SELECT DISTINCT A.SIGLA CLASSIFICACAO_RASTREABILIDADE, A.SIGLA || ' - ' || COALESCE(A.DESCRICAO, '') DESCRICAO, 0 ORDEM\n"
    u"  FROM KOLVA_PEC.DESTINO_ABATE A\n"
    u" WHERE A.SIGLA IN (SELECT CARACTER FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 7)\n"
    u"UNION ALL\n"
    u"SELECT 'GRAX' CLASSIFICACAO_RASTREABILIDADE, 'GRAX - GRAXARIA' DESCRICAO, 1 ORDEM FROM DUAL\n"
    u" WHERE 'GRAX' IN (SELECT CARACTER FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 7)\n"
    // Rendering comes after the destinations.
    u") T\n ORDER BY ORDEM, CLASSIFICACAO_RASTREABILIDADE, DESCRICAO"_s)

#undef KOLVA_STATEMENT

const SqlTemplate &linhaProducao()
{
    static const SqlTemplate statement{"linhaProducao", lookup::statements::linhaProducao(u"/*PRG#8425*/"_s)};
    return statement;
}

QList<SqlTemplate> all()
{
    // Kept by hand: a new statement reaches callers of this list only once it is added here.
    return {linhaProducao(), relatorio(), classificado(), classificadoDaCorrida(), lotes(), lotesDaCorrida(), resumo(), legenda(), legendaAnomalias(), conformePara()};
}

} // namespace kolva::reports::r08::statements
