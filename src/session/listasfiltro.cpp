/*
 * Turns filter text into IN-list rows and supplies two statements for reports. Text is split into
 * lines, and GravaLista clears the key, converts each non-blank line as its list kind asks and
 * queues it in a batch that grava sends. The clearing runs before the batch and outside its
 * transaction.
 */
#include "listasfiltro.h"

#include "clientdataset.h"
#include "errors.h"
#include "routines.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <limits>

using namespace Qt::StringLiterals;

namespace kolva::lookup::statements {

QString linhaProducao(const QString &programa)
{
    // The tag is spliced in as SQL text, not bound. campo_ordem is 1 for the session's company and
    // 2 for the others.
    return u"select "_s + programa + u" *\n"_s
        u"  from (select l.id_linha_producao,\n"_s
        u"               l.codigo_empresa,\n"_s
        u"               l.descricao,\n"_s
        u"               decode(l.codigo_empresa, KOLVA.PKG_KOLVA.Get_Empresa, 1, 2) campo_ordem\n"_s
        u"          from kolva_pcp.linha_producao l,\n"_s
        u"               kolva_fis.empresa e\n"_s
        u"         where l.codigo_empresa = e.codigo_empresa\n"_s
        u"           and l.Ativa = 1\n"_s
        u"           and KOLVA.PERMISSAO_EMPRESA( e.codigo_empresa) = 1\n"_s
        u"           and l.tipo_processo = 'M') linhas\n"_s
        u" order by campo_ordem, descricao"_s;
}

const session::SqlTemplate &dataEmissaoRelatorio()
{
    static const session::SqlTemplate statement{"dataEmissaoRelatorio",
                                       u"select data_emissao_relatorio\n"_s
                                       u"  from kolva_pec.parametros\n"_s
                                       u"  where codigo_empresa = :codigo_empresa"_s};
    return statement;
}

} // namespace kolva::lookup::statements

namespace kolva::lookup {

QString apara(const QString &texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 0x20)
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 0x20)
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QStringList linhasDoTexto(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    // CR LF stands first among the alternatives so that it counts as one break, not two.
    static const QRegularExpression quebra(u"\r\n|\r|\n|\u2029"_s);
    QStringList linhas = texto.split(quebra);
    // Only one trailing empty piece goes: "a\n\n" keeps "a" and one empty line.
    if (linhas.size() > 1 && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

int converteInteiro(const QString &linha)
{
    qsizetype inicio = 0;
    while (inicio < linha.size() && linha.at(inicio) == u' ')
        ++inicio;
    static const QRegularExpression inteiro(u"^[+-]?[0-9]+$"_s);
    const QString numero = linha.mid(inicio);
    bool ok = inteiro.match(numero).hasMatch();
    qlonglong valor = 0;
    if (ok)
        valor = numero.toLongLong(&ok);
    // The 64-bit parse lets 3000000000 through to the range check, which refuses it; a number too
    // long even for 64 bits has already cleared ok.
    if (!ok || valor < std::numeric_limits<qint32>::min() || valor > std::numeric_limits<qint32>::max())
        session::raise(u"'%1' is not a valid integer value"_s.arg(linha), Erro::Tipo::Entrada);
    return int(valor);
}

void GravaLista(session::TGlobal_Library &sessao, int chave, const QStringList &linhas, TipoLista tipo,
                FiltroLista *filtro)
{
    FiltroLista local;
    FiltroLista &f = filtro ? *filtro : local;
    // Reset first, so a struct used for an earlier list carries nothing over.
    f = {};
    session::LimpaClausulaIn(chave, &sessao);
    session::LoteClausulaIn lote(&sessao);
    try {
        for (const QString &linha : linhas) {
            if (apara(linha).isEmpty())
                continue;
            // Habilitações are stored exactly as typed: blanks around a code are part of it.
            lote.insere(chave, tipo == TipoLista::Texto ? QVariant(linha) : QVariant(converteInteiro(linha)));
            // Reached only after the line converted and was queued, so a refused line never enters
            // the text. Lines "5" and "7" give "5, 7".
            f.filtrar = 1;
            f.texto = apara(f.texto).isEmpty() ? linha : f.texto + u", "_s + linha;
        }
    } catch (...) {
        // The lines queued before the refused one are still written, then the same exception goes
        // on.
        lote.grava();
        throw;
    }
    lote.grava();
    if (apara(f.texto).isEmpty())
        f.texto = u"<Todas>"_s;
}

bool imprimeDataEmissao(session::TGlobal_Library &sessao, const QVariant &empresa)
{
    session::Query consulta(&sessao, statements::dataEmissaoRelatorio().text);
    // Without a company a typed null is bound; the equality then matches no row and the answer is
    // false.
    consulta.setParam(u"codigo_empresa"_s, empresa.isValid() && !empresa.isNull()
                                               ? QVariant(empresa.toDouble())
                                               : QVariant(QMetaType::fromType<double>()));
    QSqlQuery linhas = consulta.run();
    return linhas.next() && !linhas.value(0).isNull() && linhas.value(0).toDouble() == 1;
}

} // namespace kolva::lookup
