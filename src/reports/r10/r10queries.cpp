#include "r10queries.h"

#include <listasfiltro.h>

using namespace Qt::StringLiterals;

namespace kolva::reports::r10::statements {

namespace {

// Oracle treats an empty text as null and concatenates nulls as empty texts; every engine here
// gets the same texts because nullable parts are wrapped in COALESCE. NVL and DECODE are the
// plant's own forms, which the dialect renders portably for the other engines.

QString situacao(const QString &column)
{
    return u"((:SITUACAO = 0 AND %1 = 'EX') OR (:SITUACAO = 1 AND %1 <> 'EX') OR (:SITUACAO = 2))"_s
        .arg(column);
}

QString filtro(const QString &flag, const QString &column, int chave, const QString &valueColumn)
{
    return u"((:%1 = 1 AND %2 IN (SELECT %4 FROM KOLVA.CLAUSULA_IN WHERE CHAVE = %3)) OR (:%1 = 0))"_s
        .arg(flag, column, QString::number(chave), valueColumn);
}

QString bandaLetra(const QString &banda)
{
    return u"DECODE(%1,1,'A','B')"_s.arg(banda);
}

// pH disqualification codes of one half carcass: its own band when the company disqualifies per
// band, else both bands.
QString anomaliasPh(const QString &banda)
{
    return u"SUBSTR(KOLVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID_REGISTRO_ABATE, 'PH', 0, 0, "
           u"DECODE(P.UTILIZA_DESCLASSIFICACAO_BANDA , 1 , %1 , 'AB')), 1, 40)"_s
        .arg(bandaLetra(banda));
}

// Destinations a carcass conforms to, or the reason it went to rendering.
QString status2()
{
    return u"SUBSTR(DECODE(TG.GRAXARIA,1,TG.MOTIVO_DESCLASSIFICACAO,"
           u"KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R.ID_REGISTRO_ABATE)),1,100)"_s;
}

QString descricaoCamara()
{
    return u"C.NUMERO_CAMARA || ' - ' || COALESCE(C.DESCRICAO, '')"_s;
}

// Every half carcass placed in a chamber opening of the line and date.
QString runRowSource()
{
    return u"  FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA H\n"
           u"  JOIN KOLVA_PCP.LINHA_PRODUCAO L ON H.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO\n"
           u"  JOIN KOLVA_MAT.CAMARA C ON H.ID_CAMARA = C.ID_CAMARA\n"
           u"  JOIN KOLVA_FIS.EMPRESA EMP ON L.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA\n"
           u"  LEFT JOIN KOLVA_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = EMP.CODIGO_EMPRESA\n"
           u"  JOIN KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI ON H.ID_HISTORICO_ABERTURA_CAMARA = HI.ID_HISTORICO_ABERTURA_CAMARA\n"
           u"  JOIN KOLVA_PEC.REGISTRO_ABATE R ON R.ID_REGISTRO_ABATE = HI.ID_REGISTRO_ABATE\n"
           u"  JOIN KOLVA_PEC.LOTE_ABATE LO ON LO.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
           u"  JOIN KOLVA_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = NVL(R.PROCEDENCIA_PH, LO.ID_DESTINO_ABATE)\n"
           u" WHERE H.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO\n"
           u"   AND H.DATA_ABATE = :DATA_ABATE\n"
           u"   AND "_s + situacao(u"R.RESULTADO_CLASSIFICACAO"_s) + u"\n"
           u"   AND C.ATIVO = 1 AND C.TIPO_CAMARA = 'C'\n"
           u"   AND "_s + filtro(u"FILTRARCAMARA"_s, u"C.CODIGO_CAMARA"_s, 2, u"NUMERO"_s) + u"\n"
           u"   AND "_s + filtro(u"FILTRARPROCEDENCIA"_s, u"DA.SIGLA"_s, 3, u"CARACTER"_s) + u"\n"
           u"   AND "_s + filtro(u"FILTRARLOTE"_s, u"LO.SEQUENCIA"_s, 4, u"NUMERO"_s);
}

// The half carcasses of one opening that pass the filters; `destino` chooses the destination
// that gives the habilitação, `joins` adds the typing and parameters where a query needs them.
QString openingRows(const QString &columns, const QString &destino, const QString &joins,
                    const QString &abertura = u"I.ID_HISTORICO_ABERTURA_CAMARA = :ID_HISTORICO_ABERTURA_CAMARA"_s)
{
    return u"SELECT "_s + columns + u"\n"
           u"  FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM I\n"
           u"  JOIN KOLVA_PEC.REGISTRO_ABATE R ON I.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE\n"
           u"  JOIN KOLVA_PEC.LOTE_ABATE L ON R.ID_LOTE_ABATE = L.ID_LOTE_ABATE\n"
           u"  LEFT JOIN KOLVA_PEC.DIA D ON R.ID_DIA = D.ID_DIA\n"
           u"  JOIN KOLVA_PEC.DESTINO_ABATE DA ON DA.ID_DESTINO_ABATE = NVL("_s + destino + u", L.ID_DESTINO_ABATE)\n"_s
        + joins
        + u" WHERE "_s + abertura + u"\n"
          u"   AND "_s + situacao(u"R.RESULTADO_CLASSIFICACAO"_s) + u"\n"
          u"   AND "_s + filtro(u"FILTRARPROCEDENCIA"_s, u"DA.SIGLA"_s, 3, u"CARACTER"_s) + u"\n"
          u"   AND "_s + filtro(u"FILTRARLOTE"_s, u"L.SEQUENCIA"_s, 4, u"NUMERO"_s);
}

QString tipificacao()
{
    return u"  JOIN KOLVA_PEC.TIPIFICACAO_GADO TG ON R.ID_TIPIFICACAO = TG.ID_TIPIFICACAO_GADO\n"_s;
}

QString parametros()
{
    return u"  JOIN KOLVA_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"_s;
}

// Rows come only when the opening belongs to the given chamber.
QString ofChamber(const QString &inner, bool withChamber)
{
    return u"  FROM ("_s + inner + u") X\n"
           u"  JOIN KOLVA_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_HISTORICO_ABERTURA_CAMARA = "
           u"NVL(X.ID_HISTORICO_ABERTURA_CAMARA,H.ID_HISTORICO_ABERTURA_CAMARA)\n"_s
        + (withChamber ? u"  JOIN KOLVA_MAT.CAMARA C ON H.ID_CAMARA = C.ID_CAMARA\n"_s : QString())
        + u" WHERE H.ID_CAMARA = :ID_CAMARA"_s;
}

QString faixaPh(const QString &minimo, const QString &limite)
{
    const QString fmt = u"'FM999G999G999D90'"_s;
    return u"CASE WHEN %1 IS NOT NULL AND %2 IS NOT NULL THEN '>= ' || TO_CHAR(%1, %3) || ' E <= ' || TO_CHAR(%2, %3)"
           u" WHEN %1 IS NOT NULL THEN '>= ' || TO_CHAR(%1, %3)"
           u" WHEN %2 IS NOT NULL THEN '<= ' || TO_CHAR(%2, %3) END"_s
        .arg(minimo, limite, fmt);
}

// The columns of an opening's half carcasses as the report lists them, over X (itemRows).
QString itemColumns()
{
    return u"SELECT X.ID_HISTORICO_ABERTURA_CAMARA, H.ID_CAMARA, C.CODIGO_CAMARA, "_s + descricaoCamara()
        + u" DESCRICAO_CAMARA,\n"
          u"       X.LOTE, X.SEQUENCIAL, X.BANDA, X.NUMERO_DIA, X.VALOR_PH, X.STATUS1, X.STATUS2 STATUS,\n"
          u"       X.SEQUENCIA_ABATE, X.CLASSIFICACAO_RASTREABILIDADE, X.PROCEDENCIA, X.ANOMALIAS\n"_s;
}

QString itemRows(const QString &abertura)
{
    return openingRows(u"I.ID_HISTORICO_ABERTURA_CAMARA, L.SEQUENCIA LOTE, R.SEQUENCIA_ABATE SEQUENCIAL, "_s
                           + bandaLetra(u"I.BANDA"_s) + u" BANDA, NVL(D.NUMERO_DIA,R.NUMERO_BRINCO) NUMERO_DIA, "
                             u"I.VALOR_PH, I.RESULTADO_CLASSIFICACAO STATUS1, "_s + status2() + u" STATUS2, "
                             u"R.SEQUENCIA_ABATE || '-' || "_s + bandaLetra(u"I.BANDA"_s) + u" SEQUENCIA_ABATE, "
                             u"DA.CLASSIFICACAO_RASTREABILIDADE, DA.SIGLA PROCEDENCIA, "_s
                           + anomaliasPh(u"I.BANDA"_s) + u" ANOMALIAS"_s,
                       u"R.PROCEDENCIA_PH"_s, tipificacao() + parametros(), abertura);
}

QString totalRows(const QString &abertura)
{
    return openingRows(u"I.ID_HISTORICO_ABERTURA_CAMARA, "
                       u"TO_CHAR(L.SEQUENCIA, '00') || '-' || TO_CHAR(R.SEQUENCIA_ABATE, '0000') || '-' || I.BANDA LOTE_SEQ_BANDA, "
                       u"D.NUMERO_DIA, I.VALOR_PH, I.RESULTADO_CLASSIFICACAO STATUS1, "_s
                           + status2() + u" STATUS2, I.BANDA"_s,
                       u"R.PROCEDENCIA_FINAL"_s, tipificacao(), abertura);
}

// The order of an opening's totals, the same for the first opening (total) and the others
// (totaisDaCorrida): by item classification, then status text, empty ones last on every engine.
QString ordemDosTotais()
{
    return u"CASE WHEN T.STATUS1 IS NULL THEN 1 ELSE 0 END, T.STATUS1,"
           u" CASE WHEN T.STATUS2 IS NULL THEN 1 ELSE 0 END, T.STATUS2"_s;
}

// Half carcasses of any opening of the line and date.
QString aberturasDaCorrida()
{
    return u"I.ID_HISTORICO_ABERTURA_CAMARA IN (SELECT HC.ID_HISTORICO_ABERTURA_CAMARA"
           u" FROM KOLVA_PEC.HISTORICO_ABERTURA_CAMARA HC"
           u" WHERE HC.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO AND HC.DATA_ABATE = :DATA_ABATE)"_s;
}

} // namespace

#define KOLVA_STATEMENT(function, text)                                                           \
    const SqlTemplate &function()                                                                 \
    {                                                                                             \
        static const SqlTemplate statement{#function, text};                                      \
        return statement;                                                                         \
    }

KOLVA_STATEMENT(relatorio,
    u"SELECT /*PRG#8431*/ * FROM (\n"
    u"SELECT DISTINCT H.*,\n"
    u"       'Serviço de Inspeção Federal - ' || CASE WHEN L.SIF IS NOT NULL AND L.LOCAL_PRODUCAO IS NOT NULL"
    u" THEN L.SIF || ' - ' || L.LOCAL_PRODUCAO"
    u" ELSE COALESCE(EMP.SIF, '') || ' - ' || NVL(L.LOCAL_PRODUCAO, COALESCE(EMP.CIDADE, '') || '-' || COALESCE(EMP.UF, '')) END SIF,\n"
    u"       L.DESCRICAO DESCRICAO_LINHA,\n"
    u"       "_s + descricaoCamara() + u" DESCRICAO_CAMARA,\n"
    u"       TRIM(USER) USUARIO,\n"
    u"       REPLACE(TO_CHAR(KOLVA.HORAS(KOLVA.DIFERENCA_DATA_HORA(H.DATA_ABERTURA_CAMARA, H.DATA_FECHAMENTO_CAMARA)), 'FM999900D00'), ',', ':') TOTAL_HORAS,\n"
    u"       DECODE(H.MATURACAO,1,'MATURAÇÃO','SEM MATURAÇÃO') DESC_MATURACA,\n"
    u"       DECODE(:SITUACAO,0,'Conforme',DECODE(:SITUACAO,1,'Não Conforme','Todas')) SITUACAO_FILTRO,\n"
    // Counted over the half carcasses before DISTINCT folds them into openings: ends in .5 when odd.
    u"       COUNT(*) OVER (PARTITION BY C.DESCRICAO ORDER BY C.DESCRICAO) / 2.0 TOTAL_CABECAS_CAMARA\n"_s
    + runRowSource()
    // Openings of one chamber come in the order they were opened, one without a date last.
    + u"\n) T\n ORDER BY DESCRICAO_CAMARA, CASE WHEN DATA_ABERTURA_CAMARA IS NULL THEN 1 ELSE 0 END,"
      u" DATA_ABERTURA_CAMARA, ID_HISTORICO_ABERTURA_CAMARA"_s)

KOLVA_STATEMENT(anomalias,
    u"SELECT /*PRG#8431*/ * FROM (\n"
    u"SELECT "_s + anomaliasPh(u"HI.BANDA"_s) + u" ANOMALIAS,\n"
    u"       DA.SIGLA\n"_s
    + runRowSource() + u"\n) T"_s)

KOLVA_STATEMENT(relatorioItem,
    u"SELECT /*PRG#8431*/ DISTINCT T.* FROM (\n"_s + itemColumns()
    + ofChamber(itemRows(u"I.ID_HISTORICO_ABERTURA_CAMARA = :ID_HISTORICO_ABERTURA_CAMARA"_s), true)
    + u"\n) T\n ORDER BY T.LOTE, T.SEQUENCIAL, T.BANDA"_s)

// The same rows for every opening at once: an opening's own chamber is the one relatorioItem is
// asked for, so the chamber test holds for each; DISTINCT keeps the opening in its rows.
KOLVA_STATEMENT(itensDaCorrida,
    u"SELECT /*PRG#8431*/ DISTINCT T.* FROM (\n"_s + itemColumns()
    + u"  FROM ("_s
    + itemRows(aberturasDaCorrida())
    + u") X\n"
      u"  JOIN KOLVA_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_HISTORICO_ABERTURA_CAMARA = X.ID_HISTORICO_ABERTURA_CAMARA\n"
      u"  JOIN KOLVA_MAT.CAMARA C ON H.ID_CAMARA = C.ID_CAMARA"
      u"\n) T\n ORDER BY T.ID_HISTORICO_ABERTURA_CAMARA, T.LOTE, T.SEQUENCIAL, T.BANDA"_s)

KOLVA_STATEMENT(total,
    u"SELECT /*PRG#8431*/ T.STATUS2 STATUS, COUNT(T.BANDA) QUANTIDADE FROM (\n"
    u"SELECT DISTINCT X.*\n"_s
    + ofChamber(totalRows(u"I.ID_HISTORICO_ABERTURA_CAMARA = :ID_HISTORICO_ABERTURA_CAMARA"_s), false)
    + u"\n) T\n GROUP BY T.STATUS1, T.STATUS2\n ORDER BY "_s + ordemDosTotais())

// total's rows of every opening of the line and date, one opening after the other, each
// opening's in total's order.
KOLVA_STATEMENT(totaisDaCorrida,
    u"SELECT /*PRG#8431*/ T.STATUS2 STATUS, COUNT(T.BANDA) QUANTIDADE, T.ID_HISTORICO_ABERTURA_CAMARA FROM (\n"
    u"SELECT DISTINCT X.*\n"
    u"  FROM ("_s + totalRows(aberturasDaCorrida()) + u") X"
    u"\n) T\n GROUP BY T.ID_HISTORICO_ABERTURA_CAMARA, T.STATUS1, T.STATUS2"
    u"\n ORDER BY T.ID_HISTORICO_ABERTURA_CAMARA, "_s + ordemDosTotais())

KOLVA_STATEMENT(lotes,
    u"SELECT /*PRG#8431*/ DISTINCT T.LOTE FROM (\n"
    u"SELECT X.LOTE\n"_s
    + ofChamber(openingRows(u"I.ID_HISTORICO_ABERTURA_CAMARA, L.SEQUENCIA LOTE"_s, u"R.PROCEDENCIA_PH"_s, QString()),
                true)
    + u"\n) T\n ORDER BY T.LOTE"_s)

// lotes' rows of every opening of the line and date, by opening.
KOLVA_STATEMENT(lotesDaCorrida,
    u"SELECT /*PRG#8431*/ DISTINCT T.ID_HISTORICO_ABERTURA_CAMARA, T.LOTE FROM (\n"
    u"SELECT X.ID_HISTORICO_ABERTURA_CAMARA, X.LOTE\n"
    u"  FROM ("_s
    + openingRows(u"I.ID_HISTORICO_ABERTURA_CAMARA, L.SEQUENCIA LOTE"_s, u"R.PROCEDENCIA_PH"_s, QString(),
                  aberturasDaCorrida())
    + u") X\n"
      u"  JOIN KOLVA_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_HISTORICO_ABERTURA_CAMARA = X.ID_HISTORICO_ABERTURA_CAMARA\n"
      u"  JOIN KOLVA_MAT.CAMARA C ON H.ID_CAMARA = C.ID_CAMARA"
      u"\n) T\n ORDER BY T.ID_HISTORICO_ABERTURA_CAMARA, T.LOTE"_s)

// The accepted pH ranges of the habilitações met in one opening, or with `daCorrida` in every
// opening of the line and date, by opening.
static QString legendaSql(bool daCorrida)
{
    const QString porAbertura = daCorrida ? u"ID_HISTORICO_ABERTURA_CAMARA, "_s : QString();
    return u"SELECT /*PRG#8431*/ "_s + porAbertura + u"CLASSIFICACAO_RASTREABILIDADE, DESCRICAO,\n"
        u"       DECODE(MATURACAO,0,PH,PH_MATURADO) PH,\n"
        u"       MINIMO_PH, LIMITE_PH, MINIMO_PH_MATURADO, LIMITE_PH_MATURADO, ID_CAMARA, DESCRICAO_PH, MATURACAO\n"
        u"  FROM (\n"
        u"SELECT "_s + (daCorrida ? u"H.ID_HISTORICO_ABERTURA_CAMARA, "_s : QString())
        + u"A.CLASSIFICACAO_RASTREABILIDADE, A.SIGLA || ' - ' || COALESCE(A.DESCRICAO, '') DESCRICAO,\n"
          u"       "_s + faixaPh(u"A.MINIMO_PH"_s, u"A.LIMITE_PH"_s) + u" PH,\n"
        u"       "_s + faixaPh(u"A.MINIMO_PH_MATURADO"_s, u"A.LIMITE_PH_MATURADO"_s) + u" PH_MATURADO,\n"
        u"       A.MINIMO_PH, A.LIMITE_PH, A.MINIMO_PH_MATURADO, A.LIMITE_PH_MATURADO, C.ID_CAMARA,\n"
        u"       DECODE(H.MATURACAO,0,'pH Aceito','pH Aceito Maturacao') DESCRICAO_PH, H.MATURACAO\n"
        u"  FROM KOLVA_PEC.DESTINO_ABATE A\n"
        u"  JOIN KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HA ON A.ID_DESTINO_ABATE = HA.ID_DESTINO_ABATE\n"
        u"  JOIN KOLVA_PEC.HISTORICO_ABERTURA_CAMARA H ON H.ID_HISTORICO_ABERTURA_CAMARA = HA.ID_HISTORICO_ABERTURA_CAMARA\n"
        u"  JOIN KOLVA_MAT.CAMARA C ON H.ID_CAMARA = C.ID_CAMARA\n"
        u" WHERE A.CLASSIFICACAO_RASTREABILIDADE IS NOT NULL\n"_s
        + (daCorrida ? u"   AND H.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO AND H.DATA_ABATE = :DATA_ABATE\n"_s
                     : u"   AND H.ID_CAMARA = :ID_CAMARA AND H.ID_HISTORICO_ABERTURA_CAMARA = :ID_HISTORICO_ABERTURA_CAMARA\n"_s)
        + u"   AND A.SIGLA IN (SELECT CARACTER FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 5)\n"
          u") T\n"
          u" GROUP BY "_s + porAbertura + u"CLASSIFICACAO_RASTREABILIDADE, DESCRICAO, DECODE(MATURACAO,0,PH,PH_MATURADO),\n"
        u"          MINIMO_PH, LIMITE_PH, MINIMO_PH_MATURADO, LIMITE_PH_MATURADO, ID_CAMARA, DESCRICAO_PH, MATURACAO\n"
        // The description breaks ties so every engine lists the legend in one order.
        u" ORDER BY "_s + porAbertura + u"CLASSIFICACAO_RASTREABILIDADE, DESCRICAO"_s;
}

const SqlTemplate &legenda()
{
    static const SqlTemplate statement{"legenda", legendaSql(false)};
    return statement;
}

const SqlTemplate &legendaDaCorrida()
{
    static const SqlTemplate statement{"legendaDaCorrida", legendaSql(true)};
    return statement;
}

// A listed code names a reason by its number, as the plant's server converts the text: blanks
// around it and leading zeros do not count ("05" and " 5" are reason 5). Text that is not a
// number names no reason (the plant's server would refuse the whole statement instead). Both
// tests read alike on every engine: digits trimmed from the left of an all-digit text leave
// the '#' behind it (alone they would leave an empty text, which Oracle takes for null), and
// two numbers are equal when their digits without leading zeros are, however long.
KOLVA_STATEMENT(legendaAnomalias,
    u"SELECT MD.CODIGO, MD.DESCRICAO, SUM(CL.NUMERO) QTDE\n"
    u"  FROM KOLVA_PEC.MOTIVO_DESCLASSIFICACAO MD\n"
    u"  JOIN KOLVA.CLAUSULA_IN CL\n"
    u"    ON LTRIM(TRIM(CL.CARACTER), '0') || '#' = LTRIM(CAST(MD.CODIGO AS VARCHAR(20)), '0') || '#'\n"
    u" WHERE CL.CHAVE = 6\n"
    u"   AND LENGTH(TRIM(CL.CARACTER)) > 0\n"
    u"   AND LTRIM(TRIM(CL.CARACTER) || '#', '0123456789') = '#'\n"
    u" GROUP BY MD.CODIGO, MD.DESCRICAO\n"
    u" ORDER BY MD.CODIGO"_s)

// The legend keys' rows, written while the report prints; no program tag.
KOLVA_STATEMENT(insereQtde,
    u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , CARACTER, NUMERO)\n"
    u"VALUES ( :CHAVE , :HABILITACAO, :QTDE )"_s)

#undef KOLVA_STATEMENT

const SqlTemplate &linhaProducao()
{
    static const SqlTemplate statement{"linhaProducao", lookup::statements::linhaProducao(u"/*PRG#8431*/"_s)};
    return statement;
}

QList<SqlTemplate> all()
{
    return {linhaProducao(), relatorio(), anomalias(), relatorioItem(), itensDaCorrida(), total(),
            totaisDaCorrida(), lotes(), lotesDaCorrida(), legenda(), legendaDaCorrida(), legendaAnomalias(),
            insereQtde()};
}

} // namespace kolva::reports::r10::statements
