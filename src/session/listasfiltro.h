// The filter panel's values as the panel's lookups and the report runs read them. Each list
// (habilitações, lots, chambers) is one value a line, as the user typed it, handed to the SQL as
// the rows of one IN-list key.
#pragma once

#include "dialect.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kolva::session {
class TGlobal_Library;
}

namespace kolva::lookup {

// Trim as the plant's programs trim: blanks and control characters at both ends.
QString apara(const QString &texto);

// A memo's text as lines; a line break at the very end adds no line.
QStringList linhasDoTexto(const QString &texto);

// A list line read as a signed 32-bit whole number: leading blanks are accepted, anything else
// (trailing blanks included) raises kolva::Erro of kind Entrada, "'<line>' is not a valid
// integer value".
int converteInteiro(const QString &linha);

// How a list's lines are stored: as typed (habilitação codes, blanks around them kept) or as
// whole numbers (lots, chambers).
enum class TipoLista { Texto, Inteiro };

// What a list gave the report: 1 when at least one line was written, and the lines joined by
// ", " as the page header prints them ("<Todas>" for none).
struct FiltroLista
{
    qint16 filtrar = 0;
    QString texto;
};

// Rewrites the key from the list: clears it and writes each non-blank line, top to bottom,
// repeated ones too, in one batch. A line that is no whole number stops the list there: the
// lines before it are written, `filtro` holds as far as it came, and kolva::Erro leaves.
void GravaLista(session::TGlobal_Library &sessao, int chave, const QStringList &linhas, TipoLista tipo,
                FiltroLista *filtro = nullptr);

// Whether a report prints its issue date for the company: its DATA_EMISSAO_RELATORIO in
// kolva_pec.parametros is 1. No company, no row or an empty value: false.
bool imprimeDataEmissao(session::TGlobal_Library &sessao, const QVariant &empresa);

namespace statements {

// The line list of a report form: the lines of the user's companies, the current company's
// first, each group by description; `programa` is the form's program tag comment.
QString linhaProducao(const QString &programa);

// The company's issue-date option, read by imprimeDataEmissao.
const session::SqlTemplate &dataEmissaoRelatorio();

} // namespace statements

} // namespace kolva::lookup
