/*
 * Fills an open plant database with one day of made-up slaughter data and returns the row count of
 * each table plus a checksum of the values written. generateSamplePlant() empties the plant tables
 * and runs DiaDeAbate inside one transaction. DiaDeAbate first writes reference data, then builds
 * lots, carcasses and their halves in memory, works out which destinations each half still
 * qualifies for, and derives the records, chamber openings, pH readings and findings from that.
 * Its steps share vectors and a single random sequence, so they must run in the order gera() gives
 * them. Writer sends the rows to SQL and to the checksum.
 */
#include "generator.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace kolva::embedded {

// The day is a constant rather than today's date because it is written into the rows and so enters
// the checksum; with the current date, one seed would give a different result on another day.
QDate sampleSlaughterDate()
{
    return QDate(2026, 11, 10);
}

// Looks the table up by its schema-qualified name, as in KOLVA_PEC.DIA, in any letter case. An
// unknown name gives 0, the same answer as a table that received no rows.
int GeneratorResult::count(const QString &table) const
{
    for (const auto &entry : rows) {
        if (entry.first.compare(table, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return 0;
}

namespace {

// --- random draws -----------------------------------------------------------------------------

// Draws use the engine's raw output only, so the same start value gives the same plant with
// any standard library.
class Sorteio
{
public:
    // The C++ standard fixes the output of mt19937 for a given seed but not that of the library's
    // distributions, which is why the draws below do their own arithmetic.
    explicit Sorteio(quint32 semente) : m_engine(semente) {}

    // Divides a 32-bit output by 2^32, so the result can be 0 but stays below 1. between() relies
    // on that to keep its result from passing high.
    double uniform() { return double(m_engine()) / 4294967296.0; }
    // Both ends are included: between(1, 4) with a draw of 0.99 gives 1 + int(3.96) = 4. It costs
    // one draw whatever the range.
    int between(int low, int high) { return low + int(uniform() * double(high - low + 1)); }
    bool chance(double percent) { return uniform() * 100.0 < percent; }
    // Box-Muller transform: two uniform draws make one normal value. They are taken in separate
    // statements so that their order is fixed.
    double normal(double mean, double deviation)
    {
        // uniform() can return 0, and log(0) would make the result infinite, hence the lower
        // bound.
        const double u1 = std::max(uniform(), 1e-12);
        const double u2 = uniform();
        return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
    // The list must not be empty, since between(0, -1) returns 0 and would index past the end. A
    // value is given more weight by repeating it in the list.
    template<typename T>
    T pick(const std::vector<T> &values) { return values[size_t(between(0, int(values.size()) - 1))]; }

private:
    std::mt19937 m_engine;
};

// --- writing ----------------------------------------------------------------------------------

QString text(const QDateTime &value)
{
    // Fixed-width fields from year down to second make text order the same as time order, which
    // SQL comparisons on these columns depend on.
    return value.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// The three null helpers return a QVariant that has a type but no value. Writer binds it as SQL
// NULL and hashes it as its own marker, so NULL and an empty text give different checksums.
QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

QVariant nullDouble()
{
    return QVariant(QMetaType(QMetaType::Double));
}

// Turns an SQL error into an exception with the failed action in front. Being noreturn, it lets
// callers go on without an else branch; generateSamplePlant() catches the exception to roll back.
[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw std::runtime_error((what + u": "_s + error.text()).toStdString());
}

// One prepared INSERT per table; every value also goes into the checksum.
class Writer
{
public:
    // Keeps a reference to the connection, which must therefore outlive the Writer.
    explicit Writer(QSqlDatabase &db) : m_db(db) {}

    // Starts a table: prepares its INSERT, opens a new row counter at 0 and hashes the table name.
    // Later row() calls go to this table until the next table() call. A table that ends up with no
    // rows still appears in the result and in the checksum.
    void table(const QString &name, const QStringList &columns)
    {
        QStringList marks;
        for (const QString &column : columns)
            marks.append(u':' + column);
        // A new statement replaces the previous table's one, which is destroyed here.
        m_query = std::make_unique<QSqlQuery>(m_db);
        const QString sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            name, columns.join(u", "_s), marks.join(u", "_s));
        if (!m_query->prepare(sql))
            fail(sql, m_query->lastError());
        m_table = name;
        m_columns = int(columns.size());
        m_rows.append({name, 0});
        m_hash.addData(name.toUtf8());
    }

    // Writes one row, with the values in the order of the columns given to table(), which must
    // have been called first. Each value is hashed in its text form, apart from byte arrays, which
    // are hashed as they are.
    void row(const QVariantList &values)
    {
        // Checked in debug builds only; the values are bound by position, so a list in the wrong
        // order would put data in the wrong columns without failing here.
        Q_ASSERT(values.size() == m_columns);
        for (int i = 0; i < values.size(); ++i) {
            m_query->bindValue(i, values.at(i));
            const QVariant &v = values.at(i);
            // The views point at temporary byte arrays that live until the end of this statement,
            // so addData() has to consume them right here and the view must not be stored.
            m_hash.addData(v.isNull() ? QByteArrayView("\x01NULL")
                                      : QByteArrayView(v.typeId() == QMetaType::QByteArray
                                                           ? v.toByteArray()
                                                           : v.toString().toUtf8()));
            // The separator keeps value boundaries in the checksum: without it "ab" followed by
            // "c" would hash the same as "a" followed by "bc".
            m_hash.addData(QByteArrayView("\x1f"));
        }
        if (!m_query->exec())
            fail(u"Falha ao gravar em %1"_s.arg(m_table), m_query->lastError());
        // Counted after exec() has succeeded, so the totals match the rows really inserted.
        ++m_rows.last().second;
    }

    // Drops the last prepared statement. After this, table() must be called again before another
    // row().
    void done() { m_query.reset(); }

    GeneratorResult result()
    {
        return GeneratorResult{m_rows, m_hash.result().toHex()};
    }

private:
    QSqlDatabase &m_db;
    std::unique_ptr<QSqlQuery> m_query;
    QString m_table;
    int m_columns = 0;
    QList<QPair<QString, int>> m_rows;
    QCryptographicHash m_hash{QCryptographicHash::Sha1};
};

// Children before parents, so the order also suits foreign keys a deployment may add.
const QStringList plantTables = {
    u"KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM"_s,
    u"KOLVA_PEC.HISTORICO_ABERTURA_CAMARA"_s,
    u"KOLVA_PEC.HISTORICO_ANOMALIA"_s,
    u"KOLVA_PEC.REGISTRO_ABATE_CONFORMIDADE"_s,
    u"KOLVA_PEC.REGISTRO_ABATE"_s,
    u"KOLVA_PEC.DIA"_s,
    u"KOLVA_PEC.LOTE_ABATE"_s,
    u"KOLVA_PEC.ORDEM_COMPRA_GADO"_s,
    u"KOLVA_PEC.PROPRIEDADE_RURAL"_s,
    u"KOLVA_PEC.PECUARISTA"_s,
    u"KOLVA_PEC.TIPIFICACAO_GADO"_s,
    u"KOLVA_PEC.MOTIVO_DESCLASSIFICACAO"_s,
    u"KOLVA_PEC.PONTO_CONTROLE"_s,
    u"KOLVA_PEC.DESTINO_ABATE"_s,
    u"KOLVA_PEC.PARAMETROS"_s,
    u"KOLVA_MAT.ENDERECO_ALMOXARIFADO"_s,
    u"KOLVA_MAT.CAMARA"_s,
    u"KOLVA_MAT.ALMOXARIFADO"_s,
    u"KOLVA_PCP.LINHA_PRODUCAO"_s,
    u"KOLVA_FIS.USUARIO_EMPRESA"_s,
    u"KOLVA_FIS.EMPRESA"_s,
};

// --- the company logo: "KOLVA" in white on dark red, a 24-bit Windows bitmap -----------------

QByteArray logoBitmap()
{
    // One string per pixel row, five columns wide and seven rows high, '1' being a lit pixel.
    static const char *const glyphs[5][7] = {
        {"10001", "10010", "10100", "11000", "10100", "10010", "10001"},  // K
        {"01110", "10001", "10001", "10001", "10001", "10001", "01110"},  // O
        {"10000", "10000", "10000", "10000", "10000", "10000", "11111"},  // L
        {"10001", "10001", "10001", "10001", "10001", "01010", "00100"},  // V
        {"01110", "10001", "10001", "11111", "10001", "10001", "10001"},  // A
    };
    constexpr int width = 160, height = 48, scale = 4, gap = 6;
    // The word is 5 letters of 20 pixels and 4 gaps of 6, so 124 wide and 28 high; centred in 160
    // x 48 that gives left = 18 and top = 10.
    constexpr int left = (width - (5 * 5 * scale + 4 * gap)) / 2, top = (height - 7 * scale) / 2;
    // Tells whether a pixel is white. The tests run from the outside in: margin, frame, then the
    // letters.
    auto pixel = [&](int x, int y) -> bool {  // y from the top
        if (x < 2 || y < 2 || x > width - 3 || y > height - 3)
            return false;
        if (x == 2 || y == 2 || x == width - 3 || y == height - 3)
            return true;  // thin frame
        const int gx = x - left, gy = y - top;
        // Must come before the division below: a small negative gx divided by the letter pitch
        // truncates to 0 and would be taken for the first letter, with a negative column index.
        if (gx < 0 || gy < 0 || gy >= 7 * scale)
            return false;
        // A letter and its gap take 26 pixels. For x = 50, gx is 32, so letter 1 and pixel 6
        // within it, which is glyph column 6 / 4 = 1.
        const int letter = gx / (5 * scale + gap), inLetter = gx % (5 * scale + gap);
        // Drops the gap after a letter and the area to the right of the last one, where the letter
        // index would reach 5 and leave the table.
        if (letter >= 5 || inLetter >= 5 * scale)
            return false;
        return glyphs[letter][gy / scale][inLetter / scale] == '1';
    };

    // Bitmap rows must be padded to a multiple of 4 bytes. 160 x 3 = 480 needs no padding; another
    // width might, and the pixel loop adds none.
    const int rowSize = width * 3;  // already a multiple of 4
    const int imageSize = rowSize * height;
    QByteArray bmp;
    // Bitmap header fields are little-endian, so the low byte goes first whatever the machine's
    // own byte order; put32 builds on this with the low half first.
    auto put16 = [&](int v) { bmp.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto put32 = [&](int v) { put16(v & 0xffff); put16((v >> 16) & 0xffff); };
    bmp.append("BM");
    // File size, then a reserved field, then the offset of the pixels: 14 bytes of file header and
    // 40 of info header make 54. With 480 x 48 = 23040 bytes of pixels the file has 23094 bytes.
    put32(54 + imageSize);
    put32(0);
    put32(54);
    put32(40);  // BITMAPINFOHEADER
    put32(width);
    // A positive height declares the rows as stored from the bottom up, which is why the pixel
    // loop runs y downwards.
    put32(height);
    // One colour plane, 24 bits per pixel, no compression.
    put16(1);
    put16(24);
    put32(0);
    put32(imageSize);
    // Resolution in pixels per metre, across and down; 2835 is about 72 dots per inch. The two
    // zeros after it say that there is no palette.
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = height - 1; y >= 0; --y) {  // bottom-up rows, blue-green-red
        for (int x = 0; x < width; ++x) {
            if (pixel(x, y))
                bmp.append(char(0xf5)).append(char(0xf5)).append(char(0xf5));
            else
                bmp.append(char(0x1a)).append(char(0x1a)).append(char(0x8b));
        }
    }
    return bmp;
}

// --- reference data -------------------------------------------------------------------------

struct Destino
{
    int id;
    QString sigla;
    QString descricao;
    int ativo;
    int prioridade;
    QString classe;  // traceability class; empty for none
    double minimo, limite, minimoMaturado, limiteMaturado;  // 0 = not set
};

// Ids must run from 1 without gaps in list order, because destino() uses them as positions, and
// must rise with the priority, because melhor() takes the smallest id as the best. The inactive
// entry gets a database row, but no half ever qualifies for it.
const std::vector<Destino> &destinos()
{
    static const std::vector<Destino> list = {
        {1, u"UE"_s, u"União Europeia"_s, 1, 1, u"A"_s, 5.40, 5.80, 5.40, 6.00},
        {2, u"CHN"_s, u"China"_s, 1, 2, u"B"_s, 5.40, 5.90, 0, 6.00},
        {3, u"CHL"_s, u"Chile"_s, 1, 3, u"B"_s, 0, 6.00, 0, 0},
        {4, u"HAL"_s, u"Halal - Oriente Médio"_s, 1, 4, u"C"_s, 5.50, 0, 5.50, 0},
        {5, u"LG"_s, u"Lista Geral de Exportação"_s, 1, 5, u"C"_s, 5.40, 6.20, 5.40, 6.40},
        {6, u"MI"_s, u"Mercado Interno"_s, 1, 6, QString(), 0, 0, 0, 0},
        {7, u"HK"_s, u"Hong Kong"_s, 0, 7, u"C"_s, 5.40, 6.20, 0, 0},
    };
    return list;
}

// This destination has no pH limits in the list, so a pH check cannot remove it. It serves as the
// fallback for halves that lose their other destinations.
constexpr int destinoMercadoInterno = 6;

// Expects an id from 1 to 7 and does no checking; 0 would wrap round to a huge index.
const Destino &destino(int id)
{
    return destinos()[size_t(id - 1)];
}

// Writes an unset limit as NULL, so that queries do not see 0 as a real pH bound.
QVariant limit(double value)
{
    return value > 0 ? QVariant(value) : nullDouble();
}

struct Motivo
{
    int codigo;
    QString descricao;
    QString ponto;
};

// The findings drawn in achadosPorMeia() and written by anomalias() use these codes as bare
// numbers, so a code changed here has to change there too, along with its control point.
const std::vector<Motivo> &motivos()
{
    static const std::vector<Motivo> list = {
        {11, u"Contusão grau 1"_s, u"CAM"_s},
        {12, u"Contusão grau 2"_s, u"CAM"_s},
        {15, u"Abscesso"_s, u"CAM"_s},
        {18, u"Contaminação fecal"_s, u"CAM"_s},
        {21, u"Contaminação biliar"_s, u"CAM"_s},
        {24, u"Hematoma"_s, u"CAM"_s},
        {27, u"Lesão de vacina"_s, u"CAM"_s},
        {31, u"pH acima do limite da habilitação"_s, u"PH"_s},
        {32, u"pH acima de 6,00 (carne DFD)"_s, u"PH"_s},
        {33, u"pH abaixo do mínimo da habilitação"_s, u"PH"_s},
        {41, u"Animal sem identificação SISBOV válida"_s, u"DIF"_s},
        {44, u"Tuberculose - lesão localizada"_s, u"LIN"_s},
        {45, u"Cisticercose calcificada"_s, u"LIN"_s},
    };
    return list;
}

// The position in the list gives the owner's id, starting at 1. A name containing "Ltda" or "S.A."
// gets a company document number, the others a personal one.
const QStringList pecuaristas = {
    u"Antônio Carlos Ribeiro"_s,       u"José Aparecido Martins"_s,
    u"Maria das Graças Lima"_s,        u"João Batista Ferreira"_s,
    u"Francisco de Assis Rocha"_s,     u"Luiz Fernando Camargo"_s,
    u"Sebastião Pereira Neto"_s,       u"Agropecuária Santa Luzia Ltda"_s,
    u"Raimundo Nonato Sousa"_s,        u"Paulo Roberto Guimarães"_s,
    u"Valdir Antônio Zanella"_s,       u"Geraldo Magela Fonseca"_s,
    u"Ana Paula Rezende"_s,            u"Carlos Eduardo Barbosa"_s,
    u"Agropecuária Vale do Araguaia S.A."_s, u"Manoel Messias Cardoso"_s,
    u"Osvaldo Teixeira Borges"_s,      u"Cláudio Henrique Moraes"_s,
    u"Edson Luís Pacheco"_s,           u"Marcos Vinícius Queiroz"_s,
    u"Rosângela Alves Cunha"_s,        u"Benedito Gomes da Silva"_s,
    u"Ademir José Schneider"_s,        u"Agropastoril Três Irmãos Ltda"_s,
    u"Wanderley Ramos Coelho"_s,       u"Itamar Divino Prado"_s,
    u"Joaquim Tavares Filho"_s,        u"Nelson Kenji Watanabe"_s,
};

// Position decides both id and region: with 36 names, the first 24 farms go to the northern towns
// and the last 12 to the central ones. Inserting a name shifts the ids after it and changes the
// random draws.
const QStringList fazendas = {
    u"Fazenda Santa Luzia"_s,      u"Fazenda Boa Esperança"_s,   u"Fazenda São José"_s,
    u"Fazenda Água Limpa"_s,       u"Fazenda Três Barras"_s,     u"Fazenda Bom Jardim"_s,
    u"Fazenda Recanto Verde"_s,    u"Fazenda Santa Fé"_s,        u"Fazenda Pontal do Araguaia"_s,
    u"Fazenda Rio Vermelho"_s,     u"Fazenda Barreiro Grande"_s, u"Fazenda Nossa Senhora Aparecida"_s,
    u"Fazenda Serra Azul"_s,       u"Fazenda Cachoeirinha"_s,    u"Fazenda Vale Verde"_s,
    u"Fazenda São Bento"_s,        u"Fazenda Estrela do Norte"_s, u"Fazenda Lagoa Bonita"_s,
    u"Fazenda Paraíso"_s,          u"Fazenda Buriti"_s,          u"Fazenda Capão Alto"_s,
    u"Fazenda Palmeiras"_s,        u"Fazenda Mata Velha"_s,      u"Fazenda Santo Antônio"_s,
    u"Fazenda Ouro Verde"_s,       u"Fazenda Sucupira"_s,        u"Fazenda Jatobá"_s,
    u"Fazenda Córrego Fundo"_s,    u"Fazenda Alvorada"_s,        u"Fazenda Primavera"_s,
    u"Fazenda Brejão"_s,           u"Fazenda Taboca"_s,          u"Fazenda Vereda Grande"_s,
    u"Fazenda Mutum"_s,            u"Fazenda Cristalina"_s,      u"Fazenda Canaã"_s,
};

struct Municipio
{
    QString nome;
    QString uf;
};

// Company 1 buys in Tocantins and Pará, company 2 in Goiás and Mato Grosso.
const std::vector<Municipio> municipiosNorte = {
    {u"Araguaína"_s, u"TO"_s}, {u"Colinas do Tocantins"_s, u"TO"_s}, {u"Guaraí"_s, u"TO"_s},
    {u"Wanderlândia"_s, u"TO"_s}, {u"Nova Olinda"_s, u"TO"_s}, {u"Redenção"_s, u"PA"_s},
    {u"Xinguara"_s, u"PA"_s}, {u"Conceição do Araguaia"_s, u"PA"_s},
};
const std::vector<Municipio> municipiosCentro = {
    {u"Rio Verde"_s, u"GO"_s}, {u"Jataí"_s, u"GO"_s}, {u"Mineiros"_s, u"GO"_s},
    {u"Quirinópolis"_s, u"GO"_s}, {u"Barra do Garças"_s, u"MT"_s},
};

// --- the day --------------------------------------------------------------------------------

struct Linha
{
    // Lots keep this id, and carcacasDoDia() compares it to find out which lots belong to a line.
    int id;
    int empresa;
    QString descricao;
    QString sif;
    QString local;
    std::vector<int> camaras;  // chamber numbers it fills, in order
    double share;              // part of the day's carcasses
};

// The shares must add up to 1, and the chamber numbers of a line must be consecutive, since a side
// B may be hung in chamber + 1. In single-line mode the first line takes the whole day and 24
// chambers; the other two lines still get their rows, and their empty chamber lists do no harm
// because they receive no head.
std::vector<Linha> linhasDoDia(bool linhaUnica)
{
    if (!linhaUnica) {
        return {
            {1, 1, u"Abate Bovinos - Linha 1"_s, QString(), QString(), {1, 2, 3, 4}, 0.40},
            {2, 1, u"Abate Bovinos - Linha 2"_s, u"4507"_s, u"Araguaína-TO (Unidade II)"_s, {5, 6, 7, 8}, 0.30},
            {3, 2, u"Abate Bovinos"_s, QString(), QString(), {9, 10, 11}, 0.30},
        };
    }
    std::vector<int> todas(24);
    std::iota(todas.begin(), todas.end(), 1);
    return {
        {1, 1, u"Abate Bovinos - Linha 1"_s, QString(), QString(), todas, 1.0},
        {2, 1, u"Abate Bovinos - Linha 2"_s, u"4507"_s, u"Araguaína-TO (Unidade II)"_s, {}, 0.0},
        {3, 2, u"Abate Bovinos"_s, QString(), QString(), {}, 0.0},
    };
}

// Three chambers are special cases: 2 is opened twice in the day, 3 is a maturing chamber with its
// own pH limits and a later pH round, and 8 has no opening and so no readings.
constexpr int camaraComDuasAberturas = 2;
constexpr int camaraComMaturacao = 3;
constexpr int camaraSemAbertura = 8;

// Chamber 3 has id 33 and code 103, and its rail 2 has address 332. Rail numbers must stay below
// 10, or the addresses of neighbouring chambers would collide.
int idCamara(int numero) { return 30 + numero; }
int codigoCamara(int numero) { return 100 + numero; }
// Has to agree with the chamber lists in linhasDoDia(): chambers up to 8 belong to company 1 and
// the later ones to company 2, unless a single line has them all.
int empresaDaCamara(int numero, bool linhaUnica) { return linhaUnica || numero <= 8 ? 1 : 2; }
int almoxarifadoDaEmpresa(int empresa) { return empresa * 10; }
int endereco(int numero, int trilho) { return idCamara(numero) * 10 + trilho; }

// UF codes that begin a SISBOV number.
QString codigoUf(const QString &uf)
{
    // A state outside the table falls back to "17"; the states used in the town lists are all
    // present.
    static const QHash<QString, QString> codes = {
        {u"TO"_s, u"17"_s}, {u"PA"_s, u"15"_s}, {u"GO"_s, u"52"_s}, {u"MT"_s, u"51"_s}};
    return codes.value(uf, u"17"_s);
}

struct Meia  // one half carcass
{
    int camara = 0;
    int trilho = 1;
    double ph = 0;
    int tipificacao = 0;  // 0 = no typing
    bool graxaria = false;
    // May hold the same code twice, from a repeated draw or from merging the two sides;
    // anomalias() removes the duplicates when it writes them.
    std::vector<int> anomaliasCam;
    bool naoRastreavel = false;  // line finding NR
    std::set<int> conforme;      // destination ids it still qualifies for
};

struct Fazenda { int id; int pecuarista; Municipio municipio; };
// The lot's id also serves as the id of its purchase order, one order to a lot. destino is the
// destination the lot was bought for, the yardstick for the results of its carcasses.
struct Lote { int id; int linha; int empresa; int cabecas; int destino; Fazenda fazenda; };

struct Carcaca
{
    int id;
    // Points into DiaDeAbate::lotes, so that vector must not grow or move once the carcasses
    // exist.
    const Lote *lote;
    // Starts again at 1 on each production line, whereas id runs on through the whole day.
    int sequencia;
    QDateTime hora;
    Meia banda[2];
    bool classificada = true;
    // Empty when the carcass has no number; it then gets no DIA row and a NULL reference in its
    // slaughter record.
    QString numeroDia;
    QString brinco;
};

// A chamber opens before its first carcass arrives and closes after its last; the pH round
// starts about a day later (a day and a half when maturing).
struct Abertura { int id; int camara; int linha; QDateTime abertura, fechamento, inicioColeta, fimColeta; int meias = 0; };

// Company 1 treats the two sides of a carcass apart; company 2 treats them together.
bool porBanda(int empresa) { return empresa == 1; }
bool maturada(int camara) { return camara == camaraComMaturacao; }

// Both bounds are inclusive, with a tiny tolerance for floating-point error. In a maturing chamber
// a matured bound replaces the normal one if it is set. For China, a pH of 5.95 fails the normal
// limit of 5.90 but passes the matured 6.00, while the minimum stays 5.40 because no matured
// minimum is set.
bool foraDoLimite(const Destino &d, double ph, bool maturacao)
{
    const double minimo = maturacao && d.minimoMaturado > 0 ? d.minimoMaturado : d.minimo;
    const double limite = maturacao && d.limiteMaturado > 0 ? d.limiteMaturado : d.limite;
    return (minimo > 0 && ph < minimo - 1e-9) || (limite > 0 && ph > limite + 1e-9);
}

// The set is sorted, so its first id is the best destination. An empty set, as for a half sent to
// rendering, gives the domestic market.
int melhor(const std::set<int> &conforme)  // ids follow priority
{
    return conforme.empty() ? destinoMercadoInterno : *conforme.begin();
}

// Stores a destination only where it differs from the lot's: for a lot bound for 1, a best of 5 is
// written as 5 and a best of 1 as NULL.
QVariant idOuNulo(int id, int lote) { return id == lote ? nullInt() : QVariant(id); }

// The sample slaughter day, written table by table. Every table draws from one random sequence,
// always in the same sequence of tables, so one seed always gives the same plant.
class DiaDeAbate
{
public:
    // Members are initialised in the order of their declaration, not of this list; dataAbate is
    // made from inicioDia and must stay declared after it. The options and the connection are held
    // by reference and must outlive the object.
    DiaDeAbate(QSqlDatabase &db, const GeneratorOptions &opcoes)
        : options(opcoes)
        , sorteio(opcoes.semente)
        , w(db)
        , linhas(linhasDoDia(opcoes.linhaUnica))
        , numeroDeCamaras(opcoes.linhaUnica ? 24 : 12)
        , inicioDia(sampleSlaughterDate(), QTime(0, 0))
        , dataAbate(text(inicioDia))
    {
    }

    // Later steps read what earlier ones left: lots need the farms, carcasses the lots, records
    // and openings the finished halves, and readings the openings. The vectors are appended to, so
    // this is meant to run once per object. Moving a step that draws numbers changes the data of
    // the ones after it, even where no data dependency is broken.
    GeneratorResult gera()
    {
        empresasEUsuarios();
        linhasECamaras();
        cadastrosDoAbate();
        pecuaristasEFazendas();
        lotesDoDia();
        carcacasDoDia();
        achadosPorMeia();
        habilitacoes();
        registrosDeAbate();
        aberturasDeCamara();
        leiturasDePh();
        anomalias();
        w.done();
        return w.result();
    }

private:
    void empresasEUsuarios(); // companies, their users and parameters
    void linhasECamaras(); // production lines, stores, chambers and their rails
    void cadastrosDoAbate(); // destinations, control points, disqualification reasons, typings
    void pecuaristasEFazendas(); // owners and their farms
    void lotesDoDia(); // the day's lots and their purchase orders
    void carcacasDoDia(); // the carcasses, in slaughter order, hung in the chambers
    void achadosPorMeia(); // typing, pH and chamber findings of each half
    void habilitacoes(); // the destinations each half still qualifies for
    void registrosDeAbate(); // day numbers, slaughter records and their qualifications
    void aberturasDeCamara(); // chamber openings and the halves each one holds
    void leiturasDePh(); // the pH reading of each half in its opening
    void anomalias(); // the findings: line points, chambers, pH

    const GeneratorOptions &options;
    Sorteio sorteio;
    Writer w;
    const std::vector<Linha> linhas;
    const int numeroDeCamaras;
    const QDateTime inicioDia;
    const QString dataAbate;
    // Farms by region: company 1's lots are drawn from norte, company 2's from centro.
    std::vector<Fazenda> norte, centro;
    std::vector<Lote> lotes;
    // Runs parallel to linhas: the entry at index i is the head count of linhas[i].
    std::vector<int> cabecasPorLinha;
    std::vector<Carcaca> carcacas;
    std::vector<Abertura> aberturas;
    // Halves hanging in the chamber without an opening have no entry, and leiturasDePh() skips
    // them for that reason.
    std::map<std::pair<int, int>, int> aberturaDe; // (carcass id, side) -> opening id
};

void DiaDeAbate::empresasEUsuarios()
{
    // Companies, users, parameters.
    w.table(u"KOLVA_FIS.EMPRESA"_s, {u"CODIGO_EMPRESA"_s, u"RAZAO_SOCIAL"_s, u"NOME_FANTASIA"_s,
                                      u"CNPJ"_s, u"CIDADE"_s, u"UF"_s, u"SIF"_s, u"LOGOTIPO"_s});
    w.row({1, u"Frigorífico Kolva Araguaína S.A."_s, u"Kolva Araguaína"_s, u"12.345.678/0001-95"_s,
           u"Araguaína"_s, u"TO"_s, u"4507"_s, logoBitmap()});
    // Company 2 has no logo; the NULL carries the byte-array type of the column's other values.
    w.row({2, u"Kolva Alimentos do Centro-Oeste Ltda."_s, u"Kolva Rio Verde"_s,
           u"23.456.789/0001-06"_s, u"Rio Verde"_s, u"GO"_s, u"3861"_s,
           QVariant(QMetaType(QMetaType::QByteArray))});

    // These rows say which companies a user may work with. The two users with a single company are
    // the inspectors whose names anomalias() writes on that company's findings.
    w.table(u"KOLVA_FIS.USUARIO_EMPRESA"_s, {u"USUARIO"_s, u"CODIGO_EMPRESA"_s});
    for (const auto &[usuario, empresa] :
         std::vector<std::pair<QString, int>>{{u"KOLVA"_s, 1}, {u"KOLVA"_s, 2},
                                              {u"KOLVA_APP"_s, 1}, {u"KOLVA_APP"_s, 2},
                                              {u"MARIA.SOUZA"_s, 1}, {u"JOAO.PEREIRA"_s, 2}})
        w.row({usuario, empresa});

    // The last column agrees with porBanda(): 1 for company 1, whose sides are treated apart, and
    // 0 for company 2. Changing one without the other would make the findings contradict the
    // parameter.
    w.table(u"KOLVA_PEC.PARAMETROS"_s,
            {u"CODIGO_EMPRESA"_s, u"DATA_EMISSAO_RELATORIO"_s, u"UTILIZA_DESCLASSIFICACAO_BANDA"_s});
    w.row({1, 1, 1});
    w.row({2, 0, 0});
}

void DiaDeAbate::linhasECamaras()
{
    // Lines, stores, chambers, addresses.
    w.table(u"KOLVA_PCP.LINHA_PRODUCAO"_s, {u"ID_LINHA_PRODUCAO"_s, u"CODIGO_EMPRESA"_s,
                                             u"DESCRICAO"_s, u"ATIVA"_s, u"TIPO_PROCESSO"_s,
                                             u"SIF"_s, u"LOCAL_PRODUCAO"_s});
    // A line without its own inspection number or place gets NULL there instead of an empty text.
    for (const Linha &l : linhas)
        w.row({l.id, l.empresa, l.descricao, 1, u"M"_s, l.sif.isEmpty() ? nullText() : l.sif,
               l.local.isEmpty() ? nullText() : l.local});

    w.table(u"KOLVA_MAT.ALMOXARIFADO"_s, {u"CODIGO_ALMOXARIFADO"_s, u"CODIGO_EMPRESA"_s, u"DESCRICAO"_s});
    w.row({almoxarifadoDaEmpresa(1), 1, u"Câmaras de Resfriamento - Araguaína"_s});
    w.row({almoxarifadoDaEmpresa(2), 2, u"Câmaras de Resfriamento - Rio Verde"_s});

    w.table(u"KOLVA_MAT.CAMARA"_s, {u"ID_CAMARA"_s, u"CODIGO_CAMARA"_s, u"NUMERO_CAMARA"_s,
                                     u"DESCRICAO"_s, u"ATIVO"_s, u"TIPO_CAMARA"_s, u"CAPACIDADE"_s});
    // In the normal mode 12 chambers are written though the lines use 1 to 11, so chamber 12
    // exists without carcasses.
    for (int n = 1; n <= numeroDeCamaras; ++n)
        w.row({idCamara(n), codigoCamara(n), n, u"Resfriamento %1"_s.arg(n, 2, 10, QChar(u'0')), 1, u"C"_s,
               n == camaraComMaturacao ? 180 : 240});

    w.table(u"KOLVA_MAT.ENDERECO_ALMOXARIFADO"_s, {u"ID_ENDERECO_ALMOXARIFADO"_s,
                                                    u"CODIGO_ALMOXARIFADO"_s, u"ID_CAMARA"_s,
                                                    u"DESCRICAO"_s});
    for (int n = 1; n <= numeroDeCamaras; ++n) {
        // Four rails per chamber, matching the range carcacasDoDia() draws from; a rail drawn
        // beyond it would point to an address that has no row.
        for (int t = 1; t <= 4; ++t)
            w.row({endereco(n, t), almoxarifadoDaEmpresa(empresaDaCamara(n, options.linhaUnica)),
                   idCamara(n),
                   u"Câmara %1 - Trilho %2"_s.arg(n, 2, 10, QChar(u'0')).arg(t)});
    }
}

void DiaDeAbate::cadastrosDoAbate()
{
    // Destinations, control points, reasons, typings.
    w.table(u"KOLVA_PEC.DESTINO_ABATE"_s,
            {u"ID_DESTINO_ABATE"_s, u"SIGLA"_s, u"DESCRICAO"_s, u"TIPO_DESTINO"_s, u"ATIVO"_s,
             u"PRIORIDADE"_s, u"CLASSIFICACAO_RASTREABILIDADE"_s, u"MINIMO_PH"_s, u"LIMITE_PH"_s,
             u"MINIMO_PH_MATURADO"_s, u"LIMITE_PH_MATURADO"_s});
    // The inactive destination is written as well, and limits of 0 become NULL through limit().
    for (const Destino &d : destinos())
        w.row({d.id, d.sigla, d.descricao, u"P"_s, d.ativo, d.prioridade,
               d.classe.isEmpty() ? nullText() : d.classe, limit(d.minimo), limit(d.limite),
               limit(d.minimoMaturado), limit(d.limiteMaturado)});

    // Points ordered below 7 are on the slaughter floor; a finding there with result NR or NE
    // disqualifies the half carcass at slaughter.
    w.table(u"KOLVA_PEC.PONTO_CONTROLE"_s, {u"PONTO_CONTROLE"_s, u"DESCRICAO"_s, u"ORDEM"_s});
    w.row({u"REC"_s, u"Recepção e currais"_s, 1});
    w.row({u"LIN"_s, u"Linhas de inspeção"_s, 3});
    w.row({u"DIF"_s, u"Departamento de Inspeção Final"_s, 5});
    w.row({u"TOA"_s, u"Toalete"_s, 6});
    w.row({u"CAM"_s, u"Câmara de resfriamento"_s, 7});
    w.row({u"PH"_s, u"Medição de pH"_s, 8});
    w.row({u"EXP"_s, u"Expedição"_s, 9});

    w.table(u"KOLVA_PEC.MOTIVO_DESCLASSIFICACAO"_s, {u"CODIGO"_s, u"DESCRICAO"_s, u"PONTO_CONTROLE"_s});
    for (const Motivo &m : motivos())
        w.row({m.codigo, m.descricao, m.ponto});

    w.table(u"KOLVA_PEC.TIPIFICACAO_GADO"_s, {u"ID_TIPIFICACAO_GADO"_s, u"SIGLA"_s, u"DESCRICAO"_s,
                                               u"GRAXARIA"_s, u"MOTIVO_DESCLASSIFICACAO"_s});
    // Typings 1 to 4 are ordinary ones drawn per carcass. Ids 5 and 6 are the rendering types that
    // achadosPorMeia() gives to single halves, and these two have the rendering flag set and carry
    // a reason text.
    w.row({1, u"M"_s, u"Macho inteiro"_s, 0, nullText()});
    w.row({2, u"C"_s, u"Macho castrado"_s, 0, nullText()});
    w.row({3, u"F"_s, u"Fêmea"_s, 0, nullText()});
    w.row({4, u"N"_s, u"Novilho precoce"_s, 0, nullText()});
    w.row({5, u"GC"_s, u"Graxaria - condenação"_s, 1, u"GRAX - CONDENAÇÃO TOTAL"_s});
    w.row({6, u"GX"_s, u"Graxaria - contaminação"_s, 1, u"GRAX - CONTAMINAÇÃO"_s});
}

// Writes the owners, then the farms, and sorts the farms into the two regional pools that
// lotesDoDia() draws from.
void DiaDeAbate::pecuaristasEFazendas()
{
    // Owners and their farms: the first two thirds of the farms lie in the north.
    w.table(u"KOLVA_PEC.PECUARISTA"_s, {u"ID_PECUARISTA"_s, u"NOME"_s, u"CPF_CNPJ"_s});
    for (int i = 0; i < pecuaristas.size(); ++i) {
        const bool empresaRural = pecuaristas.at(i).contains(u"Ltda"_s) || pecuaristas.at(i).contains(u"S.A."_s);
        // Both forms take four draws, so turning a person into a company in the name list does not
        // shift the random numbers that follow.
        const QString documento = empresaRural
            ? u"%1.%2.%3/0001-%4"_s.arg(sorteio.between(10, 99)).arg(sorteio.between(100, 999))
                  .arg(sorteio.between(100, 999)).arg(sorteio.between(10, 99))
            : u"%1.%2.%3-%4"_s.arg(sorteio.between(100, 999)).arg(sorteio.between(100, 999))
                  .arg(sorteio.between(100, 999)).arg(sorteio.between(10, 99));
        w.row({i + 1, pecuaristas.at(i), documento});
    }
    w.table(u"KOLVA_PEC.PROPRIEDADE_RURAL"_s, {u"ID_PROPRIEDADE_RURAL"_s, u"ID_PECUARISTA"_s,
                                                u"NOME"_s, u"MUNICIPIO"_s, u"UF"_s});
    for (int i = 0; i < fazendas.size(); ++i) {
        // 36 * 2 / 3 = 24, so indexes 0 to 23 are northern farms and 24 to 35 central ones.
        const bool doNorte = i < fazendas.size() * 2 / 3;
        const Municipio &m = sorteio.pick(doNorte ? municipiosNorte : municipiosCentro);
        // Most owners have one farm; the last farms go to owners that already have one.
        const int pecuarista = i < pecuaristas.size() ? i + 1 : sorteio.between(1, int(pecuaristas.size()));
        w.row({i + 1, pecuarista, fazendas.at(i), m.nome, m.uf});
        (doNorte ? norte : centro).push_back({i + 1, pecuarista, m});
    }
}

// Splits the day's head among the lines, cuts the share of each line into lots, then writes orders
// and lots. The lots end up grouped by line in the order of linhas, which carcacasDoDia() relies
// on.
void DiaDeAbate::lotesDoDia()
{
    // Lots: 20-60 head each, numbered per company; each comes with its purchase order.
    {
        int restante = std::max(0, options.carcasses);
        for (size_t i = 0; i < linhas.size(); ++i) {
            // The last line takes what is left, so rounding loses no carcass. With 5 head the
            // shares 0.40 and 0.30 round to 2 and 2, and the last line gets 1.
            const int n = i + 1 == linhas.size() ? restante
                                                 : int(std::lround(options.carcasses * linhas[i].share));
            // Stops lines whose shares round up from taking more than remains.
            cabecasPorLinha.push_back(std::min(n, restante));
            restante -= cabecasPorLinha.back();
        }
    }
    // Repetition sets the odds: of 20 entries, destination 1 has seven (35 %), 2 has five (25 %),
    // and 3 to 6 have two each (10 %). The inactive 7 is left out.
    const std::vector<int> destinoDoLote = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    std::map<int, int> sequenciaLote;  // per company
    for (size_t i = 0; i < linhas.size(); ++i) {
        int restante = cabecasPorLinha[i];
        while (restante > 0) {
            // Up to 60 head remaining make the final lot. Above that, at least 20 are held back
            // for the next one: with 61 remaining the draw is from 20 to 41, which leaves between
            // 20 and 41. A line with fewer than 20 head in total gets one smaller lot.
            const int cabecas = restante <= 60 ? restante
                                               : sorteio.between(20, std::min(60, restante - 20));
            const Linha &l = linhas[i];
            // Braced lists are evaluated from left to right, so the destination is drawn before
            // the farm; in an ordinary function call that order would not be guaranteed.
            lotes.push_back({int(lotes.size()) + 1, l.id, l.empresa, cabecas,
                             sorteio.pick(destinoDoLote),
                             sorteio.pick(l.empresa == 1 ? norte : centro)});
            restante -= cabecas;
        }
    }
    w.table(u"KOLVA_PEC.ORDEM_COMPRA_GADO"_s, {u"ID_ORDEM_COMPRA_GADO"_s, u"CODIGO_EMPRESA"_s,
                                                u"ID_LINHA_PRODUCAO"_s, u"ID_PECUARISTA"_s,
                                                u"NUMERO"_s, u"DATA_COMPRA"_s,
                                                u"QUANTIDADE_CABECAS"_s});
    // The order reuses the lot's id and dates the purchase 3 to 12 days before the slaughter.
    for (const Lote &l : lotes)
        w.row({l.id, l.empresa, l.linha, l.fazenda.pecuarista, 26000 + l.id,
               text(inicioDia.addDays(-sorteio.between(3, 12))), l.cabecas});
    w.table(u"KOLVA_PEC.LOTE_ABATE"_s, {u"ID_LOTE_ABATE"_s, u"ID_ORDEM_COMPRA_GADO"_s,
                                         u"ID_PROPRIEDADE_RURAL"_s, u"SEQUENCIA"_s, u"DATA"_s,
                                         u"ID_DESTINO_ABATE"_s, u"QUANTIDADE_CABECAS"_s});
    for (const Lote &l : lotes)
        w.row({l.id, l.id, l.fazenda.id, ++sequenciaLote[l.empresa], dataAbate, l.destino, l.cabecas});
}

// Walks lines and lots side by side, giving each carcass its lot, time, chamber and rails. Times
// and chambers are spread evenly: with 400 head on a line of four chambers, carcasses come 90
// seconds apart from 06:00, the last at 15:58:30, and numbers 1 to 100 go to the first chamber,
// 101 to 200 to the second.
void DiaDeAbate::carcacasDoDia()
{
    // Carcasses, line by line in slaughter order.
    carcacas.reserve(size_t(options.carcasses));
    {
        size_t lote = 0;
        for (size_t i = 0; i < linhas.size(); ++i) {
            const Linha &l = linhas[i];
            const int n = cabecasPorLinha[i];
            int noLote = 0;
            for (int s = 1; s <= n; ++s) {
                // Moves on when the current lot is used up or belongs to another line. The loop
                // has no end check: it depends on the lots of a line adding up exactly to its head
                // count, as lotesDoDia() makes them. With lots of 40 and 25, carcass 41 takes the
                // second.
                while (lotes[lote].linha != l.id || noLote >= lotes[lote].cabecas) {
                    ++lote;
                    noLote = 0;
                }
                ++noLote;
                Carcaca c;
                c.id = int(carcacas.size()) + 1;
                c.lote = &lotes[lote];
                c.sequencia = s;
                // The line runs from 06:00 for ten hours.
                c.hora = inicioDia.addSecs(6 * 3600 + qint64(s - 1) * 36000 / std::max(n, 1));
                // Chambers are filled one after another in slaughter order.
                const int camara = l.camaras[size_t((s - 1) * int(l.camaras.size()) / std::max(n, 1))];
                // Both sides start in the same chamber, but each draws a rail of its own.
                for (Meia &m : c.banda) {
                    m.camara = camara;
                    m.trilho = sorteio.between(1, 4);
                }
                // Now and then side B hangs in the next chamber of the line.
                if (sorteio.chance(1.5) && camara != l.camaras.back())
                    c.banda[1].camara = camara + 1;
                carcacas.push_back(c);
            }
            // The last carcasses of the day are not classified yet.
            if (n > 10)
                carcacas.back().classificada = carcacas[carcacas.size() - 2].classificada = false;
        }
    }
}

// Draws the condition of the halves and touches no table. The draws depend on one another, so a
// changed percentage alters the data after it too. The later steps rely on sides of company 2
// carrying the same findings when this method ends.
void DiaDeAbate::achadosPorMeia()
{
    // Typing, pH and findings per half carcass.
    bool graxariaForcada = false;
    // pcarcass order here fixes the order of the draws, and the forced case below depends on it as
    // well, since it looks at what earlier carcasses received.
    for (Carcaca &c : carcacas) {
        const int tipo = sorteio.pick(std::vector<int>{1, 1, 1, 2, 2, 2, 2, 3, 3, 4});
        // The carcass's pH depends on the animal: most normal, a few dark cutters (DFD).
        const double roll = sorteio.uniform();
        // 5 % of the carcasses get a pH from 6.0 to 6.5, 2 % get 5.30 to 5.39, and the rest a
        // normal value held within 5.40 to 5.98.
        const double base = roll < 0.05 ? 6.0 + sorteio.uniform() * 0.5
                            : roll < 0.07 ? 5.30 + sorteio.uniform() * 0.09
                                          : std::clamp(sorteio.normal(5.62, 0.11), 5.40, 5.98);
        for (int b = 0; b < 2; ++b) {
            Meia &m = c.banda[b];
            m.tipificacao = tipo;
            // A half may differ from the carcass's value by up to 0.03 and is rounded to two
            // decimals: a base of 5.62 gives readings from 5.59 to 5.65.
            m.ph = std::round((base + (sorteio.uniform() - 0.5) * 0.06) * 100.0) / 100.0;
            // Besides the 0.8 % chance, side B of a line's 17th carcass is sent to rendering if no
            // half has been drawn for it by then, so that small plants tend to show the case too.
            // The chance is tested first and so uses its draw either way.
            if (sorteio.chance(0.8) || (!graxariaForcada && c.sequencia == 17 && b == 1)) {
                m.tipificacao = sorteio.chance(50) ? 5 : 6;
                m.graxaria = true;
                graxariaForcada = true;
            }
            // 7 % of the halves get a chamber finding, and one in five of those a second, which
            // may repeat the first code.
            if (sorteio.chance(7)) {
                m.anomaliasCam.push_back(sorteio.pick(std::vector<int>{11, 11, 11, 12, 12, 15, 18, 21, 24, 24, 27}));
                if (sorteio.chance(20))
                    m.anomaliasCam.push_back(sorteio.pick(std::vector<int>{11, 12, 24, 27}));
            }
        }
        if (sorteio.chance(1.5))
            c.banda[sorteio.between(0, 1)].naoRastreavel = true;
        // Sides treated together share their findings.
        if (!porBanda(c.lote->empresa)) {
            // Appends the other side's findings to each side. Side B receives its own codes back
            // from the already merged side A; the duplicates do not matter because the codes are
            // later read through a set or by presence.
            for (int b = 0; b < 2; ++b) {
                Meia &m = c.banda[b], &o = c.banda[1 - b];
                m.anomaliasCam.insert(m.anomaliasCam.end(), o.anomaliasCam.begin(), o.anomaliasCam.end());
                m.naoRastreavel = m.naoRastreavel || o.naoRastreavel;
            }
        }
        // Clearing the rendering flag as well keeps this carcass in the destination logic; its
        // typing of 0 is written as NULL.
        if (c.sequencia == 5 && c.lote->linha == 1) {  // one carcass still without typing
            c.banda[0].tipificacao = c.banda[1].tipificacao = 0;
            c.banda[0].graxaria = c.banda[1].graxaria = false;
        }
        const bool temDia = sorteio.chance(88);
        c.brinco = u"%1"_s.arg(sorteio.between(0, 9999999), 7, 10, QChar(u'0'));
        if (temDia) {
            // The number has 15 digits: three fixed, two for the state of the farm and ten random.
            // A farm in Pará gives "10515" and ten more digits.
            QString digits = u"105"_s + codigoUf(c.lote->fazenda.municipio.uf);
            for (int k = 0; k < 10; ++k)
                digits += QChar(u'0' + sorteio.between(0, 9));
            c.numeroDia = digits;
        }
    }
}

void DiaDeAbate::habilitacoes()
{
    // The destinations each half still qualifies for.
    for (Carcaca &c : carcacas) {
        const int prioridadeLote = destino(c.lote->destino).prioridade;
        for (Meia &m : c.banda) {
            // A half sent to rendering keeps an empty set, which later means no qualification rows
            // and a NULL chamber destination.
            if (m.graxaria)
                continue;
            // Starts from the active destinations no better than the lot's own: a lot bound for 4
            // begins with 4, 5 and 6. A half can therefore not rise above what the lot was bought
            // for.
            for (const Destino &d : destinos()) {
                if (d.ativo && d.prioridade >= prioridadeLote)
                    m.conforme.insert(d.id);
            }
            // Abscess and faecal or biliary contamination count as severe. They leave the domestic
            // market alone, as missing traceability does, and skip the pH check.
            const bool grave = std::any_of(m.anomaliasCam.begin(), m.anomaliasCam.end(),
                                           [](int a) { return a == 15 || a == 18 || a == 21; });
            if (m.naoRastreavel || grave) {
                m.conforme = {destinoMercadoInterno};
                continue;
            }
            if (!m.anomaliasCam.empty()) {  // trimmed bruises: the strictest markets refuse
                m.conforme.erase(1);
                m.conforme.erase(2);
            }
            // erase() returns the next element, so the iterator advances in the loop body; a ++ in
            // the loop header would skip entries.
            for (auto it = m.conforme.begin(); it != m.conforme.end();) {
                // Chamber 8 has had no pH round yet: its halves keep their destinations.
                if (m.camara != camaraSemAbertura && foraDoLimite(destino(*it), m.ph, maturada(m.camara)))
                    it = m.conforme.erase(it);
                else
                    ++it;
            }
            // Guarantees the fallback whatever limits the list may give it, so a half not sent to
            // rendering has at least one destination at this point.
            m.conforme.insert(destinoMercadoInterno);
        }
        if (!porBanda(c.lote->empresa)) {  // the carcass goes whole: both sides must qualify
            // If one side went to rendering its set is empty, so the intersection is empty and the
            // other side loses its destinations too; melhor() then answers with the domestic
            // market.
            std::set<int> ambos;
            std::set_intersection(c.banda[0].conforme.begin(), c.banda[0].conforme.end(),
                                  c.banda[1].conforme.begin(), c.banda[1].conforme.end(),
                                  std::inserter(ambos, ambos.begin()));
            for (Meia &m : c.banda) {
                if (!m.graxaria)
                    m.conforme = ambos;
            }
        }
    }
}

// Writes the numbers, one slaughter record per carcass and the qualification rows, from the sets
// habilitacoes() left. A DIA row has the id of its carcass, so the record can refer to it without
// a lookup.
void DiaDeAbate::registrosDeAbate()
{
    w.table(u"KOLVA_PEC.DIA"_s, {u"ID_DIA"_s, u"NUMERO_DIA"_s});
    for (const Carcaca &c : carcacas) {
        if (!c.numeroDia.isEmpty())
            w.row({c.id, c.numeroDia});
    }

    w.table(u"KOLVA_PEC.REGISTRO_ABATE"_s,
            {u"ID_REGISTRO_ABATE"_s, u"CODIGO_EMPRESA"_s, u"ID_LOTE_ABATE"_s, u"DATA_ABATE"_s,
             u"SEQUENCIA_ABATE"_s, u"ID_DIA"_s, u"NUMERO_BRINCO"_s, u"ID_ENDERECO_ALMOXARIFADO"_s,
             u"ID_ENDERECO_ALMOXARIFADO_B"_s, u"ID_TIPIFICACAO"_s, u"ID_TIPIFICACAO_B"_s,
             u"PROCEDENCIA_CAMARA"_s, u"PROCEDENCIA_CAMARA_B"_s, u"PROCEDENCIA_CLASSFINAL"_s,
             u"PROCEDENCIA_CLASSFINAL_B"_s, u"PROCEDENCIA_PH"_s, u"PROCEDENCIA_FINAL"_s,
             u"RESULTADO_CLASSIFICACAO"_s, u"PESO_BANDA_A"_s, u"PESO_BANDA_B"_s});
    for (const Carcaca &c : carcacas) {
        const Meia &a = c.banda[0], &b = c.banda[1];
        const int lote = c.lote->destino;
        // What the whole carcass qualifies for. For company 1 the two sides may differ, so the
        // common part is computed again here.
        std::set<int> ambos;
        std::set_intersection(a.conforme.begin(), a.conforme.end(), b.conforme.begin(),
                              b.conforme.end(), std::inserter(ambos, ambos.begin()));
        // Missing traceability on either side outranks the rest. Otherwise the carcass is EX if
        // both sides kept the lot's destination and NE if one lost it, which includes a side sent
        // to rendering.
        QString r;
        if (a.naoRastreavel || b.naoRastreavel)
            r = u"NR"_s;
        else if (a.conforme.count(lote) && b.conforme.count(lote))
            r = u"EX"_s;
        else
            r = u"NE"_s;
        // Side A weighs from 115 to 160, and side B is drawn within 3 of it.
        const double peso = 115.0 + sorteio.uniform() * 45.0;
        auto classFinal = [&](const Meia &m) {
            return m.naoRastreavel ? QVariant(destinoMercadoInterno) : nullInt();
        };
        auto camara = [&](const Meia &m) {
            return m.graxaria ? nullInt() : idOuNulo(melhor(m.conforme), lote);
        };
        // In a lot bound for 1, suppose side A is best for 2 and side B for 3, with 3 the best
        // they share. The chamber columns then get 2 and 3, the pH and final columns 3, and the
        // result is NE. Had both kept 1, the chamber and pH columns would be NULL, but the final
        // column would still hold 1.
        w.row({c.id, c.lote->empresa, c.lote->id, dataAbate, c.sequencia,
               c.numeroDia.isEmpty() ? nullInt() : QVariant(c.id), c.brinco,
               endereco(a.camara, a.trilho), endereco(b.camara, b.trilho),
               a.tipificacao ? QVariant(a.tipificacao) : nullInt(),
               b.tipificacao ? QVariant(b.tipificacao) : nullInt(), camara(a), camara(b),
               classFinal(a), classFinal(b), idOuNulo(melhor(ambos), lote), melhor(ambos),
               c.classificada ? QVariant(r) : nullText(), std::round(peso * 10) / 10.0,
               std::round((peso + (sorteio.uniform() - 0.5) * 6.0) * 10) / 10.0});
    }

    w.table(u"KOLVA_PEC.REGISTRO_ABATE_CONFORMIDADE"_s,
            {u"ID_REGISTRO_ABATE"_s, u"BANDA"_s, u"ID_DESTINO_ABATE"_s});
    // One row for each half and destination; a half with an empty set gets none.
    for (const Carcaca &c : carcacas) {
        for (int b = 0; b < 2; ++b) {
            for (int d : c.banda[b].conforme)
                w.row({c.id, b == 0 ? u"A"_s : u"B"_s, d});
        }
    }
}

// Gathers the carcasses by chamber and side, finds the first and last arrival in each chamber, and
// builds the openings from those times. It also fills aberturaDe, which leiturasDePh() needs.
void DiaDeAbate::aberturasDeCamara()
{
    // Chamber openings: a chamber opens before its first carcass arrives and closes after
    // its last; the pH round starts about a day later (a day and a half when maturing).
    std::map<std::pair<int, int>, std::vector<const Carcaca *>> porCamara;  // (chamber, side)
    std::map<int, std::pair<QDateTime, QDateTime>> horasCamara;
    for (const Carcaca &c : carcacas) {
        for (int b = 0; b < 2; ++b) {
            porCamara[{c.banda[b].camara, b}].push_back(&c);
            // A chamber seen for the first time has invalid times here, hence the isValid() tests
            // before comparing.
            auto &h = horasCamara[c.banda[b].camara];
            if (!h.first.isValid() || c.hora < h.first)
                h.first = c.hora;
            if (!h.second.isValid() || c.hora > h.second)
                h.second = c.hora;
        }
    }
    for (const Linha &l : linhas) {
        for (int n : l.camaras) {
            // Chambers that received nothing are skipped here, before the [] lookup below could
            // create an entry with invalid times for them.
            if (n == camaraSemAbertura || !horasCamara.count(n))
                continue;
            const auto [primeira, ultima] = horasCamara[n];
            const int partes = n == camaraComDuasAberturas ? 2 : 1;
            const qint64 duracao = primeira.secsTo(ultima);
            for (int p = 0; p < partes; ++p) {
                Abertura a;
                // The id is the position plus 1, and leiturasDePh() uses it to index the vector.
                a.id = int(aberturas.size()) + 1;
                a.camara = n;
                a.linha = l.id;
                const QDateTime de = primeira.addSecs(duracao * p / partes);
                // The first part ends one second before the second begins, and both ends are
                // inclusive, so a half falls into exactly one opening. If the arrivals span 9000
                // seconds, the parts cover 0 to 4499 and 4500 to 9000.
                const QDateTime ate = p + 1 == partes ? ultima : primeira.addSecs(duracao * (p + 1) / partes - 1);
                a.abertura = de.addSecs(-sorteio.between(5, 15) * 60);
                a.fechamento = ate.addSecs(sorteio.between(20, 45) * 60);
                a.inicioColeta = a.fechamento.addSecs((n == camaraComMaturacao ? 36 : 24) * 3600
                                                      + sorteio.between(0, 90) * 60);
                // Stored before the halves are counted, because the count and the end of the round
                // are set on the stored copy; changes to the local one after this would be lost.
                aberturas.push_back(a);
                for (int b = 0; b < 2; ++b) {
                    for (const Carcaca *c : porCamara[{n, b}]) {
                        if (c->hora >= de && c->hora <= ate) {
                            aberturaDe[{c->id, b}] = a.id;
                            ++aberturas.back().meias;
                        }
                    }
                }
                // About twenty seconds per reading.
                aberturas.back().fimColeta =
                    aberturas.back().inicioColeta.addSecs(qint64(aberturas.back().meias) * 20 + 600);
            }
        }
    }
    w.table(u"KOLVA_PEC.HISTORICO_ABERTURA_CAMARA"_s,
            {u"ID_HISTORICO_ABERTURA_CAMARA"_s, u"ID_CAMARA"_s, u"ID_LINHA_PRODUCAO"_s,
             u"DATA_ABATE"_s, u"DATA_ABERTURA_CAMARA"_s, u"DATA_FECHAMENTO_CAMARA"_s,
             u"DATA_INICIO_COLETA"_s, u"DATA_FIM_COLETA"_s, u"MATURACAO"_s});
    // Written after the loop, once the counts and the end times of the rounds are known.
    for (const Abertura &a : aberturas)
        w.row({a.id, idCamara(a.camara), a.linha, dataAbate, text(a.abertura), text(a.fechamento),
               text(a.inicioColeta), text(a.fimColeta), a.camara == camaraComMaturacao ? 1 : 0});
}

// One reading per half that belongs to an opening, 20 seconds apart from the start of that
// opening's round. With 200 halves the last comes 3980 seconds after the start, inside a round of
// 200 * 20 + 600 = 4600 seconds.
void DiaDeAbate::leiturasDePh()
{
    w.table(u"KOLVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM"_s,
            {u"ID_HISTORICO_ABERTURA_CAMARA_ITEM"_s, u"ID_HISTORICO_ABERTURA_CAMARA"_s,
             u"ID_REGISTRO_ABATE"_s, u"BANDA"_s, u"VALOR_PH"_s, u"RESULTADO_CLASSIFICACAO"_s,
             u"ID_DESTINO_ABATE"_s, u"DATA_COLETA"_s});
    int item = 0;
    std::map<int, int> leituras;  // opening -> readings so far
    for (const Carcaca &c : carcacas) {
        // The destination of the carcass as a whole, written alike on the rows of both sides,
        // while the result below is judged for the single half.
        const int habilitacao = melhor([&] {
            std::set<int> ambos;
            std::set_intersection(c.banda[0].conforme.begin(), c.banda[0].conforme.end(),
                                  c.banda[1].conforme.begin(), c.banda[1].conforme.end(),
                                  std::inserter(ambos, ambos.begin()));
            return ambos;
        }());
        for (int b = 0; b < 2; ++b) {
            const auto found = aberturaDe.find({c.id, b});
            if (found == aberturaDe.end())
                continue;
            const Meia &m = c.banda[b];
            const Abertura &a = aberturas[size_t(found->second - 1)];
            const QString r = m.naoRastreavel ? u"NR"_s
                : m.conforme.count(c.lote->destino)  ? u"EX"_s
                                                     : u"NE"_s;
            // The side is stored as 1 or 2 in this table, not as the letters used in the others.
            // The counter is raised after use, so the first reading falls exactly at the start of
            // the round.
            w.row({++item, a.id, c.id, b + 1, m.ph, r, habilitacao,
                   text(a.inicioColeta.addSecs(qint64(leituras[a.id]++) * 20))});
        }
    }
}

// Writes the findings that explain the results. Company 1 gets rows per side, marked A or B;
// company 2 gets one pass marked AB, read from side A, which already holds the findings of both
// sides.
void DiaDeAbate::anomalias()
{
    // Findings: line points (not traceable), chamber, pH (against the lot's destination).
    w.table(u"KOLVA_PEC.HISTORICO_ANOMALIA"_s,
            {u"ID_HISTORICO_ANOMALIA"_s, u"ID_REGISTRO_ABATE"_s, u"PONTO_CONTROLE"_s,
             u"CODIGO_MOTIVO_DESCLASSIFICACAO"_s, u"BANDA"_s, u"RESULTADO_CLASSIFICACAO"_s,
             u"DATA_HORA"_s, u"USUARIO"_s});
    int anomalia = 0;
    for (const Carcaca &c : carcacas) {
        const bool separadas = porBanda(c.lote->empresa);
        const QString inspetor = c.lote->empresa == 1 ? u"MARIA.SOUZA"_s : u"JOAO.PEREIRA"_s;
        for (int b = 0; b < (separadas ? 2 : 1); ++b) {
            const Meia &m = c.banda[b];
            const QString banda = separadas ? (b == 0 ? u"A"_s : u"B"_s) : u"AB"_s;
            // A carcass without a number gets reason 41 at the final inspection; one with a number
            // gets 44 or 45 at the inspection lines, so that the reason does not contradict the
            // number it has.
            if (m.naoRastreavel)
                w.row({++anomalia, c.id, c.numeroDia.isEmpty() ? u"DIF"_s : u"LIN"_s,
                       c.numeroDia.isEmpty() ? 41 : sorteio.pick(std::vector<int>{44, 45}), banda,
                       u"NR"_s, text(c.hora.addSecs(900)), inspetor});
            // The set removes repeated codes and writes them in ascending order.
            std::set<int> cam(m.anomaliasCam.begin(), m.anomaliasCam.end());
            for (int codigo : cam)
                w.row({++anomalia, c.id, u"CAM"_s, codigo, banda, u"NE"_s,
                       text(c.hora.addSecs(3 * 3600)), inspetor});
            // pH findings: for sides treated together, the worse reading counts.
            const double ph = separadas ? m.ph : std::max(c.banda[0].ph, c.banda[1].ph);
            // The lower bound is tested against the smaller reading, as the upper one is against
            // the larger, so one bad side is enough to give the whole carcass a finding.
            const double phMinimo = separadas ? m.ph : std::min(c.banda[0].ph, c.banda[1].ph);
            const Destino &d = destino(c.lote->destino);
            const bool maturacao = maturada(m.camara);
            const double limite = maturacao && d.limiteMaturado > 0 ? d.limiteMaturado : d.limite;
            const double minimo = maturacao && d.minimoMaturado > 0 ? d.minimoMaturado : d.minimo;
            std::vector<int> codigos;
            // Above 6.0 the general code replaces the one for the destination's limit. In a lot
            // bound for 1 outside the maturing chamber, 6.10 gives 32, 5.85 gives 31 and 5.35
            // gives 33.
            if (ph > 6.0)
                codigos.push_back(32);
            else if (limite > 0 && ph > limite)
                codigos.push_back(31);
            if (minimo > 0 && phMinimo < minimo)
                codigos.push_back(33);
            // A half for rendering gets no pH finding, and neither does one in the chamber without
            // a pH round, since no reading exists to support it.
            if (m.graxaria || m.camara == camaraSemAbertura)
                codigos.clear();
            for (int codigo : codigos)
                w.row({++anomalia, c.id, u"PH"_s, codigo, banda, u"NE"_s,
                       text(c.hora.addSecs(26 * 3600)), inspetor});
        }
    }
}

// The temporary object, with its last statement, is gone when this returns, so nothing of it is
// left open when the caller commits.
GeneratorResult generate(QSqlDatabase &db, const GeneratorOptions &options)
{
    return DiaDeAbate(db, options).gera();
}

} // namespace

// Replaces the contents of the plant tables in one transaction: either the new plant is complete,
// or an exception leaves the previous data in place. The tables must already exist, and the
// connection must be able to start a transaction of its own.
GeneratorResult generateSamplePlant(QSqlDatabase &db, const GeneratorOptions &options)
{
    if (!db.transaction())
        fail(u"Não foi possível iniciar a transação"_s, db.lastError());
    try {
        {
            // The inner block ends the life of this query before the inserts begin.
            QSqlQuery query(db);
            // The list has to name each table the generator fills; one left out would keep its old
            // rows beside the new ones.
            for (const QString &table : plantTables) {
                if (!query.exec(u"DELETE FROM "_s + table))
                    fail(u"Não foi possível esvaziar %1"_s.arg(table), query.lastError());
            }
        }
        GeneratorResult result = generate(db, options);
        // A failed commit throws inside the try block, so it is rolled back like a failed insert.
        if (!db.commit())
            fail(u"Não foi possível gravar a planta"_s, db.lastError());
        return result;
    } catch (...) {
        // Catches exceptions of whatever type, undoes the deletes and inserts, and passes the same
        // exception on to the caller.
        db.rollback();
        throw;
    }
}

} // namespace kolva::embedded
