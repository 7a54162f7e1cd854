#pragma once

#include <dialect.h>

#include <QList>

// The statements of report R10 (pH register), in the Oracle form the plant's server receives.
// Parameters: SITUACAO (0 conforme, 1 não conforme, 2 todas), ID_LINHA_PRODUCAO, DATA_ABATE,
// FILTRARCAMARA / FILTRARPROCEDENCIA / FILTRARLOTE (1: only the IN-list values of keys 2 / 3 / 4),
// and per chamber opening ID_HISTORICO_ABERTURA_CAMARA and ID_CAMARA.
namespace kolva::reports::r10::statements {

using kolva::session::SqlTemplate;

const SqlTemplate &linhaProducao();     // the form's line list, with R10's program tag
const SqlTemplate &relatorio();         // one row per chamber opening of the run
const SqlTemplate &anomalias();         // one row per half carcass of the run
const SqlTemplate &relatorioItem();     // the half carcasses of one opening
const SqlTemplate &itensDaCorrida();    // relatorioItem's rows of every opening of the line and
                                        // date, one opening after the other
const SqlTemplate &total();             // half carcasses per status in one opening
const SqlTemplate &totaisDaCorrida();   // total's rows of every opening of the line and date,
                                        // with the opening's ID_HISTORICO_ABERTURA_CAMARA
const SqlTemplate &lotes();             // the lots present in one opening
const SqlTemplate &lotesDaCorrida();    // lotes' rows of every opening of the line and date,
                                        // with the opening's ID_HISTORICO_ABERTURA_CAMARA
const SqlTemplate &legenda();           // accepted pH ranges of the habilitações present
const SqlTemplate &legendaDaCorrida();  // legenda's rows of every opening of the line and date,
                                        // with the opening's ID_HISTORICO_ABERTURA_CAMARA first
const SqlTemplate &legendaAnomalias();  // disqualification reasons of the run (key 6)
const SqlTemplate &insereQtde();        // one IN-list row: CHAVE, text HABILITACAO, quantity QTDE

QList<SqlTemplate> all();

} // namespace kolva::reports::r10::statements
