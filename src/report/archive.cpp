/*
 * Turns a report Document into a self-checking byte archive and back. archiveBytes writes the
 * records through Writer, compresses them and puts a header in front with the body's length and
 * SHA-256. readArchive checks the header, length and digest, unpacks into a bounded buffer and
 * reads the records through Reader in the order they were written, throwing ArchiveError at the
 * first value out of range. A change to the order or width of a field in one of the two functions
 * therefore needs the same change in the other. writeArchive and loadArchive add the file handling
 * around them.
 */
#include "report/archive.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace kolva::report {

namespace {

// The byte above 127 and the CR LF pair make a copy altered by a 7-bit or line-ending conversion
// fail the comparison in readArchive.
constexpr char kMagic[8] = {'\x89', 'K', 'R', 'A', 'F', '\r', '\n', '\x1a'};
// Magic, version, a zero field, body length and SHA-256: 8 + 2 + 2 + 4 + 32 = 48 bytes, after
// which the compressed body starts.
constexpr int kHeaderSize = 8 + 2 + 2 + 4 + 32;
// readArchive refuses kinds numbered above this one, so a kind added after Image needs this
// constant moved.
constexpr quint8 kMaxKind = quint8(ItemKind::Image);
// Bytes of one item over its ten columns: 16 for place and size, 4 for data, 6 for length, style
// and source, 2 for kind and flags, 28 in all. It bounds the item count before any column is
// allocated.
constexpr int kItemSize = 4 * 4 + 4 + 2 + 2 + 2 + 1 + 1;

// Gathers the records in memory, with numbers little-endian whatever the machine.
class Writer
{
public:
    QByteArray bytes;

    // The type of the argument sets the width of the field, so callers cast to the very type that
    // Reader::num is later asked for.
    template<typename T> void num(T value)
    {
        const T le = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char *>(&le), sizeof le);
    }
    void real(float value)
    {
        // The bit pattern travels as an integer of the same size, so the value comes back bit for
        // bit.
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        num(bits);
    }
    void real(double value)
    {
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        num(bits);
    }
    void text(const QString &value)
    {
        // The prefix counts UTF-8 bytes, not characters: "ção" has 3 characters and a prefix of 5.
        const QByteArray utf8 = value.toUtf8();
        num(quint32(utf8.size()));
        bytes.append(utf8);
    }
    // A column of values, each the difference from the one before (wrapping), written byte
    // plane by byte plane: the items of a report repeat their places and sizes row after row,
    // and so the planes are long runs the compression takes almost for nothing.
    template<typename T> void column(const std::vector<T> &values)
    {
        const qsizetype n = qsizetype(values.size());
        const qsizetype at = bytes.size();
        bytes.resize(at + n * qsizetype(sizeof(T)));
        char *out = bytes.data() + at;
        T previous = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // The cast back to T undoes the promotion to int and makes the difference wrap: in a
            // quint8 column, 5 after 7 is stored as 254, and the reader's 7 + 254 wraps to 5
            // again.
            const T delta = T(values[size_t(i)] - previous);
            previous = values[size_t(i)];
            // The lowest bytes come first. The quint16 values 10, 10, 12 have differences 10, 0, 2
            // and are written as 0a 00 02 and then 00 00 00.
            for (size_t b = 0; b < sizeof(T); ++b)
                out[qsizetype(b) * n + i] = char((delta >> (8 * b)) & 0xff);
        }
    }
};

// Reads back what Writer wrote. It keeps a reference to the bytes, not a copy, so the array must
// outlive it. Each read checks what is left before touching the data and reports failure by
// exception, so callers test no status.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_data(bytes)
    {
    }

    // Static, so the checks made outside a Reader, as in unpacked, report damage in the same
    // words.
    [[noreturn]] static void bad(const QString &what)
    {
        throw ArchiveError(QStringLiteral("O arquivo de relatório está danificado (%1).").arg(what));
    }

    qsizetype left() const { return m_data.size() - m_pos; }
    bool atEnd() const { return m_pos == m_data.size(); }

    template<typename T> T num()
    {
        need(sizeof(T));
        T value;
        // Copied rather than cast, because a field may start at any offset and need not be aligned
        // for T.
        std::memcpy(&value, m_data.constData() + m_pos, sizeof value);
        m_pos += sizeof value;
        return qFromLittleEndian(value);
    }
    float real32()
    {
        const quint32 bits = num<quint32>();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // Infinity and NaN are stopped here because the range tests in readArchive use < and >,
        // which are false for NaN and would let it through.
        if (!std::isfinite(value))
            bad(QStringLiteral("número inválido"));
        return value;
    }
    double real64()
    {
        const quint64 bits = num<quint64>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            bad(QStringLiteral("número inválido"));
        return value;
    }
    QByteArray bytes(quint32 length)
    {
        need(length);
        const QByteArray out = m_data.mid(m_pos, length);
        m_pos += length;
        return out;
    }
    template<typename T> std::vector<T> column(qsizetype n)
    {
        // The product is taken in 64 bits and checked before the vector is allocated, so a false
        // count cannot claim more memory than the data accounts for.
        need(qint64(n) * qint64(sizeof(T)));
        std::vector<T> values(static_cast<size_t>(n));
        const auto *in = reinterpret_cast<const uchar *>(m_data.constData() + m_pos);
        T previous = 0;
        for (qsizetype i = 0; i < n; ++i) {
            T delta = 0;
            // Gathers one difference from its byte planes, which lie n bytes apart; adding it to
            // the previous value, with wrapping, restores the original.
            for (size_t b = 0; b < sizeof(T); ++b)
                delta = T(delta | T(in[qsizetype(b) * n + i]) << (8 * b));
            previous = T(previous + delta);
            values[size_t(i)] = previous;
        }
        m_pos += n * qsizetype(sizeof(T));
        return values;
    }
    // A text of at most maxChars characters (UTF-8 takes up to three bytes for each).
    QString text(qsizetype maxChars, const QString &what)
    {
        // The byte length is tested before decoding and the character count after it, since the
        // first test alone is too loose: with a limit of 10 characters, 30 ASCII bytes pass it and
        // are refused by the second.
        const quint32 length = num<quint32>();
        if (length > quint64(maxChars) * 3)
            bad(QStringLiteral("%1: %2 bytes, o limite é %3 caracteres").arg(what).arg(length).arg(maxChars));
        const QString out = QString::fromUtf8(bytes(length));
        if (out.size() > maxChars)
            bad(QStringLiteral("%1: %2 caracteres, o limite é %3").arg(what).arg(out.size()).arg(maxChars));
        return out;
    }
    // A count of records of at least recordSize bytes each: never more than the format allows,
    // nor than the bytes left hold.
    quint32 count(qsizetype recordSize, qint64 maximum, const QString &what)
    {
        const quint32 n = num<quint32>();
        if (n > maximum)
            bad(QStringLiteral("%1: %2 declarados, o limite é %3").arg(what).arg(n).arg(maximum));
        // Widened to 64 bits so the product cannot wrap. With 20,000 bytes left, 1,000 records of
        // 28 bytes are refused before the caller allocates anything for them.
        if (qint64(n) * recordSize > left())
            bad(QStringLiteral("%1: %2 declarados, além do fim do arquivo").arg(what).arg(n));
        return n;
    }

private:
    // The position moves only after this check has passed, so left() never becomes negative.
    void need(qsizetype n)
    {
        if (n > left())
            bad(QStringLiteral("fim inesperado dos dados"));
    }
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// The records from the stored body (qCompress's form: the unpacked size big-endian, then a zlib
// stream). Unpacked into exactly the size declared, which the limit bounds: a stream that would
// give more is refused when the buffer is full, never followed further.
QByteArray unpacked(QByteArrayView body)
{
    if (body.size() < 4)
        Reader::bad(QStringLiteral("dados compactados"));
    const quint32 size = qFromBigEndian<quint32>(body.constData());
    // Tested before the buffer is allocated. Zero is refused because even a document without pages
    // has records.
    if (size == 0 || size > archiveLimit::bodyBytes)
        Reader::bad(QStringLiteral("%1 bytes descompactados, o limite é %2").arg(size).arg(archiveLimit::bodyBytes));
    // The buffer may start uninitialized because a result is returned only when inflate has filled
    // it to the last byte.
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        Reader::bad(QStringLiteral("dados compactados"));
    // zlib's input pointer is not const by default, but inflate does not write through it. The
    // first four bytes are the size, not part of the stream.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData() + 4));
    z.avail_in = uInt(body.size() - 4);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(size);
    const int status = inflate(&z, Z_FINISH);
    // All three must hold: the stream reached its end, it gave exactly the declared size, and no
    // input follows it.
    const bool whole = status == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
    // Released before the test below can throw, so the decompressor's memory is freed on both
    // paths.
    inflateEnd(&z);
    if (!whole)
        Reader::bad(QStringLiteral("dados compactados não conferem com o tamanho declarado de %1 bytes").arg(size));
    return out;
}

// PNG carries the picture's dimensions in its own header, which lets readArchive check them before
// decoding.
QByteArray pngOf(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

} // namespace

// The tables of styles, names and images come before the pages, because items refer to them by
// index and the reader can then check each index as it meets it.
QByteArray archiveBytes(const Document &document)
{
    Writer w;
    const DocumentInfo &info = document.info();
    w.text(info.report);
    w.text(info.title);
    w.text(info.author);
    // All three time fields are written even without a valid date, as zeros, so the record keeps
    // one shape. The offset in seconds preserves the original clock: three hours behind UTC is
    // -10800.
    w.num(quint8(info.produced.isValid()));
    w.num(qint64(info.produced.isValid() ? info.produced.toMSecsSinceEpoch() : 0));
    w.num(qint32(info.produced.isValid() ? info.produced.offsetFromUtc() : 0));
    w.num(quint32(info.parameters.size()));
    for (const auto &[name, value] : info.parameters) {
        w.text(name);
        w.text(value);
    }
    w.real(document.pageWidth());
    w.real(document.pageHeight());
    w.num(quint8(document.isCancelled() ? 1 : 0));

    // Written in index order, since an item stores only the index of its style; names and images
    // below follow the same rule.
    w.num(quint32(document.styleCount()));
    for (int i = 0; i < document.styleCount(); ++i) {
        const Style &s = document.style(quint16(i));
        w.text(s.font.family);
        w.real(s.font.size);
        // One bit for each switch: bold 1, italic 2, underline 4, pen 8, brush 16. A bold style
        // with a brush is 17, and 31 is the highest value the reader accepts.
        w.num(quint8((s.font.bold ? 1 : 0) | (s.font.italic ? 2 : 0) | (s.font.underline ? 4 : 0) | (s.hasPen ? 8 : 0)
                     | (s.hasBrush ? 16 : 0)));
        w.num(quint8(s.align));
        w.num(quint8(s.valign));
        w.num(quint8(s.fit));
        w.num(quint32(s.textColor));
        w.num(quint32(s.penColor));
        w.real(s.penWidth);
        w.num(quint32(s.brushColor));
    }
    w.num(quint32(document.sourceCount()));
    for (int i = 0; i < document.sourceCount(); ++i)
        w.text(document.sourceName(quint16(i)));
    w.num(quint32(document.imageCount()));
    for (int i = 0; i < document.imageCount(); ++i) {
        const QByteArray png = pngOf(document.image(quint32(i)));
        w.num(quint32(png.size()));
        w.bytes.append(png);
    }
    w.num(quint32(document.pageCount()));
    for (int p = 0; p < document.pageCount(); ++p) {
        const Page &page = document.page(p);
        // Texts in UTF-8 when that gives them back exactly (it always does but for a lone
        // surrogate), otherwise as UTF-16; items by columns.
        const QByteArray utf8 = page.text.toUtf8();
        // A lone surrogate turns into a replacement character in UTF-8, so the text no longer
        // compares equal and takes the second form.
        const bool exact = QString::fromUtf8(utf8) == page.text;
        w.num(quint8(exact ? 1 : 2));
        // The length in UTF-16 units is written for both forms, because the offsets and lengths of
        // text items count in those units.
        w.num(quint32(page.text.size()));
        if (exact) {
            w.num(quint32(utf8.size()));
            w.bytes.append(utf8);
        } else {
            std::vector<quint16> units(page.text.size());
            for (qsizetype c = 0; c < page.text.size(); ++c)
                units[size_t(c)] = page.text.at(c).unicode();
            w.column(units);
        }
        const size_t n = page.items.size();
        w.num(quint32(n));
        std::vector<quint32> x(n), y(n), wd(n), ht(n), data(n);
        std::vector<quint16> length(n), style(n), source(n);
        std::vector<quint8> kind(n), flags(n);
        // The coordinates go into the columns as bit patterns, so the differences are exact
        // integer ones: two items with the same x give a difference of 0.
        auto bits = [](float f) {
            quint32 b;
            std::memcpy(&b, &f, sizeof b);
            return b;
        };
        for (size_t i = 0; i < n; ++i) {
            const PageItem &item = page.items[i];
            x[i] = bits(item.x);
            y[i] = bits(item.y);
            wd[i] = bits(item.w);
            ht[i] = bits(item.h);
            data[i] = item.data;
            length[i] = item.length;
            style[i] = item.style;
            source[i] = item.source;
            kind[i] = quint8(item.kind);
            flags[i] = item.flags;
        }
        // readArchive takes the ten columns in this same order, and nothing in the data marks
        // where one ends and the next begins.
        w.column(x);
        w.column(y);
        w.column(wd);
        w.column(ht);
        w.column(data);
        w.column(length);
        w.column(style);
        w.column(source);
        w.column(kind);
        w.column(flags);
    }

    // qCompress puts the unpacked size in front of the zlib stream; unpacked() reads that size
    // first.
    const QByteArray body = qCompress(w.bytes, 6);
    QByteArray out(kMagic, sizeof kMagic);
    Writer head;
    head.num(kArchiveVersion);
    // The reader takes this field and ignores its value.
    head.num(quint16(0));
    head.num(quint32(body.size()));
    out += head.bytes;
    // The digest covers the compressed body alone, not the header, so it can be checked before
    // anything is unpacked.
    out += QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    out += body;
    return out;
}

// Throws ArchiveError when the target is unsuitable or cannot be written. A name that does not
// exist yet passes the checks.
void writeArchive(const Document &document, const QString &fileName)
{
    auto failed = [&](const QString &reason) {
        return ArchiveError(QStringLiteral("Não foi possível gravar o arquivo de relatório \"%1\" (%2).").arg(fileName, reason));
    };
    if (fileName.isEmpty())
        throw ArchiveError(QStringLiteral("Nenhum arquivo de relatório foi informado."));
    const QFileInfo target(fileName);
    if (target.isDir())
        throw failed(QStringLiteral("é uma pasta"));
    if (target.exists() && !target.isFile())
        throw failed(QStringLiteral("não é um arquivo comum"));
    // Built whole before the file is opened, so an error while building leaves an earlier archive
    // untouched.
    const QByteArray bytes = archiveBytes(document);
    // Written aside and moved over the name: an archive on disk is always whole.
    QSaveFile file(fileName);
    // Without this fallback, a folder that does not allow the temporary file makes open fail
    // instead of the target being overwritten in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    // commit runs only after a complete write. When this throws, the QSaveFile discards its
    // temporary file and the old target stays.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw failed(file.errorString());
}

std::shared_ptr<Document> readArchive(const QByteArray &bytes)
{
    namespace limit = archiveLimit;
    if (bytes.isEmpty())
        throw ArchiveError(QStringLiteral("O arquivo de relatório está vazio."));
    // Tested before the header size, so a short file of another kind is called foreign rather than
    // truncated.
    if (bytes.size() < qsizetype(sizeof kMagic) || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        throw ArchiveError(QStringLiteral("O arquivo não é um arquivo de relatório do Kolva Relatórios."));
    if (bytes.size() < kHeaderSize)
        throw ArchiveError(QStringLiteral("O arquivo de relatório está incompleto (cabeçalho cortado)."));
    if (bytes.size() > limit::fileBytes)
        throw ArchiveError(QStringLiteral("O arquivo de relatório é grande demais (%1 bytes; o limite é %2).")
                               .arg(bytes.size())
                               .arg(limit::fileBytes));
    Reader head(bytes);
    head.bytes(sizeof kMagic);
    const quint16 version = head.num<quint16>();
    // Decided before the rest of the header is interpreted, since a newer format might lay it out
    // differently. Versions from 1 to kArchiveVersion all go through the same code below.
    if (version > kArchiveVersion)
        throw ArchiveError(QStringLiteral("O arquivo de relatório foi gravado na versão %1 do formato, mais nova que a "
                                          "versão %2 que este programa lê: abra-o com uma versão mais nova do programa.")
                               .arg(version)
                               .arg(kArchiveVersion));
    if (version == 0)
        Reader::bad(QStringLiteral("versão 0 do formato"));
    head.num<quint16>();
    const quint32 length = head.num<quint32>();
    const QByteArray digest = head.bytes(32);
    // The stated length separates a cut file from one with extra bytes: 1,000 stated and 900
    // present reports 100 missing, while 1,100 present is refused as data past the end.
    if (qint64(length) > head.left())
        throw ArchiveError(QStringLiteral("O arquivo de relatório está incompleto: faltam %1 bytes.")
                               .arg(qint64(length) - head.left()));
    if (qint64(length) < head.left())
        Reader::bad(QStringLiteral("dados além do fim"));
    const QByteArrayView body = QByteArrayView(bytes).sliced(kHeaderSize);
    // A matching digest shows only that the body agrees with its header; the values inside are
    // still checked one by one below.
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != digest)
        throw ArchiveError(QStringLiteral("O arquivo de relatório está danificado: o conteúdo não confere com a soma de "
                                          "verificação."));
    const QByteArray data = unpacked(body);

    Reader r(data);
    DocumentInfo info;
    info.report = r.text(limit::infoChars, QStringLiteral("nome do relatório"));
    info.title = r.text(limit::infoChars, QStringLiteral("título"));
    info.author = r.text(limit::infoChars, QStringLiteral("usuário"));
    const bool hasTime = r.num<quint8>() != 0;
    const qint64 ms = r.num<qint64>();
    const qint32 offset = r.num<qint32>();
    // The three fields were read in any case, which keeps the position right when there is no
    // date. The offset may be up to 18 hours, 64,800 seconds, either way.
    if (hasTime) {
        if (offset < -18 * 3600 || offset > 18 * 3600)
            Reader::bad(QStringLiteral("fuso horário"));
        info.produced = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
        if (!info.produced.isValid())
            Reader::bad(QStringLiteral("data de produção"));
    }
    // A parameter takes at least 8 bytes: two empty texts, each with its four-byte length.
    for (quint32 n = r.count(8, limit::parameters, QStringLiteral("parâmetros")), i = 0; i < n; ++i) {
        QString name = r.text(limit::infoChars, QStringLiteral("parâmetro %1").arg(i + 1));
        QString value = r.text(limit::infoChars, QStringLiteral("parâmetro %1").arg(i + 1));
        info.parameters.append({name, value});
    }
    const double width = r.real64(), height = r.real64();
    if (width < 1 || height < 1 || width > limit::pageMm || height > limit::pageMm)
        Reader::bad(QStringLiteral("tamanho da página %1 × %2 mm, o limite é %3 mm").arg(width).arg(height).arg(limit::pageMm));
    // Kept until the end, where finish() receives it after the last page.
    const quint8 cancelled = r.num<quint8>();
    if (cancelled > 1)
        Reader::bad(QStringLiteral("situação do documento"));

    auto document = std::make_shared<Document>(width, height);
    document->setInfo(info);

    const quint32 styles = r.count(4 + 8 + 4 + 4 * 4 + 4, limit::styles, QStringLiteral("estilos"));
    for (quint32 i = 0; i < styles; ++i) {
        Style s;
        s.font.family = r.text(limit::familyChars, QStringLiteral("fonte do estilo %1").arg(i));
        s.font.size = r.real64();
        const quint8 bits = r.num<quint8>();
        const quint8 align = r.num<quint8>(), valign = r.num<quint8>(), fit = r.num<quint8>();
        // Checked as plain numbers before the casts below, so no enum ever holds a value without
        // an enumerator.
        if (bits > 31 || align > quint8(HAlign::Right) || valign > quint8(VAlign::Bottom) || fit > quint8(TextFit::Shrink))
            Reader::bad(QStringLiteral("estilo %1").arg(i));
        if (s.font.size <= 0 || s.font.size > limit::fontPoints)
            Reader::bad(QStringLiteral("estilo %1: fonte de %2 pontos, o limite é %3").arg(i).arg(s.font.size).arg(limit::fontPoints));
        s.font.bold = bits & 1;
        s.font.italic = bits & 2;
        s.font.underline = bits & 4;
        s.hasPen = bits & 8;
        s.hasBrush = bits & 16;
        s.align = HAlign(align);
        s.valign = VAlign(valign);
        s.fit = TextFit(fit);
        s.textColor = r.num<quint32>();
        s.penColor = r.num<quint32>();
        s.penWidth = r.real32();
        s.brushColor = r.num<quint32>();
        if (s.penWidth < 0 || s.penWidth > limit::penPoints)
            Reader::bad(QStringLiteral("estilo %1: linha de %2 pontos, o limite é %3").arg(i).arg(s.penWidth).arg(limit::penPoints));
        // The index must come back as i: items refer to styles by position, and any other result
        // would shift the table under them.
        if (document->addStyle(s) != i)
            Reader::bad(QStringLiteral("estilo %1 repetido").arg(i));
    }
    const quint32 sources = r.count(4, limit::sources, QStringLiteral("nomes"));
    if (sources == 0)
        Reader::bad(QStringLiteral("nomes"));
    // The empty name at index 0 is not passed to addSource but still counts, so the second name
    // must come back as 1.
    for (quint32 i = 0; i < sources; ++i) {
        const QString name = r.text(limit::sourceChars, QStringLiteral("nome %1").arg(i));
        // The first name is the empty one; the others are distinct.
        if ((i == 0) != name.isEmpty() || (i > 0 && document->addSource(name) != i))
            Reader::bad(QStringLiteral("nome %1").arg(i));
    }
    const quint32 images = r.count(4, limit::images, QStringLiteral("imagens"));
    // Summed over all images in 64 bits, so pictures that each fit the limit can still be refused
    // together.
    qint64 pixels = 0;
    for (quint32 i = 0; i < images; ++i) {
        const QString which = QStringLiteral("imagem %1").arg(i + 1);
        const QByteArray png = r.bytes(r.num<quint32>());
        QBuffer buffer;
        buffer.setData(png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "PNG");
        // The size from the picture's header, before any pixel is unpacked.
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            Reader::bad(which);
        pixels += qint64(size.width()) * size.height();
        if (size.width() > limit::imageSide || size.height() > limit::imageSide || pixels > limit::imagePixels)
            Reader::bad(QStringLiteral("%1 de %2 × %3 pixels, além do limite de %4 pixels por lado e %5 no total")
                            .arg(which)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(limit::imageSide)
                            .arg(limit::imagePixels));
        const QImage image = reader.read();
        // The limits were tested on the size from the header, so the decoded picture must have
        // that same size.
        if (image.isNull() || image.size() != size)
            Reader::bad(which);
        document->addImage(image);
    }
    // The smallest page has 9 bytes: the encoding, a text length of zero and an item count of
    // zero, in the UTF-16 form.
    const quint32 pages = r.count(9, limit::pages, QStringLiteral("páginas"));
    // Totals over the whole document, checked page by page; many pages within their own limits may
    // still exceed these.
    qint64 allItems = 0, allChars = 0, allDrawn = 0;
    for (quint32 p = 0; p < pages; ++p) {
        const QString where = QStringLiteral("página %1").arg(p + 1);
        Page page;
        const quint8 encoding = r.num<quint8>();
        const quint32 textLength = r.num<quint32>();
        if (textLength > quint32(limit::pageChars))
            Reader::bad(QStringLiteral("texto da %1: %2 caracteres, o limite é %3").arg(where).arg(textLength).arg(limit::pageChars));
        allChars += textLength;
        if (allChars > limit::chars)
            Reader::bad(QStringLiteral("textos das páginas: mais de %1 caracteres").arg(limit::chars));
        if (encoding == 1) {
            // UTF-8 takes at least one byte for each UTF-16 unit but for surrogate pairs (four
            // for two): the declared length is bounded by the bytes there are.
            const quint32 size = r.count(1, 4 * limit::pageChars, QStringLiteral("texto da %1").arg(where));
            if (textLength > size)
                Reader::bad(where);
            page.text = QString::fromUtf8(r.bytes(size));
        } else if (encoding == 2) {
            // The column checks that two bytes per unit are really there before it allocates.
            const std::vector<quint16> units = r.column<quint16>(textLength);
            page.text.resize(textLength);
            for (quint32 c = 0; c < textLength; ++c)
                page.text[c] = QChar(units[c]);
        } else {
            Reader::bad(where);
        }
        // Item offsets are checked against the declared length, so the decoded text must have
        // exactly that many units.
        if (page.text.size() != qsizetype(textLength))
            Reader::bad(QStringLiteral("texto da %1").arg(where));
        const quint32 n = r.count(kItemSize, limit::pageItems, QStringLiteral("itens da %1").arg(where));
        allItems += n;
        if (allItems > limit::items)
            Reader::bad(QStringLiteral("itens: mais de %1 no documento").arg(limit::items));
        // Initialisers in one declaration run from left to right, so the names must stay in the
        // order the columns were written.
        const auto x = r.column<quint32>(n), y = r.column<quint32>(n), wd = r.column<quint32>(n),
                   ht = r.column<quint32>(n), offsets = r.column<quint32>(n);
        const auto lengths = r.column<quint16>(n), styleOf = r.column<quint16>(n), sourceOf = r.column<quint16>(n);
        const auto kinds = r.column<quint8>(n), flags = r.column<quint8>(n);
        auto real = [&](quint32 b) {
            float f;
            std::memcpy(&f, &b, sizeof f);
            if (!std::isfinite(f) || std::abs(f) > limit::coordinateMm)
                Reader::bad(QStringLiteral("posição ou tamanho fora da página na %1").arg(where));
            return f;
        };
        // Items may share their text: what the pages draw is bounded, not only what they hold.
        qint64 drawnChars = 0;
        int pictures = 0;
        page.items.resize(n);
        for (quint32 i = 0; i < n; ++i) {
            PageItem &item = page.items[i];
            item.x = real(x[i]);
            item.y = real(y[i]);
            item.w = real(wd[i]);
            item.h = real(ht[i]);
            item.data = offsets[i];
            item.length = lengths[i];
            item.style = styleOf[i];
            item.source = sourceOf[i];
            const quint8 kind = kinds[i];
            item.flags = flags[i];
            const QString which = QStringLiteral("item %1 da %2").arg(i).arg(where);
            // Tested before the cast, because the switch below has no default to catch an unknown
            // kind.
            if (kind > kMaxKind)
                Reader::bad(QStringLiteral("%1: tipo %2").arg(which).arg(kind));
            if (item.style >= styles)
                Reader::bad(QStringLiteral("%1: estilo %2 fora da tabela de %3").arg(which).arg(item.style).arg(styles));
            if (item.source >= sources)
                Reader::bad(QStringLiteral("%1: nome %2 fora da tabela de %3").arg(which).arg(item.source).arg(sources));
            item.kind = ItemKind(kind);
            switch (item.kind) {
            case ItemKind::Text:
                if (item.flags > 3)
                    Reader::bad(which);
                // Added in 64 bits: an offset of 4294967295 plus a length of 1 would wrap to 0 in
                // 32 bits and pass.
                if (qint64(item.data) + item.length > qint64(textLength))
                    Reader::bad(QStringLiteral("%1: texto de %2 a %3, além dos %4 caracteres da página")
                                    .arg(which)
                                    .arg(item.data)
                                    .arg(qint64(item.data) + item.length)
                                    .arg(textLength));
                if (item.length > limit::itemChars)
                    Reader::bad(QStringLiteral("%1: texto de %2 caracteres, o limite é %3").arg(which).arg(item.length).arg(limit::itemChars));
                // Counted per item: 1,000 items that share the same 500 characters draw 500,000,
                // although the page holds only 500.
                drawnChars += item.length;
                allDrawn += item.length;
                if (drawnChars > limit::pageChars)
                    Reader::bad(QStringLiteral("textos dos itens da %1: mais de %2 caracteres").arg(where).arg(limit::pageChars));
                if (allDrawn > limit::chars)
                    Reader::bad(QStringLiteral("textos dos itens: mais de %1 caracteres no documento").arg(limit::chars));
                break;
            case ItemKind::Image:
                if (item.flags > 1 || item.length != 0)
                    Reader::bad(which);
                // For an image item, data is an index into the image table rather than a text
                // offset.
                if (item.data >= images)
                    Reader::bad(QStringLiteral("%1: imagem %2 fora da tabela de %3").arg(which).arg(item.data).arg(images));
                if (++pictures > limit::pageImageItems)
                    Reader::bad(QStringLiteral("imagens da %1: mais de %2").arg(where).arg(limit::pageImageItems));
                break;
            case ItemKind::Rect:
            case ItemKind::Line:
                // These shapes use no text and no picture, so the unused fields must hold the
                // zeros they are written with.
                if (item.flags != 0 || item.data != 0 || item.length != 0)
                    Reader::bad(which);
                break;
            }
        }
        document->appendPage(std::move(page));
    }
    // Bytes left over after the last page mean the records were not read as they were written.
    if (!r.atEnd())
        Reader::bad(QStringLiteral("dados além do fim"));
    document->finish(cancelled);
    return document;
}

// Reads the file into memory and leaves the format to readArchive. A missing file passes the first
// two tests and is refused by open, with the system's reason.
std::shared_ptr<Document> loadArchive(const QString &fileName)
{
    auto refused = [&](const QString &reason) {
        return ArchiveError(QStringLiteral("Não foi possível abrir o arquivo de relatório \"%1\" (%2).").arg(fileName, reason));
    };
    // A FIFO would block the open, a device would never end: only a plain file is opened, and
    // never read beyond the largest archive there may be.
    const QFileInfo info(fileName);
    if (info.isDir())
        throw refused(QStringLiteral("é uma pasta"));
    if (info.exists() && !info.isFile())
        throw refused(QStringLiteral("não é um arquivo comum: FIFO, dispositivo ou soquete"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw refused(file.errorString());
    // Asked again of the opened file, since the tests above looked only at the name.
    if (file.isSequential())
        throw refused(QStringLiteral("não é um arquivo comum"));
    if (file.size() > archiveLimit::fileBytes)
        throw ArchiveError(QStringLiteral("O arquivo \"%1\" é grande demais para um arquivo de relatório (%2 bytes; o "
                                          "limite é %3).")
                               .arg(fileName)
                               .arg(file.size())
                               .arg(archiveLimit::fileBytes));
    // One byte more than the limit is requested, so a file that grew after the size test is still
    // refused as too large by readArchive instead of being silently cut.
    const QByteArray bytes = file.read(archiveLimit::fileBytes + 1);
    try {
        return readArchive(bytes);
    } catch (const ArchiveError &e) {
        // Puts the bare file name in front, because readArchive sees only bytes and cannot say
        // which file failed.
        throw ArchiveError(QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), e.message()));
    }
}

} // namespace kolva::report
