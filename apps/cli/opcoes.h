#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kolva::cli {

enum class Relatorio { R08, R10, Abrir };

// What one call of kolva-relatorio asks for.
struct Opcoes
{
    Relatorio relatorio = Relatorio::R10;
    double linha = 0;
    QDate data;
    QString pdf;                     // the PDF file; empty when the report goes to a printer
    QString arquivoRelatorio;        // the report archive to write (r08, r10) or to open (abrir)
    QString manifesto;               // the JSON manifest to write beside the output; empty: none
    bool pdfa = false;               // the PDF (file or printer job) as PDF/A-1b
    // The printer queue (--impressora); "padrao" is the default printer, given here as an empty
    // name. Without a value the report goes to the PDF file.
    std::optional<QString> impressora;
    QString conexao;                 // file with the connection-parameter text; empty: sample plant
    std::optional<double> empresa;
    QStringList habilitacoes;        // lines of the habilitação list, in order
    QStringList lotes;               // lines of the lot list
    QStringList camaras;             // lines of the chamber list
    int situacao = 2;                // R10: 0 conforme, 1 não conforme, 2 todas
    bool conformePara = true;        // R08: "Exibir Conforme Para"
    bool assinaturas = false;        // R08: "Exibir Assinaturas"
};

struct Analise
{
    std::optional<Opcoes> opcoes;
    bool ajuda = false;
    QString erro;                    // Portuguese, names the option or value
};

// Reads the command line (without the program name).
Analise analisar(const QStringList &argumentos);

QString textoAjuda();

} // namespace kolva::cli
