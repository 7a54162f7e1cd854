#pragma once

// The embedded plant database: a plant is a folder holding one SQLite file per schema
// (kolva_pec.db, kolva_pcp.db, kolva_mat.db, kolva_fis.db). A session is a QSQLITE connection
// on ":memory:" with those files attached under the schema names, an in-memory KOLVA schema
// holding this connection's CLAUSULA_IN, and the server routines registered as SQL functions:
//
//   kolva_set_nls_parameters()                     nothing to set on SQLite; returns NULL
//   kolva_pkg_kolva_set_empresa(n)                 company of this connection (NULL sets 0)
//   kolva_pkg_kolva_get_empresa()                  that company, 0 before any SET_EMPRESA
//   kolva_permissao_empresa(n)                     1 when KOLVA_FIS.USUARIO_EMPRESA lets the
//                                                  session's user (any letter case) use n
//   kolva_diferenca_data_hora(d1, d2)              d2 - d1 in days
//   kolva_horas(dias)                              hours and minutes as h.mm (26 h 30 -> 26.3)
//   kolva_pec_pkg_destino_abate_concatena_destino(id)
//   kolva_pec_pkg_destino_abate_concatena_destino_camara(id, 'A' | 'B' | 'AB')
//   kolva_pec_pkg_historico_anomalia_concatena_anomalias_ponto_ctrl(id, ponto, 0, 0, side)
//   kolva_pec_pkg_lote_abate_nome_pecuarista_lote(id), ..._propriedade_rural_lote(id)
//   kolva_sysdate()                                local time, 'YYYY-MM-DD HH:MM:SS'
//   kolva_user()                                   the session's user name
//
// Dates are stored as text 'YYYY-MM-DD HH:MM:SS' (date-only values at 00:00:00): compare them
// with text in exactly that form.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kolva::embedded {

// Turns a freshly opened QSQLITE connection (database name ":memory:") into a session on the
// plant folder: attaches the schema files read-write (never creating a missing one: a missing
// folder or file throws std::runtime_error with a Portuguese message naming the path), attaches
// an in-memory KOLVA with CLAUSULA_IN (private to this connection, no disk syncs), registers the
// routines with per-connection state (company 0, the given user name).
void prepareSession(QSqlDatabase &db, const QString &plantFolder, const QString &userName);

// Creates the schema files of an empty plant in `plantFolder` (created if missing; existing
// files are replaced).
void createPlant(const QString &plantFolder);

// The schema names that are files of a plant, in lower case (kolva_pec, ...).
QStringList plantSchemas();

} // namespace kolva::embedded
