// The statements of the filter panel, in the Oracle form the production server receives.
//
// The lot and chamber candidates name the line's company and the slaughter date as &EMPRESA and
// &DATA_ABATE: comLiterais() writes them as literals (a number, and the dialect's date literal)
// before the statement goes to the lookup, which wraps it and binds only the search word.
#pragma once

#include <dialect.h>
#include <listasfiltro.h>

#include <QDate>
#include <QList>
#include <QVariant>

namespace kolva::lookup::statements {

const session::SqlTemplate &candidatosDestino();
const session::SqlTemplate &candidatosLote();
const session::SqlTemplate &candidatosCamara();

// The company as its decimal text (empty when there is none, which the database rejects).
QString literalEmpresa(const QVariant &empresa);

// The statement with the company and the date written in as literals for this dialect. A date
// that is not after 30/12/1899 (the empty date) is written as that day.
QString comLiterais(const session::SqlTemplate &statement, const session::Dialect &dialect,
                    const QVariant &empresa, QDate data);

// Every statement above but the line list (each report's catalogue holds its own), the candidates
// with example literals (company 1, 10/11/2026), for renderers and checkers.
QList<session::SqlTemplate> all();

} // namespace kolva::lookup::statements
