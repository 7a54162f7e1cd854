#pragma once

#include <QDateTime>
#include <QImage>
#include <QVariant>

namespace kolva::session {

class TGlobal_Library;

// The database routines every report uses. Each runs one statement on the session (the
// library's Global_Library when none is given).

// The database server's clock.
QDateTime DataHoraServidor(TGlobal_Library *session = nullptr);

// The current company's logo (a BMP image stored in KOLVA_FIS.EMPRESA.LOGOTIPO); a null image
// when there is none or anything fails on the way. Never raises.
QImage CarregaLogotipo(TGlobal_Library *session = nullptr);

// Removes every IN-list row of the key (of this session).
void LimpaClausulaIn(int chave, TGlobal_Library *session = nullptr);

// Writes one IN-list row under the key: numbers to NUMERO, dates to DATA, texts to CARACTER.
// Accepted kinds: 16- and 32-bit integers, float, double, unsigned 8-bit integer, date, date-time,
// Unicode and 8-bit text. Anything else raises "Tipo de dado inválido!" and writes nothing.
void InsereClausulaIn(int chave, const QVariant &valor, TGlobal_Library *session = nullptr);

enum class ClausulaInColumn { Invalid, Numero, Data, Caracter };
ClausulaInColumn clausulaInColumn(const QVariant &valor);

} // namespace kolva::session
