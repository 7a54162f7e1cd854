// A small plant made for R08's cases, in a database of its own on each engine (an embedded plant
// in a temporary folder; a scratch database on the throwaway PostgreSQL server), so the tests may
// change it without touching the sample plant other tests read. Slaughter date 15/03/2026.
//
// Company 7 (disqualifies per side, prints the issue date, no logo), line 71:
// - chamber 1 (id 701, code 7001) opened twice: closed 15/03/2026 18:30 maturing, and 23:10 not;
//   one carcass per lot 1-9 and carcass 10 in lot 2:
//     lot 1  nothing found                          A fit, B fit
//     lot 2  "NR" at LIN (order 1) on side A         A disqualified
//     lot 3  "NR" at CAM (order 7) on side B         both fit; no classification result
//     lot 4  "NE" at XXX (not in the view) on B      B disqualified
//     lot 5  "NR" at NUL (order empty) on A          A disqualified
//     lot 6  "OK" at LIN on A                        both fit
//     lot 7  "NR" at DIF (order 6) on "AB"           both fit: the side label is A or B
//     lot 8  side B hangs in chamber 2, typed for rendering ("GRAX - CONTAMINAÇÃO"), "NR" at
//            LIN on B                                B disqualified (in chamber 2)
//     lot 9  eleven CAM codes (11, 101-110: longer than 40 characters) on A, and side A fit for
//            seventeen destinations DST01-DST17 (longer than 100 characters)
//     carcass 10 (lot 2): chamber destination CHN, classification destination UE
//   every carcass is classified UE (lot destination MI) and conforms to UE, CHN, MI on side A
//   and UE, MI on side B, unless said otherwise;
// - chamber 2 (id 702, code 7002): only lot 8's side B, no opening record;
// - chamber 3 (id 703, inactive) and chamber 4 (id 704, a tunnel) each hold a carcass of lot 1
//   (carcasses 11 and 12);
// - chamber 5 (id 705, code 7005, closed 15/03/2026 21:45): lots 0 and 20-28, 97 carcasses,
//   both sides, nothing found.
// Company 8 (no parameter row: sides together, no issue date), line 81, chamber 1 (id 801,
// code 8001): carcasses 20 (nothing), 21 ("NR" at LIN on "AB": disqualified), 22 ("NR" at LIN
// on A: fit), lots 1 and 2.
// Anomaly reasons 1 ("Código curto"), 11, 12, 101-110; destinations UE, CHN, MI, DST01-DST17
// and DST1.
#pragma once

#include <sessao.h>
#include <report/pagemodel.h>

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace kolva::r08teste {

QDate dataCasos();

// Connection text of the cases plant on the engine (made on first use in this process; the
// PostgreSQL database is named after `nome`, unique per test program).
QString textoConexao(const QString &engine, const QString &nome, int empresa);

// A connection with full rights on the cases plant, for changing it in a test.
QSqlDatabase administrador(const QString &engine, const QString &nome);

// A session logged in as the application user; while it lives it is Global_Library.
class Sessao : public test::SessaoTeste
{
public:
    // On the cases plant.
    Sessao(const QString &engine, const QString &nome, int empresa);
    // On the engine's sample plant.
    using SessaoTeste::SessaoTeste;
};

// IN-list values of a key in the current session, sorted.
using test::numerosDaChave;
using test::textosDaChave;

// Reading the pages: the items a layout element made, in drawing order.
struct Item
{
    int pagina;
    const report::PageItem *item;
    QString texto;
};
std::vector<Item> itensDe(const report::Document &doc, const QString &elemento);
QStringList textosDe(const report::Document &doc, const QString &elemento, int pagina = -1);

} // namespace kolva::r08teste
