/*
 * Builds a small slaughterhouse database with hand-picked edge cases and gives report tests the
 * means to reach it and read back what was drawn. Rows are first collected in memory and then
 * written table by table through one insert helper, referenced tables before those that point at
 * them. The connection text, the administrator connection and the session all pass through one
 * function that hands the filling routine to the embedded-plant helper, so none of them is used
 * before the plant exists. Two further functions pick out the items that a named layout element
 * left on the pages of a finished document.
 */
#include "r08planta.h"

#include <embedded.h>
#include <parametertext.h>
#include <plantateste.h>
#include <testdb.h>

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kolva::r08teste {

namespace {

// Kept as text and bound to the lot, slaughter and chamber-opening dates alike. dataCasos() must
// name the same day, or a report run for that date finds none of these rows.
const QString dia = u"2026-03-15 00:00:00"_s;

// A null that still carries the integer type, for columns such as a missing side B address or
// identification number.
QVariant nulo()
{
    return QVariant(QMetaType::fromType<int>());
}

// The statement is prepared once and run again for each row. Every row must hold one value per
// column, in the order of colunas, because binding goes by position. A refused statement ends the
// test program at once, so no test runs on a half-filled plant.
void insere(QSqlDatabase &db, const QString &tabela, const QStringList &colunas,
            const QList<QVariantList> &linhas)
{
    // Table and column names cannot be bound, so they go into the text, while values go through
    // markers: three columns give "?, ?, ?".
    QStringList marcas;
    for (qsizetype i = 0; i < colunas.size(); ++i)
        marcas << u"?"_s;
    QSqlQuery q(db);
    const QString sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(tabela, colunas.join(u", "_s),
                                                                  marcas.join(u", "_s));
    if (!q.prepare(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariantList &linha : linhas) {
        for (int i = 0; i < linha.size(); ++i)
            q.bindValue(i, linha.at(i));
        if (!q.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
}

// One carcass before it becomes a database row. The defaults describe the ordinary case, so the
// list below spells out only what departs from it.
struct Carcaca
{
    int id;
    int lote;        // id_lote_abate
    int sequencia;   // sequencia_abate
    int enderecoA;
    int enderecoB;   // 0: the same as side A
    // An id of tipificacao_gado: 1 is normal, 2 is the rendering type. Side A is always written as
    // 1.
    int tipificacaoB = 1;
    // A destino_abate id; 0 is written as NULL, meaning no chamber destination was recorded.
    int procedenciaCamara = 0;
    // An empty string is written as NULL, not as empty text.
    QString resultado = u"OK"_s;
};

void preenche(QSqlDatabase &db)
{
    insere(db, u"kolva_fis.empresa"_s, {u"codigo_empresa"_s, u"razao_social"_s, u"nome_fantasia"_s, u"cidade"_s, u"uf"_s, u"sif"_s},
           {{7, u"Frigorífico Lados Ltda"_s, u"Lados"_s, u"Goiânia"_s, u"GO"_s, u"9999"_s},
            {8, u"Frigorífico Junto Ltda"_s, u"Junto"_s, u"Anápolis"_s, u"GO"_s, u"8888"_s}});
    insere(db, u"kolva_fis.usuario_empresa"_s, {u"usuario"_s, u"codigo_empresa"_s},
           {{u"KOLVA"_s, 7}, {u"KOLVA"_s, 8}, {u"KOLVA_APP"_s, 7}, {u"KOLVA_APP"_s, 8}});
    insere(db, u"kolva_pec.parametros"_s, {u"codigo_empresa"_s, u"data_emissao_relatorio"_s, u"utiliza_desclassificacao_banda"_s},
           {{7, 1, 1}});
    insere(db, u"kolva_pcp.linha_producao"_s, {u"id_linha_producao"_s, u"codigo_empresa"_s, u"descricao"_s, u"ativa"_s, u"tipo_processo"_s},
           {{71, 7, u"Linha Lados"_s, 1, u"M"_s}, {81, 8, u"Linha Junta"_s, 1, u"M"_s}});
    insere(db, u"kolva_mat.almoxarifado"_s, {u"codigo_almoxarifado"_s, u"codigo_empresa"_s, u"descricao"_s},
           {{70, 7, u"Câmaras Lados"_s}, {80, 8, u"Câmaras Junta"_s}});
    // A chamber row has no company column; the link runs through its address to the warehouse.
    // Number 1 occurs in both companies (701 and 801), so the number alone does not identify a
    // chamber.
    insere(db, u"kolva_mat.camara"_s, {u"id_camara"_s, u"codigo_camara"_s, u"numero_camara"_s, u"descricao"_s, u"ativo"_s, u"tipo_camara"_s},
           {{701, 7001, 1, u"Câmara Um"_s, 1, u"C"_s},
            {702, 7002, 2, u"Câmara Dois"_s, 1, u"C"_s},
            {703, 7003, 3, u"Câmara Inativa"_s, 0, u"C"_s},
            {704, 7004, 4, u"Túnel"_s, 1, u"T"_s},
            {705, 7005, 5, u"Câmara Lotes"_s, 1, u"C"_s},
            {801, 8001, 1, u"Câmara Junta"_s, 1, u"C"_s}});
    insere(db, u"kolva_mat.endereco_almoxarifado"_s, {u"id_endereco_almoxarifado"_s, u"codigo_almoxarifado"_s, u"id_camara"_s, u"descricao"_s},
           {{7011, 70, 701, u"Trilho 1"_s}, {7021, 70, 702, u"Trilho 2"_s}, {7031, 70, 703, u"Trilho 3"_s},
            {7041, 70, 704, u"Trilho 4"_s}, {7051, 70, 705, u"Trilho 5"_s}, {8011, 80, 801, u"Trilho 1"_s}});

    // DST1 is there to expose a cut list. With one-character separators DST01 to DST17 take 17 x 5
    // + 16 = 101 characters, and the first 100 end in "DST1", which would pass for a real
    // destination.
    QList<QVariantList> destinos = {{1, u"UE"_s, u"União Europeia"_s, u"P"_s, 1, 1},
                                    {2, u"CHN"_s, u"China"_s, u"P"_s, 1, 2},
                                    {3, u"MI"_s, u"Mercado Interno"_s, u"P"_s, 1, 9},
                                    {30, u"DST1"_s, u"Destino do corte"_s, u"P"_s, 1, 50}};
    // Ids and priorities both run from 11 to 27, so priority order is also the order of the
    // numbers.
    for (int i = 1; i <= 17; ++i)
        destinos.append({10 + i, u"DST%1"_s.arg(i, 2, 10, QChar(u'0')), u"Destino %1"_s.arg(i), u"P"_s, 1, 10 + i});
    insere(db, u"kolva_pec.destino_abate"_s, {u"id_destino_abate"_s, u"sigla"_s, u"descricao"_s, u"tipo_destino"_s, u"ativo"_s, u"prioridade"_s},
           destinos);

    insere(db, u"kolva_pec.tipificacao_gado"_s, {u"id_tipificacao_gado"_s, u"sigla"_s, u"descricao"_s, u"graxaria"_s, u"motivo_desclassificacao"_s},
           {{1, u"N"_s, u"Normal"_s, 0, QVariant(QMetaType::fromType<QString>())},
            {2, u"G"_s, u"Graxaria"_s, 1, u"GRAX - CONTAMINAÇÃO"_s}});
    // Code 1 plays the same part for reasons. Codes 11 and 101 to 110 with one-character
    // separators take 2 + 30 + 10 = 42 characters, and the first 40 end in a lone "1".
    QList<QVariantList> motivos = {{1, u"Código curto"_s, u"CAM"_s}, {11, u"Contusão"_s, u"CAM"_s}, {12, u"Abscesso"_s, u"CAM"_s}};
    for (int c = 101; c <= 110; ++c)
        motivos.append({c, u"Motivo %1"_s.arg(c), u"CAM"_s});
    insere(db, u"kolva_pec.motivo_desclassificacao"_s, {u"codigo"_s, u"descricao"_s, u"ponto_controle"_s}, motivos);
    // NUL has a row but no order, whereas the point XXX used by an anomaly below has no row at
    // all. These are two different ways of lacking an order.
    insere(db, u"kolva_pec.ponto_controle"_s, {u"ponto_controle"_s, u"descricao"_s, u"ordem"_s},
           {{u"LIN"_s, u"Linha"_s, 1}, {u"DIF"_s, u"DIF"_s, 6}, {u"CAM"_s, u"Câmara"_s, 7}, {u"NUL"_s, u"Sem ordem"_s, nulo()}});

    insere(db, u"kolva_pec.ordem_compra_gado"_s, {u"id_ordem_compra_gado"_s, u"codigo_empresa"_s, u"id_linha_producao"_s, u"numero"_s},
           {{701, 7, 71, 1}, {801, 8, 81, 1}});
    // Lots: id 7000 + number for company 7, 8000 + number for company 8.
    QList<QVariantList> lotes;
    // Every lot number used by a carcass of company 7 must be listed here. The lot reaches its
    // company only through the purchase order, 701 or 801.
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23, 24, 25, 26, 27, 28})
        lotes.append({7000 + n, 701, n, dia, 3});
    lotes.append({8001, 801, 1, dia, 3});
    lotes.append({8002, 801, 2, dia, 3});
    insere(db, u"kolva_pec.lote_abate"_s, {u"id_lote_abate"_s, u"id_ordem_compra_gado"_s, u"sequencia"_s, u"data"_s, u"id_destino_abate"_s},
           lotes);

    // Values follow the field order of Carcaca. Carcass 3 writes out the defaults 1 and 0 only to
    // reach the result after them.
    std::vector<Carcaca> carcacas = {
        {1, 7001, 1, 7011, 0},
        {2, 7002, 2, 7011, 0},
        {3, 7003, 3, 7011, 0, 1, 0, QString()},
        {4, 7004, 4, 7011, 0},
        {5, 7005, 5, 7011, 0},
        {6, 7006, 6, 7011, 0},
        {7, 7007, 7, 7011, 0},
        {8, 7008, 8, 7011, 7021, 2},
        {9, 7009, 9, 7011, 0},
        {10, 7002, 10, 7011, 0, 1, 2},
        {11, 7001, 11, 7031, 0},
        {12, 7001, 12, 7041, 0},
        {20, 8001, 1, 8011, 0},
        {21, 8001, 2, 8011, 0},
        {22, 8002, 3, 8011, 0},
    };
    // Chamber 5: lot 0 and lots 20-28.
    const QList<QPair<int, int>> tamanhos = {{0, 2}, {20, 8}, {21, 12}, {22, 10}, {23, 15}, {24, 9},
                                             {25, 11}, {26, 7}, {27, 13}, {28, 10}};
    // Starts above the hand-written ids. Lot 0 gets 100 and 101, lot 20 gets 102 to 109, and the
    // last carcass is 196. The id also serves as the slaughter sequence.
    int id = 100;
    for (const auto &[lote, quantas] : tamanhos)
        for (int i = 0; i < quantas; ++i, ++id)
            carcacas.push_back({id, 7000 + lote, id, 7051, 0});

    QList<QVariantList> registros, dias, conformidades;
    for (const Carcaca &c : carcacas) {
        // Relies on the lot numbering: 7028 gives company 7, 8001 gives company 8.
        const int empresa = c.lote >= 8000 ? 8 : 7;
        // SISBOV numbers, every third carcass only its ear tag.
        QVariant idDia = nulo();
        // The identification row shares the carcass id. Carcass 4 gets 1052 followed by
        // 00000000004, fifteen digits, while carcass 3 gets a null reference and no row.
        if (c.id % 3 != 0) {
            idDia = c.id;
            dias.append({c.id, u"1052%1"_s.arg(c.id, 11, 10, QChar(u'0'))});
        }
        // The order must match the column list of the registro_abate insert further down; a value
        // out of place would land in another column.
        registros.append({c.id, empresa, c.lote, dia, c.sequencia, idDia, u"BR%1"_s.arg(c.id),
                          c.enderecoA, c.enderecoB ? QVariant(c.enderecoB) : nulo(), 1, c.tipificacaoB,
                          c.procedenciaCamara ? QVariant(c.procedenciaCamara) : nulo(), 1, 1,
                          c.resultado.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(c.resultado)});
        // Carcass 9 takes destination ids 11 to 27 in place of 1, 2 and 3 on side A; its side B is
        // filled like the others.
        if (c.id == 9) {
            for (int d = 1; d <= 17; ++d)
                conformidades.append({c.id, u"A"_s, 10 + d});
        } else {
            for (int d : {1, 2, 3})
                conformidades.append({c.id, u"A"_s, d});
        }
        for (int d : {1, 3})
            conformidades.append({c.id, u"B"_s, d});
    }
    insere(db, u"kolva_pec.dia"_s, {u"id_dia"_s, u"numero_dia"_s}, dias);
    insere(db, u"kolva_pec.registro_abate"_s,
           {u"id_registro_abate"_s, u"codigo_empresa"_s, u"id_lote_abate"_s, u"data_abate"_s, u"sequencia_abate"_s,
            u"id_dia"_s, u"numero_brinco"_s, u"id_endereco_almoxarifado"_s, u"id_endereco_almoxarifado_b"_s,
            u"id_tipificacao"_s, u"id_tipificacao_b"_s, u"procedencia_camara"_s, u"procedencia_classfinal"_s,
            u"procedencia_classfinal_b"_s, u"resultado_classificacao"_s},
           registros);
    insere(db, u"kolva_pec.registro_abate_conformidade"_s, {u"id_registro_abate"_s, u"banda"_s, u"id_destino_abate"_s},
           conformidades);

    // The values are id, carcass, control point, reason, side and result. Carcasses not named here
    // or in the loop below have no anomaly.
    QList<QVariantList> anomalias = {{1, 2, u"LIN"_s, 11, u"A"_s, u"NR"_s},
                                     {2, 2, u"CAM"_s, 12, u"A"_s, u"NR"_s},
                                     {3, 3, u"CAM"_s, 12, u"B"_s, u"NR"_s},
                                     {4, 4, u"XXX"_s, 11, u"B"_s, u"NE"_s},
                                     {5, 5, u"NUL"_s, 11, u"A"_s, u"NR"_s},
                                     {6, 6, u"LIN"_s, 11, u"A"_s, u"OK"_s},
                                     {7, 7, u"DIF"_s, 11, u"AB"_s, u"NR"_s},
                                     {8, 8, u"LIN"_s, 11, u"B"_s, u"NR"_s},
                                     {9, 21, u"LIN"_s, 11, u"AB"_s, u"NR"_s},
                                     {10, 22, u"LIN"_s, 11, u"A"_s, u"NR"_s}};
    // Ids 20 to 30 stay clear of the ten rows above.
    int h = 20;
    for (int codigo : {11, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110})
        anomalias.append({h++, 9, u"CAM"_s, codigo, u"A"_s, u"NR"_s});
    insere(db, u"kolva_pec.historico_anomalia"_s,
           {u"id_historico_anomalia"_s, u"id_registro_abate"_s, u"ponto_controle"_s, u"codigo_motivo_desclassificacao"_s,
            u"banda"_s, u"resultado_classificacao"_s},
           anomalias);
    // The closing times all differ, so a printed time tells which opening was read. Chamber 701
    // has two on the same day, and only the earlier one is maturing.
    insere(db, u"kolva_pec.historico_abertura_camara"_s,
           {u"id_historico_abertura_camara"_s, u"id_camara"_s, u"id_linha_producao"_s, u"data_abate"_s,
            u"data_abertura_camara"_s, u"data_fechamento_camara"_s, u"maturacao"_s},
           {{1, 701, 71, dia, u"2026-03-15 08:00:00"_s, u"2026-03-15 18:30:00"_s, 1},
            {2, 703, 71, dia, u"2026-03-15 08:00:00"_s, u"2026-03-15 18:40:00"_s, 0},
            {5, 701, 71, dia, u"2026-03-15 19:00:00"_s, u"2026-03-15 23:10:00"_s, 0},
            {3, 705, 71, dia, u"2026-03-15 09:00:00"_s, u"2026-03-15 21:45:00"_s, 0},
            {4, 801, 81, dia, u"2026-03-15 07:00:00"_s, u"2026-03-15 17:15:00"_s, 0}});
}

QString servidorDaPlanta(const QString &engine, const QString &nome)
{
    return embedded::teste::plantaPropria(engine, nome, preenche);
}

} // namespace

QDate dataCasos()
{
    return QDate(2026, 3, 15);
}

QString textoConexao(const QString &engine, const QString &nome, int empresa)
{
    return test::textoConexao(servidorDaPlanta(engine, nome), engine, empresa);
}

QSqlDatabase administrador(const QString &engine, const QString &nome)
{
    // Called only so that the plant exists and is filled before the administrator connects; the
    // returned text is not needed.
    servidorDaPlanta(engine, nome);
    return embedded::teste::administradorDaPlanta(engine, nome);
}

// The text is built while the base class is being initialised, so the plant is ready before the
// login.
Sessao::Sessao(const QString &engine, const QString &nome, int empresa)
    : SessaoTeste(session::ParameterText(textoConexao(engine, nome, empresa)))
{
}

// Goes page by page, counting from 0. Each Item points into the document instead of copying the
// page item, so doc must outlive the result.
std::vector<Item> itensDe(const report::Document &doc, const QString &elemento)
{
    std::vector<Item> itens;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const report::PageItem &item : doc.page(p).items)
            if (doc.sourceName(item.source) == elemento)
                itens.push_back({p, &item, doc.itemText(p, item)});
    return itens;
}

QStringList textosDe(const report::Document &doc, const QString &elemento, int pagina)
{
    QStringList textos;
    // A negative page, the default, takes the texts of the whole document; otherwise 0 is the
    // first page.
    for (const Item &i : itensDe(doc, elemento))
        if (pagina < 0 || i.pagina == pagina)
            textos << i.texto;
    return textos;
}

} // namespace kolva::r08teste
