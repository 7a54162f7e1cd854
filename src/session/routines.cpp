#include "routines.h"

#include "clientdataset.h"
#include "errors.h"
#include "globallibrary.h"
#include "statements.h"

#include <observador/observador.h>

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QImageReader>
#include <QSqlRecord>

#include <optional>

using namespace Qt::StringLiterals;

namespace kolva::session {

namespace {

TGlobal_Library &sessionOf(TGlobal_Library *session)
{
    TGlobal_Library *s = session ? session : Global_Library;
    if (!s)
        raise(u"Não há sessão de banco de dados."_s);
    return *s;
}

} // namespace

QDateTime DataHoraServidor(TGlobal_Library *session)
{
    TGlobal_Library &s = sessionOf(session);
    QSqlQuery query = s.execute(statements::dataHoraServidor().text);
    if (!query.next())
        raise(u"O servidor não informou a data e a hora."_s);
    const QVariant value = mapFetchedValue(query.value(u"Data"_s), -1, -1, s.dialect());
    const QDateTime result = value.toDateTime();
    if (!result.isValid())
        raise(u"O servidor informou uma data e hora inválida."_s);
    return result;
}

namespace {

// An uncompressed bitmap whose pixel rows end before the header says: the image reader would
// give the rows it found and leave the rest as it pleases.
bool bitmapCortado(const QByteArray &bytes)
{
    const auto le = [&bytes](qsizetype at, int size) -> qint64 {
        if (at + size > bytes.size())
            return -1;
        qint64 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | quint8(bytes.at(at + i));
        return value;
    };
    const qint64 infoSize = le(14, 4);
    if (infoSize < 40)
        return false; // headers too short to hold these fields are the reader's to judge
    const qint64 compression = le(30, 4);
    if (compression != 0 && compression != 3)
        return false; // run-length data has no fixed size
    const qint64 offset = le(10, 4);
    const qint64 width = qint32(le(18, 4));
    const qint64 height = qAbs(qint64(qint32(le(22, 4))));
    const qint64 bits = le(28, 2);
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return width > 0 && bits > 0 && bytes.size() < offset + stride * height;
}

} // namespace

QImage CarregaLogotipo(TGlobal_Library *session)
{
    try {
        TGlobal_Library &s = sessionOf(session);
        QSqlQuery query = s.execute(statements::logotipo().text);
        if (!query.next())
            return {};
        const QVariant blob = query.value(0);
        if (blob.isNull())
            return {};
        QByteArray bytes = blob.toByteArray();
        if (bitmapCortado(bytes))
            return {};
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        reader.setDecideFormatFromContent(false);
        QImage image;
        if (!reader.read(&image))
            return {};
        return image;
    } catch (...) {
        // A missing or unreadable picture prints no logo; a lost server ends the command.
        const TGlobal_Library *s = session ? session : Global_Library;
        if (s && s->connectionLost())
            throw;
        return {};
    }
}

void LimpaClausulaIn(int chave, TGlobal_Library *session)
{
    sessionOf(session).execute(statements::limpaClausulaIn().text, {{u"Chave"_s, chave}});
}

ClausulaInColumn clausulaInColumn(const QVariant &valor)
{
    switch (valor.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
        return ClausulaInColumn::Numero;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ClausulaInColumn::Data;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return ClausulaInColumn::Caracter;
    default:
        return ClausulaInColumn::Invalid;
    }
}

namespace {

// The statement and parameters of one IN-list row; raises for a kind the table cannot hold.
std::pair<QString, QVariantMap> linhaClausulaIn(int chave, const QVariant &valor)
{
    const QVariant copia = valor;
    const SqlTemplate *statement = nullptr;
    QVariant dados = copia;
    switch (clausulaInColumn(copia)) {
    case ClausulaInColumn::Numero:
        statement = &statements::insereClausulaInNumero();
        break;
    case ClausulaInColumn::Data:
        statement = &statements::insereClausulaInData();
        break;
    case ClausulaInColumn::Caracter:
        statement = &statements::insereClausulaInCaracter();
        // 8-bit text is taken in the locale's encoding, as the host writes it.
        if (copia.typeId() == QMetaType::QByteArray)
            dados = QString::fromLocal8Bit(copia.toByteArray());
        break;
    case ClausulaInColumn::Invalid:
        raise(u"Tipo de dado inválido!"_s, Erro::Tipo::Entrada);
    }
    if (dados.typeId() == QMetaType::Short || dados.typeId() == QMetaType::UChar)
        dados = dados.toInt();
    else if (dados.typeId() == QMetaType::Float)
        dados = dados.toDouble();
    return {statement->text, {{u"CHAVE"_s, chave}, {u"DADOS"_s, dados}}};
}

// Tells the installed observer of IN-list rows written.
void contaLinhasClausulaIn(qint64 linhas)
{
    if (Observador *const observador = Observador::instalado())
        observador->linhasClausulaIn(linhas);
}

} // namespace

void InsereClausulaIn(int chave, const QVariant &valor, TGlobal_Library *session)
{
    const auto [sql, params] = linhaClausulaIn(chave, valor);
    sessionOf(session).execute(sql, params);
    contaLinhasClausulaIn(1);
}

LoteClausulaIn::LoteClausulaIn(TGlobal_Library *session)
    : m_session(session)
{
}

void LoteClausulaIn::insere(int chave, const QVariant &valor, bool toleraErro)
{
    auto [sql, params] = linhaClausulaIn(chave, valor);
    m_linhas.append({std::move(sql), std::move(params), toleraErro});
}

void LoteClausulaIn::adiciona(const QString &oracleSql, const QVariantMap &params, bool toleraErro)
{
    m_linhas.append({oracleSql, params, toleraErro});
}

namespace {

// Rows per statement of a batch: at most 999 bound values (the smallest limit of the embedded
// engine's builds) and at most 500 rows. PostgreSQL would take 65,535 values, but the driver's
// work on a statement grows faster than its length: at 5,000 rows a run was slower.
constexpr int valoresPorComando = 999;
constexpr int linhasPorComando = 500;

// "INSERT INTO T ( A , B ) VALUES ( :A , :B )" split into its head and the parameter names of
// its one row, in order; nothing when the statement is not of that form.
struct InsercaoSimples
{
    QString cabeca;
    QString tupla;
    QStringList nomes;
};

std::optional<InsercaoSimples> insercaoSimples(const QString &oracleSql)
{
    static const QRegularExpression forma(
        u"^\\s*(INSERT\\s+INTO\\s+[\\w.$#]+\\s*\\([^()']*\\))\\s*VALUES\\s*\\(([^()']*)\\)\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption);
    const auto m = forma.match(oracleSql);
    if (!m.hasMatch())
        return std::nullopt;
    static const QRegularExpression parametro(u":(\\w+)"_s);
    InsercaoSimples insercao{m.captured(1), m.captured(2), {}};
    for (auto it = parametro.globalMatch(insercao.tupla); it.hasNext();)
        insercao.nomes << it.next().captured(1);
    if (insercao.nomes.isEmpty())
        return std::nullopt;
    return insercao;
}

// The statement writing `linhas` rows at once, each row's parameters suffixed with its index.
QString insercaoEmBloco(const InsercaoSimples &insercao, int linhas, const Dialect &dialect)
{
    static const QRegularExpression parametro(u":(\\w+)"_s);
    QStringList tuplas;
    for (int i = 0; i < linhas; ++i) {
        QString tupla = insercao.tupla;
        tupla.replace(parametro, u":\\1_"_s + QString::number(i));
        tuplas << u'(' + tupla + u')';
    }
    return dialect.insertRows(insercao.cabeca, tuplas);
}

} // namespace

void LoteClausulaIn::grava()
{
    const QList<Linha> linhas = std::exchange(m_linhas, {});
    TGlobal_Library &s = sessionOf(m_session);

    // Rows of the same statement go together, a few hundred per statement; the order of the
    // rows of each statement is kept.
    QList<QString> ordem;
    QHash<QString, QList<qsizetype>> porComando;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        auto it = porComando.find(linhas.at(i).sql);
        if (it == porComando.end()) {
            ordem << linhas.at(i).sql;
            it = porComando.insert(linhas.at(i).sql, {});
        }
        it->append(i);
    }
    QList<std::pair<QString, QVariantMap>> comandos;
    for (const QString &sql : ordem) {
        const QList<qsizetype> &indices = porComando.value(sql);
        const std::optional<InsercaoSimples> insercao = insercaoSimples(sql);
        if (!insercao) {
            for (qsizetype i : indices)
                comandos.append({sql, linhas.at(i).params});
            continue;
        }
        const int porBloco = qMax(1, qMin(linhasPorComando, valoresPorComando / int(insercao->nomes.size())));
        QHash<int, QString> textos;
        for (qsizetype inicio = 0; inicio < indices.size(); inicio += porBloco) {
            const int n = int(qMin<qsizetype>(porBloco, indices.size() - inicio));
            auto texto = textos.find(n);
            if (texto == textos.end())
                texto = textos.insert(n, insercaoEmBloco(*insercao, n, s.dialect()));
            QVariantMap params;
            for (int k = 0; k < n; ++k) {
                const QVariantMap &daLinha = linhas.at(indices.at(inicio + k)).params;
                const QString sufixo = u'_' + QString::number(k);
                for (const QString &nome : insercao->nomes)
                    params.insert(nome + sufixo, daLinha.value(nome));
            }
            comandos.append({*texto, params});
        }
    }
    if (s.executeEmTransacao(comandos)) {
        contaLinhasClausulaIn(linhas.size());
        return;
    }
    for (const Linha &l : linhas) {
        try {
            s.execute(l.sql, l.params);
            contaLinhasClausulaIn(1);
        } catch (const std::exception &) {
            if (!l.toleraErro)
                throw;
        }
    }
}

} // namespace kolva::session
