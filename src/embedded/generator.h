#pragma once

// Sample plant: a believable slaughter day of two companies, written through QSqlQuery with
// portable INSERT statements and bound values, so that the same code fills the embedded
// database (a session made by prepareSession) and PostgreSQL (connected as the superuser).
//
// The sample slaughter date is 10 November 2026 (sampleSlaughterDate()). Contents:
// - companies 1 "Kolva Araguaína" (SIF 4507, Araguaína-TO, BMP logo, disqualifies per side,
//   prints the issue date) and 2 "Kolva Rio Verde" (SIF 3861, Rio Verde-GO, no logo, sides
//   treated together: "AB");
// - users with company permissions: KOLVA and KOLVA_APP (both companies), MARIA.SOUZA (1),
//   JOAO.PEREIRA (2);
// - production lines 1 and 2 (company 1; line 2 with its own SIF and place) and 3 (company 2);
// - twelve cooling chambers (numbers 1-12, codes 101-112, ids 31-42), four rail addresses each;
//   line 1 fills chambers 1-4, line 2 chambers 5-8, line 3 chambers 9-11; chamber 2 has two
//   openings, chamber 3 matures, chamber 8 holds carcasses without an opening record and
//   chamber 12 stays empty;
// - lots of 20-60 head from named farms and owners, numbered per company; carcasses numbered
//   from 1 per line, both sides, SISBOV numbers (some only an ear tag), typing (a few half
//   carcasses for rendering, one carcass untyped), pH readings about 24 h after closing;
// - destinations UE, CHN, CHL, HAL, LG, MI (and inactive HK) with priorities, traceability
//   classes and pH limits; anomaly findings at the line (LIN, DIF), chamber (CAM) and pH (PH)
//   control points; the destinations each side still qualifies for.
// The content depends only on the options: the same options give the same rows. linhaUnica
// changes the lines and chambers as it says.

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

namespace kolva::embedded {

QDate sampleSlaughterDate();

struct GeneratorOptions
{
    // Carcasses slaughtered on the sample date (each gives two half carcasses).
    int carcasses = 400;
    // Start value (semente) of the random generator.
    quint32 semente = 20261110;
    // The whole day on production line 1, which fills 24 chambers of company 1 (numbers 1-24,
    // codes 101-124; chamber 2 opened twice, chamber 3 maturing, chamber 8 without an opening
    // record); lines 2 and 3 stay idle. One report then carries every half carcass of the day.
    bool linhaUnica = false;
};

struct GeneratorResult
{
    // Rows written per table, in the order the tables were filled ("KOLVA_PEC.LOTE_ABATE").
    QList<QPair<QString, int>> rows;
    // SHA-1 (hex) over every value written, in order: equal options give equal checksums.
    QByteArray checksum;

    int count(const QString &table) const;
};

// Empties the plant tables (never KOLVA.CLAUSULA_IN) and fills them, in one transaction.
// Throws std::runtime_error with the database's message on failure (nothing is kept).
GeneratorResult generateSamplePlant(QSqlDatabase &db, const GeneratorOptions &options = {});

} // namespace kolva::embedded
