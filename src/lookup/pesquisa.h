// The search line that both lookup dialogs put into their statement, and the small text rules
// around it. Pure functions: the dialogs hold the widgets, this holds the SQL.
#pragma once

#include "forms/errorbox.h"
#include <listasfiltro.h>

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

class QWidget;

namespace kolva::lookup::detail {

// Marker lines of the wrapped statement: the search line goes right after the first, an
// ordering right after the second.
QString marcadorWhere();
QString marcadorOrderBy();

// Name of the bound parameter that carries the search word.
QString nomeParametroPalavra();

// The case option of the search bar.
enum class Caixa { Maiusculas, Minusculas, Identico };

// The search predicate: its text (with the bound parameter) and the value to bind.
struct CondicaoPesquisa
{
    QString texto;
    QVariant valor;
};

using kolva::lookup::apara;

// A name as a double-quoted identifier, any double quote inside doubled.
QString identificador(const QString &nome);

// The word as the case option sends it.
QString converteCaixa(const QString &palavra, Caixa caixa);

bool operadorLike(const QString &operador);

// "Contendo", "Iniciado", "Finalizado" give LIKE tests against the pattern; any other operator
// compares with the word. The word is trimmed here and always travels bound; an empty word
// compared with an operator travels as null (the plant's server reads empty text as null).
CondicaoPesquisa predicado(const QString &operador, const QString &valor);

// The searched column: Upper or Lower of its text, or the column itself with "Idêntico" (its
// text for a LIKE test, so a numeric column can be searched the same way on every engine).
QString expressaoColuna(const QString &coluna, Caixa caixa, bool like);

// "WHERE <column expression> <predicate>"; the value to bind goes to *valor.
QString linhaPesquisa(const QString &coluna, Caixa caixa, const QString &operador,
                      const QString &palavra, QVariant *valor);

// Index of the last line that contains the text, -1 when none does.
qsizetype ultimaLinhaCom(const QStringList &linhas, const QString &texto);

// Replaces the lines from the WHERE marker up to (not including) the ORDER BY marker with the
// marker and the search line.
void trocaClausulaWhere(QStringList &linhas, const QString &linhaPesquisa);

// Removes the ORDER BY marker and everything after it, then appends the marker and an ordering
// by the column.
void trocaOrdenacao(QStringList &linhas, const QString &coluna);

// A fetched value as the dialogs return and show it: numbers in decimal, dates in the
// library's short date format (with the time when there is one), null as empty text.
QString valorComoTexto(const QVariant &valor);

using kolva::forms::avisa;
using kolva::forms::informa;

// The hourglass while a search runs; every way out restores the cursor.
class Ampulheta
{
public:
    Ampulheta();
    ~Ampulheta();
    Ampulheta(const Ampulheta &) = delete;
    Ampulheta &operator=(const Ampulheta &) = delete;
};

} // namespace kolva::lookup::detail
