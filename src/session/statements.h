#pragma once

#include "dialect.h"

#include <QList>

// The session module's own statements, in the Oracle form the production server receives.
namespace kolva::session::statements {

const SqlTemplate &setRole();        // followed by the role password
const SqlTemplate &setNlsParameters();
const SqlTemplate &setEmpresa();
const SqlTemplate &empresaDaSessao();
const SqlTemplate &dataHoraServidor();
const SqlTemplate &logotipo();
const SqlTemplate &limpaClausulaIn();
const SqlTemplate &insereClausulaInNumero();
const SqlTemplate &insereClausulaInData();
const SqlTemplate &insereClausulaInCaracter();

// Every statement above, for renderers and checkers.
QList<SqlTemplate> all();

} // namespace kolva::session::statements
