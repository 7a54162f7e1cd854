/*
 * Turns the argument list into either a filled Opcoes, a request for help or an error text in
 * Portuguese. analisar makes one pass from left to right, storing each value in a local Opcoes and
 * noting which options it has seen, then applies the rules that relate options to one another, so
 * options may come before or after the report name. Numeric codes go through codigo on the way,
 * and codigoInvalido words their refusal. Opcoes reaches the result only after the last rule has
 * passed. Nothing here opens a file or a printer queue.
 */
#include "opcoes.h"

using namespace Qt::StringLiterals;

namespace kolva::cli {

namespace {

// Company, line, lot and chamber codes are kept in integer columns on every server: a code is
// digits only, from 1 to the column's largest value. Anything else ("1.5", "1e3", " 7") would be
// rounded or read differently by each driver, so it is refused here, before connecting.
std::optional<qint64> codigo(const QString &texto)
{
    // Ten characters is the length of 2147483647. The limit also keeps toLongLong from
    // overflowing, as the largest text let through is 9999999999. Leading zeros count:
    // "0000000007" is read as 7, while the same code with one more zero is refused.
    if (texto.isEmpty() || texto.size() > 10)
        return std::nullopt;
    // The comparison is with the ASCII digits alone, so a sign, a space or a digit of another
    // script is refused and the conversion below cannot fail.
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qint64 valor = texto.toLongLong();
    // "0" and "2147483648" both pass the length and digit tests and are stopped here.
    if (valor < 1 || valor > 2147483647)
        return std::nullopt;
    return valor;
}

// Also words the case of a missing value: with --linha as the last argument, valor is empty and
// the message shows ''. Both texts go in through a single arg call, so a "%1" typed by the user is
// shown as typed and not replaced.
QString codigoInvalido(const QString &opcao, const QString &valor)
{
    return u"Valor inválido para %1: '%2' (esperado um código inteiro de 1 a 2147483647)."_s.arg(opcao, valor);
}

} // namespace

// The main function writes this text to standard output as it stands, line breaks included. It
// repeats the range checked by codigo, the option rules of analisar and the exit statuses of Saida
// in main.cpp, so a change to one of those needs a change here.
QString textoAjuda()
{
    return u"Uso: kolva-relatorio r08|r10 --linha ID --data DD/MM/AAAA (--pdf ARQUIVO | --impressora NOME)\n"
           u"                       [--arquivo-relatorio ARQUIVO.raf] [--manifesto ARQUIVO.json] [--pdfa]\n"
           u"                       [--conexao ARQUIVO] [--empresa N]\n"
           u"                       [--habilitacao CODIGO]... [--lote N]... [--camara N]...\n"
           u"                       [--situacao conforme|nao-conforme|todas]   (r10; padrão todas)\n"
           u"                       [--sem-conforme-para] [--assinaturas]      (r08)\n"
           u"       kolva-relatorio abrir ARQUIVO.raf (--pdf ARQUIVO | --impressora NOME) [--pdfa]\n"
           u"                       [--manifesto ARQUIVO.json]\n"
           u"\n"
           u"Gera o relatório R08 (Mapeamento de Câmaras de Resfriamento) ou R10 (Registro de pH\n"
           u"em Meias Carcaças) da linha de produção e data de abate em um arquivo PDF ou na\n"
           u"fila de uma impressora.\n"
           u"\n"
           u"  --pdf ARQUIVO       grava o relatório neste arquivo PDF.\n"
           u"  --impressora NOME   envia o relatório à fila NOME do serviço de impressão (CUPS);\n"
           u"                      \"padrao\" é a impressora padrão. A fila é verificada antes\n"
           u"                      de gerar o relatório; o número do trabalho aceito é escrito\n"
           u"                      na saída.\n"
           u"  --arquivo-relatorio ARQUIVO   grava também (ou só) o arquivo de relatório (.raf),\n"
           u"                      que se abre depois na visualização ou com \"abrir\".\n"
           u"  --manifesto ARQUIVO grava um objeto JSON com o relatório, os filtros, a hora do\n"
           u"                      servidor, o usuário, as páginas e o SHA-256 de cada arquivo gravado.\n"
           u"  --pdfa              grava o PDF como PDF/A-1b, para guarda de longo prazo.\n"
           u"  abrir ARQUIVO.raf   gera o PDF ou imprime um arquivo de relatório gravado antes,\n"
           u"                      sem acessar o banco de dados.\n"
           u"  --conexao ARQUIVO   texto de parâmetros de conexão (SERVER NAME=, USER NAME=,\n"
           u"                      PASSWORD=, DEFAULT COMPANY=); sem ele, a planta de exemplo.\n"
           u"  --empresa N         troca a empresa da sessão depois de conectar.\n"
           u"  --habilitacao, --lote, --camara   um valor por opção; repita para vários.\n"
           u"                      --linha, --empresa, --lote e --camara são códigos inteiros\n"
           u"                      de 1 a 2147483647.\n"
           u"\n"
           u"Nenhuma senha é aceita na linha de comando.\n"
           u"Saída: 0 relatório gravado ou aceito pela fila de impressão; 1 nada a relatar;\n"
           u"2 argumentos ou valores inválidos; 3 erro de banco de dados; 4 erro ao gravar o PDF, o\n"
           u"arquivo de relatório ou o manifesto (também a pasta inexistente ou sem permissão, vista\n"
           u"antes de gerar) ou ao imprimir (impressora inexistente, serviço parado, trabalho recusado).\n"
           u"Com abrir, um arquivo de relatório ilegível ou danificado dá 2. Uma saída que já existe\n"
           u"e não é um arquivo comum (pasta, FIFO, dispositivo), ou duas saídas (ou uma saída e uma\n"
           u"entrada) no mesmo arquivo, dão 2 antes de acessar o banco; o arquivo anterior fica intacto\n"
           u"quando a gravação falha.\n"_s;
}

// The caller tests ajuda first and opcoes next, and reads erro only when both are unset. Parsing
// stops at the first problem, so one message is reported per call.
Analise analisar(const QStringList &argumentos)
{
    Analise resultado;
    Opcoes o;
    // Seen flags are needed because the defaults in Opcoes cannot show absence: situacao is 2
    // whether or not --situacao todas was given. soR10 and soR08 remember options tied to one
    // report until the report is known, as in "--assinaturas r08".
    bool temRelatorio = false, temLinha = false, temData = false, temPdf = false;
    bool abrir = false;
    bool soR10 = false, soR08 = false;
    // Returns a copy of resultado in which opcoes is still empty; that is how the caller
    // recognises a failure, even when o is already partly filled.
    auto erro = [&](const QString &texto) {
        resultado.erro = texto;
        return resultado;
    };

    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString arg = argumentos.at(i);
        // Moves i past the value, so the loop does not read it again as an option. The next
        // argument is taken whatever it looks like: "--pdf --pdfa" names a file called --pdfa. At
        // the end of the list it returns false and leaves the destination untouched.
        auto valor = [&](QString *destino) {
            if (i + 1 >= argumentos.size())
                return false;
            *destino = argumentos.at(++i);
            return true;
        };
        QString v;
        // Help ends the pass at once, so mistakes after it go unreported, while a mistake before
        // it is reported instead of the help.
        if (arg == u"--help"_s || arg == u"-h"_s || arg == u"--ajuda"_s) {
            resultado.ajuda = true;
            return resultado;
        } else if (arg == u"r08"_s || arg == u"r10"_s || arg == u"R08"_s || arg == u"R10"_s) {
            // Refuses any second report name, including the same one twice or one that follows
            // abrir.
            if (temRelatorio)
                return erro(u"Informe um só relatório (r08 ou r10)."_s);
            o.relatorio = arg.toLower() == u"r08"_s ? Relatorio::R08 : Relatorio::R10;
            temRelatorio = true;
        } else if (arg == u"abrir"_s && !temRelatorio) {
            // The file must come right after the word abrir. It goes in the field that holds an
            // output for r08 and r10 but is the input here; conferirArquivos and entrega in
            // main.cpp tell the two apart by relatorio.
            if (!valor(&o.arquivoRelatorio) || o.arquivoRelatorio.isEmpty())
                return erro(u"Falta o arquivo de relatório de abrir."_s);
            o.relatorio = Relatorio::Abrir;
            temRelatorio = abrir = true;
        } else if (arg == u"--arquivo-relatorio"_s) {
            if (!valor(&o.arquivoRelatorio) || o.arquivoRelatorio.isEmpty())
                return erro(u"Falta o arquivo de --arquivo-relatorio."_s);
            if (abrir)
                return erro(u"A opção --arquivo-relatorio não vale com abrir."_s);
        } else if (arg == u"--manifesto"_s) {
            if (!valor(&o.manifesto) || o.manifesto.isEmpty())
                return erro(u"Falta o arquivo de --manifesto."_s);
        } else if (arg == u"--pdfa"_s) {
            o.pdfa = true;
        } else if (arg == u"--linha"_s) {
            // v starts empty for each argument, so a missing value and a malformed one end in the
            // same message.
            const bool temValor = valor(&v);
            const std::optional<qint64> linha = codigo(v);
            if (!temValor || !linha)
                return erro(codigoInvalido(arg, v));
            // A double holds every integer up to 2^53 exactly, so no accepted code is rounded.
            o.linha = double(*linha);
            temLinha = true;
        } else if (arg == u"--data"_s) {
            if (!valor(&v))
                return erro(u"Falta o valor de --data (DD/MM/AAAA)."_s);
            // A date that is not in the calendar, such as 31/02/2024, gives an invalid QDate and
            // is refused below.
            o.data = QDate::fromString(v, u"dd/MM/yyyy"_s);
            if (!o.data.isValid())
                return erro(u"Data inválida para --data: '%1' (use DD/MM/AAAA)."_s.arg(v));
            temData = true;
        } else if (arg == u"--pdf"_s) {
            if (!valor(&o.pdf) || o.pdf.isEmpty())
                return erro(u"Falta o arquivo de --pdf."_s);
            temPdf = true;
        } else if (arg == u"--impressora"_s) {
            // An empty name is refused because an empty string in impressora already means the
            // default printer.
            if (!valor(&v) || v.isEmpty())
                return erro(u"Falta o nome da impressora de --impressora (ou \"padrao\")."_s);
            // The optional then has three states: no value for no printer, an empty string for the
            // default one, a text for a named queue. The match is case-sensitive, so "Padrao" is
            // taken as a queue name.
            o.impressora = v == u"padrao"_s || v == u"padrão"_s ? QString() : v;
        } else if (arg == u"--conexao"_s) {
            if (!valor(&o.conexao) || o.conexao.isEmpty())
                return erro(u"Falta o arquivo de --conexao."_s);
        } else if (arg == u"--empresa"_s) {
            const bool temValor = valor(&v);
            const std::optional<qint64> empresa = codigo(v);
            if (!temValor || !empresa)
                return erro(codigoInvalido(arg, v));
            o.empresa = double(*empresa);
        } else if (arg == u"--habilitacao"_s) {
            if (!valor(&v))
                return erro(u"Falta o código de --habilitacao."_s);
            // The list travels in a text column of 4,000 characters on every server.
            if (v.size() > 4000)
                return erro(u"Código de --habilitacao longo demais (%1 caracteres; o máximo é 4000)."_s.arg(v.size()));
            // The code is kept as typed, and repeated options add up in the order given.
            o.habilitacoes << v;
        } else if (arg == u"--lote"_s || arg == u"--camara"_s) {
            // The code is written back from the number, so "007" enters the list as "7".
            // Duplicates are kept.
            const bool temValor = valor(&v);
            const std::optional<qint64> numero = codigo(v);
            if (!temValor || !numero)
                return erro(codigoInvalido(arg, v));
            (arg == u"--lote"_s ? o.lotes : o.camaras) << QString::number(*numero);
        } else if (arg == u"--situacao"_s) {
            if (!valor(&v))
                return erro(u"Falta o valor de --situacao."_s);
            // The number is also the index into the situacoes texts in main.cpp, so the order of
            // both must agree.
            if (v == u"conforme"_s)
                o.situacao = 0;
            else if (v == u"nao-conforme"_s)
                o.situacao = 1;
            else if (v == u"todas"_s)
                o.situacao = 2;
            else
                return erro(u"Valor inválido para --situacao: '%1' (conforme, nao-conforme ou todas)."_s.arg(v));
            // Set even when the value equals the default, so "r08 --situacao todas" is refused
            // too.
            soR10 = true;
        } else if (arg == u"--sem-conforme-para"_s) {
            o.conformePara = false;
            soR08 = true;
        } else if (arg == u"--assinaturas"_s) {
            o.assinaturas = true;
            soR08 = true;
        } else if (arg.startsWith(u"--senha"_s) || arg.startsWith(u"--password"_s)) {
            // Matching the prefix also catches "--senha=..." in one argument. This test must stay
            // ahead of the unknown-option branch, whose message repeats the argument and would
            // print the password.
            return erro(u"Senhas não são aceitas na linha de comando: use o arquivo de --conexao."_s);
        } else {
            return erro(u"Opção desconhecida: '%1' (veja --help)."_s.arg(arg));
        }
    }
    if (!temRelatorio)
        return erro(u"Informe o relatório: r08 ou r10 (veja --help)."_s);
    // Must return before the checks for --linha and --data, which an archive does not need.
    // Company, connection and filters are refused because the stored pages are delivered without a
    // new run.
    if (abrir) {
        if (temLinha || temData || soR08 || soR10 || !o.conexao.isEmpty() || o.empresa || !o.habilitacoes.isEmpty()
            || !o.lotes.isEmpty() || !o.camaras.isEmpty())
            return erro(u"abrir usa o arquivo de relatório como foi gravado: só --pdf, --impressora, --pdfa e "
                        u"--manifesto valem com ele."_s);
        // Equal values mean both outputs or neither, so exactly one of --pdf and --impressora
        // passes.
        if (temPdf == o.impressora.has_value())
            return erro(u"Informe --pdf ou --impressora para abrir."_s);
        resultado.opcoes = o;
        return resultado;
    }
    if (!temLinha)
        return erro(u"Falta a opção --linha."_s);
    if (!temData)
        return erro(u"Falta a opção --data."_s);
    if (temPdf && o.impressora)
        return erro(u"Informe --pdf ou --impressora, não os dois."_s);
    // For r08 and r10 the archive alone is enough of an output; a manifest alone is not, as it
    // only describes the others.
    if (!temPdf && !o.impressora && o.arquivoRelatorio.isEmpty())
        return erro(u"Falta a opção --pdf (ou --impressora, ou --arquivo-relatorio)."_s);
    // Tested after the loop because the report name may follow the option.
    if (soR10 && o.relatorio != Relatorio::R10)
        return erro(u"A opção --situacao vale só para o r10."_s);
    if (soR08 && o.relatorio != Relatorio::R08)
        return erro(u"As opções --sem-conforme-para e --assinaturas valem só para o r08."_s);
    resultado.opcoes = o;
    return resultado;
}

} // namespace kolva::cli
