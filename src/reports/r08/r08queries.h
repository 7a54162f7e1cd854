#pragma once

#include <dialect.h>

#include <QList>

// The statements of report R08 (map of the cooling chambers), in the Oracle form the plant's
// server receives. Parameters: ID_LINHA_PRODUCAO, DATA_ABATE, FILTRARPROCEDENCIA and FILTRARLOTE
// (1: only the IN-list values of keys 3 / 4), and per chamber ID_CAMARA. The chamber filter reads
// key 1 (every chamber when it is empty); the legends read keys 5, 6 and 7.
namespace kolva::reports::r08::statements {

using kolva::session::SqlTemplate;

const SqlTemplate &linhaProducao();      // the form's line list, with R08's program tag
const SqlTemplate &relatorio();          // one row per chamber (and closing) of the line and date
const SqlTemplate &classificado();       // the half carcasses of one chamber
const SqlTemplate &lotes();              // the lots of one chamber
// The same two for every chamber of the line and date at once, by ID_CAMARA (no :ID_CAMARA).
const SqlTemplate &classificadoDaCorrida();
const SqlTemplate &lotesDaCorrida();
const SqlTemplate &resumo();             // fit and disqualified half carcasses per chamber
const SqlTemplate &legenda();            // habilitações met in the summary (key 5)
const SqlTemplate &legendaAnomalias();   // anomaly codes met in the summary (key 6)
const SqlTemplate &conformePara();       // conforme-para codes met in the summary (key 7)

QList<SqlTemplate> all();

} // namespace kolva::reports::r08::statements
