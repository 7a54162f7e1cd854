/*
 * Holds the steps the report runs share around their own queries and layout. A run keeps the
 * session and the report loaded from its layout; its helpers settle the issue-date option, load
 * the logo and describe the filters before production. Counting and PDF writing work on finished
 * pages and need no run object.
 */
#include "corrida.h"

#include <clientdataset.h>
#include <errors.h>
#include <globallibrary.h>
#include <listasfiltro.h>
#include <report/pdfwriter.h>
#include <report/report.h>
#include <routines.h>

#include <QSet>

using namespace Qt::StringLiterals;

namespace kolva::reports {

// Rows of one group must be adjacent: the first row opens a range and each later one only moves
// its end, so a scattered group would take in the rows between. Ids 7, 7, 9 give 7: [0, 2) and 9:
// [2, 3). An empty data set gives no ranges.
FaixasPorGrupo faixasPorGrupo(const session::ClientDataSet &dados, const QString &campo)
{
    FaixasPorGrupo faixas;
    const int coluna = dados.fieldIndex(campo);
    for (int linha = 0; linha < dados.recordCount(); ++linha) {
        const double id = dados.value(linha, coluna).toDouble();
        auto it = faixas.find(id);
        if (it == faixas.end())
            faixas.insert(id, {linha, linha + 1});
        else
            it->second = linha + 1;
    }
    return faixas;
}

Corrida::Corrida(session::TGlobal_Library &sessao, const QString &layout)
    : m_sessao(sessao)
    , m_relatorio(report::Report::fromFile(layout))
{
}

// Defined here because the header only forward-declares Report, which the unique_ptr must see
// whole to delete.
Corrida::~Corrida() = default;

report::Report &Corrida::relatorio() const
{
    return *m_relatorio;
}

bool Corrida::dataEmissao(const Parametros &parametros, const session::SqlTemplate &linhaProducao) const
{
    // A value read by the window spares the query, and with it the check that the line is open to
    // the user.
    if (parametros.imprimeDataEmissao)
        return *parametros.imprimeDataEmissao;
    session::Query consulta(&m_sessao, linhaProducao.text);
    session::ClientDataSet linhas(&consulta);
    linhas.open();
    const int id = linhas.fieldIndex(u"id_linha_producao"_s);
    const int empresa = linhas.fieldIndex(u"codigo_empresa"_s);
    for (int r = 0; r < linhas.recordCount(); ++r) {
        if (linhas.value(r, id).toDouble() == parametros.linha)
            return lookup::imprimeDataEmissao(m_sessao, linhas.value(r, empresa));
    }
    session::raise(u"Linha de produção %1 não encontrada entre as linhas permitidas ao usuário."_s
                       .arg(parametros.linha),
                   Erro::Tipo::Entrada);
}

Fatos Corrida::conta(const report::Document &paginas, const QString &elementoMeiaCarcaca,
                     const QString &elementoCamara)
{
    Fatos fatos;
    fatos.paginas = paginas.pageCount();
    // A set, so that a chamber named on three pages counts once; chambers are told apart by their
    // printed text.
    QSet<QString> camaras;
    for (int p = 0; p < paginas.pageCount(); ++p) {
        const report::Page &pagina = paginas.page(p);
        for (const report::PageItem &item : pagina.items) {
            const QString origem = paginas.sourceName(item.source);
            if (origem == elementoMeiaCarcaca && item.length > 0)
                ++fatos.meiasCarcacas;
            else if (origem == elementoCamara)
                camaras.insert(paginas.itemText(p, item));
        }
    }
    fatos.camaras = int(camaras.size());
    return fatos;
}

void Corrida::carregaLogotipo(report::Element &logo)
{
    // A hidden logo returns before the mark is set, so a later production that shows it still
    // loads it.
    if (!logo.visible || m_logotipoLido)
        return;
    m_logotipoLido = true;
    try {
        logo.picture = session::CarregaLogotipo(&m_sessao);
    } catch (...) {
        // The header prints without a logo, unless the server is gone: then the run ends, and
        // the next production reads the logo again.
        if (m_sessao.connectionLost()) {
            m_logotipoLido = false;
            throw;
        }
    }
}

report::DocumentInfo Corrida::descricao(const QString &relatorio, const QString &titulo, const Parametros &parametros,
                                        const QList<std::pair<QString, QString>> &proprios) const
{
    report::DocumentInfo info;
    info.report = relatorio;
    info.title = titulo;
    info.author = m_sessao.userName();
    info.parameters = {{u"Linha"_s, QString::number(parametros.linha, 'f', 0)},
                       {u"Data"_s, parametros.data.toString(u"dd/MM/yyyy"_s)}};
    if (!parametros.habilitacoes.isEmpty())
        info.parameters.append({u"Habilitações"_s, parametros.habilitacoes.join(u", "_s)});
    if (!parametros.lotes.isEmpty())
        info.parameters.append({u"Lotes"_s, parametros.lotes.join(u", "_s)});
    if (!parametros.camaras.isEmpty())
        info.parameters.append({u"Câmaras"_s, parametros.camaras.join(u", "_s)});
    info.parameters += proprios;
    return info;
}

void gravaPdf(const report::Document &paginas, const QString &arquivo)
{
    // Turns the writer's false return into a raised error that carries its message.
    QString erro;
    if (!report::writePdf(paginas, arquivo, &erro))
        session::raise(erro, Erro::Tipo::Impressao);
}

} // namespace kolva::reports
