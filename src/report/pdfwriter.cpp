#include "report/pdfwriter.h"

#include "report/pagepainter_p.h"
#include "report/painting.h"
#include "report/sha256_p.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHashSeed>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScopeGuard>

#include <vector>

namespace kolva::report {

namespace {

QByteArray pdfText(const QString &text)
{
    // UTF-16BE with its byte order mark, in hexadecimal: any character, no escaping.
    QByteArray out = "<FEFF";
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

QByteArray pdfDate(const QDateTime &when)
{
    const int offset = when.offsetFromUtc();
    QByteArray out = "(D:" + when.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (offset == 0)
        return out + "Z)";
    const int minutes = qAbs(offset) / 60;
    return out + (offset < 0 ? '-' : '+') + QByteArray::number(minutes / 60).rightJustified(2, '0') + '\''
        + QByteArray::number(minutes % 60).rightJustified(2, '0') + "')";
}

QString xmpDate(const QDateTime &when)
{
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

const QString kCreator = QStringLiteral("Kolva Relatórios");

QDateTime producedOf(const DocumentInfo &info)
{
    // A document made without a production (an empty one) still gets a fixed date.
    return info.produced.isValid() ? info.produced : QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
}

// Text for the XMP: what XML cannot hold (control characters, unpaired surrogates, U+FFFE and
// U+FFFF) replaced, the rest escaped, so that any filter a user typed leaves the metadata valid XML.
QString xmlText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD
            || (u >= 0x20 && !c.isSurrogate() && u != 0xFFFE && u != 0xFFFF);
        clean += allowed ? c : QChar(QChar::ReplacementCharacter);
    }
    return clean.toHtmlEscaped();
}

QByteArray xmpMetadata(const DocumentInfo &info, const QString &title, const QByteArray &id, bool pdfa)
{
    const QString date = xmpDate(producedOf(info));
    auto esc = xmlText;
    const QString uuid = QStringLiteral("uuid:") + QString::fromLatin1(id.left(16).toHex());
    QString x = QStringLiteral("<?xpacket begin='\uFEFF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
    x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                        "<dc:format>application/pdf</dc:format>\n"
                        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n")
             .arg(esc(title));
    if (!info.author.isEmpty())
        x += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>\n").arg(esc(info.author));
    if (!info.subject().isEmpty())
        x += QStringLiteral("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:description>\n")
                 .arg(esc(info.subject()));
    x += QStringLiteral("</rdf:Description>\n"
                        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                        "xmp:CreatorTool=\"%1\" xmp:CreateDate=\"%2\" xmp:ModifyDate=\"%2\" xmp:MetadataDate=\"%2\"/>\n"
                        "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"%1\"/>\n"
                        "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
                        "xmpMM:DocumentID=\"%3\" xmpMM:InstanceID=\"%3\"/>\n")
             .arg(esc(kCreator), date, uuid);
    if (pdfa)
        x += QStringLiteral("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
                            "pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n");
    x += QStringLiteral("</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");
    return x.toUtf8();
}

QByteArray infoDictionary(const DocumentInfo &info, const QString &title)
{
    const QByteArray date = pdfDate(producedOf(info));
    QByteArray d = "<<\n/Title " + pdfText(title) + "\n";
    if (!info.author.isEmpty())
        d += "/Author " + pdfText(info.author) + "\n";
    if (!info.subject().isEmpty())
        d += "/Subject " + pdfText(info.subject()) + "\n";
    d += "/Creator " + pdfText(kCreator) + "\n/Producer " + pdfText(kCreator) + "\n/CreationDate " + date
        + "\n/ModDate " + date + "\n>>";
    return d;
}

// Qt writes the Info dictionary first (object 1) with the clock's date and its own producer,
// and a random file identifier for PDF/A. The dictionary is replaced by the document's own, the
// cross-reference table moved along, and the identifier set from the content digest. False
// when the file is not laid out as expected.
bool finishPdf(QByteArray &pdf, const QByteArray &info, const QByteArray &id)
{
    qsizetype start = pdf.indexOf("\n1 0 obj\n");
    if (start < 0)
        return false;
    ++start;
    qsizetype end = pdf.indexOf("endobj\n", start);
    if (end < 0)
        return false;
    end += 7;
    const QByteArray object = "1 0 obj\n" + info + "\nendobj\n";
    const qsizetype delta = object.size() - (end - start);

    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    if (startxref < 0)
        return false;
    bool ok = false;
    const qsizetype xrefAt = pdf.mid(startxref + 10, 20).split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || pdf.mid(xrefAt, 5) != "xref\n")
        return false;
    qsizetype line = xrefAt + 5;
    const qsizetype lineEnd = pdf.indexOf('\n', line);
    const QList<QByteArray> range = pdf.mid(line, lineEnd - line).trimmed().split(' ');
    const int count = range.size() == 2 ? range[1].toInt(&ok) : 0;
    if (!ok || count <= 0)
        return false;
    line = lineEnd + 1;
    for (int i = 0; i < count; ++i, line += 20) {
        if (line + 20 > pdf.size() || pdf[line + 17] != 'n')
            continue;
        const qsizetype offset = pdf.mid(line, 10).toLongLong(&ok);
        if (!ok)
            return false;
        if (offset >= end)
            pdf.replace(line, 10, QByteArray::number(offset + delta).rightJustified(10, '0'));
    }
    qsizetype trailer = pdf.indexOf("trailer\n<<\n", line);
    if (trailer < 0)
        return false;
    const QByteArray hex = id.left(16).toHex();
    const QByteArray ids = "/ID [ <" + hex + "> <" + hex + "> ]";
    const qsizetype idAt = pdf.indexOf("/ID [", trailer);
    if (idAt >= 0) {
        const qsizetype idEnd = pdf.indexOf(']', idAt);
        pdf.replace(idAt, idEnd + 1 - idAt, ids);
    } else {
        pdf.insert(trailer + 11, ids + '\n');
    }
    const qsizetype sx = pdf.lastIndexOf("startxref\n");
    const qsizetype sxEnd = pdf.indexOf('\n', sx + 10);
    pdf.replace(sx + 10, sxEnd - sx - 10, QByteArray::number(xrefAt + delta));
    pdf.replace(start, end - start, object);
    return true;
}

} // namespace

QByteArray pdfBytes(const Document &document, const QList<int> &pages, const QString &title,
                    const PdfOptions &options)
{
    const DocumentInfo &info = document.info();
    const QString shownTitle = title.isEmpty() ? info.title : title;
    QByteArray digest = contentDigest(document);
    for (int page : pages)
        digest += QByteArray::number(page) + ',';
    const QByteArray id = QCryptographicHash::hash(digest + shownTitle.toUtf8() + char(options.pdfa),
                                                   QCryptographicHash::Sha256);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Qt's PDF engine lists its fonts as a hash table iterates them, so a random hash seed makes
    // the same pages come out as other bytes. While the file is written the seed is fixed; it
    // goes back to random after, unless the host had fixed it itself (QT_HASH_SEED=0).
    const bool hadFixedSeed = size_t(QHashSeed::globalSeed()) == 0;
    QHashSeed::setDeterministicGlobalSeed();
    const auto randomAgain = qScopeGuard([hadFixedSeed] {
        if (!hadFixedSeed)
            QHashSeed::resetRandomGlobalSeed();
    });
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(kCreator);
        writer.setTitle(shownTitle);
        if (options.pdfa)
            writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setDocumentXmpMetadata(xmpMetadata(info, shownTitle, id, options.pdfa));
        writer.setPageLayout(fullPageLayout(document));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        PagePainter painterOfPages(painter, document, writer.resolution() / 25.4);
        bool first = true;
        for (int page : pages) {
            if (!first)
                writer.newPage();
            first = false;
            painterOfPages.paint(page);
        }
        if (!painter.end())
            return {};
    }
    // Taken from the buffer rather than shared with it: the edits below would copy it whole.
    buffer.close();
    QByteArray pdf = std::move(buffer.buffer());
    if (!finishPdf(pdf, infoDictionary(info, shownTitle), id))
        return {};
    return pdf;
}

namespace {

// The pages in the given order on a PDF written to device; false when the device refused.
bool writePdfPages(const Document &document, QIODevice &device, const QList<int> &pages,
                   const QString &title, const PdfOptions &options = {})
{
    const QByteArray pdf = pdfBytes(document, pages, title, options);
    return !pdf.isEmpty() && device.write(pdf) == pdf.size();
}

} // namespace

QList<int> allPages(const Document &document)
{
    QList<int> pages;
    pages.reserve(document.pageCount());
    for (int i = 0; i < document.pageCount(); ++i)
        pages.append(i);
    return pages;
}

bool writePdfFile(const Document &document, const QString &fileName, const QList<int> &pages,
                  const QString &title, QString *error, const PdfOptions &options)
{
    auto failed = [&](const QString &reason) {
        if (error) {
            *error = reason.isEmpty()
                ? QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName)
                : QStringLiteral("Não foi possível gravar o arquivo \"%1\" (%2).").arg(fileName, reason);
        }
        return false;
    };
    if (fileName.isEmpty())
        return failed(QStringLiteral("nenhum arquivo foi informado"));
    const QFileInfo target(fileName);
    if (target.isDir())
        return failed(QStringLiteral("é uma pasta"));
    // A FIFO or a device would be written into, or replaced by the rename below.
    if (target.exists() && !target.isFile())
        return failed(QStringLiteral("não é um arquivo comum"));
    // Written aside in the same folder and moved over the name only when whole: a write that
    // fails half-way (disk full, size limit) leaves the old PDF as it was.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    if (!writePdfPages(document, file, pages, title, options) || file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    if (!file.commit())
        return failed(file.errorString());
    return true;
}

bool writePdf(const Document &document, const QString &fileName, QString *error, const PdfOptions &options)
{
    return writePdfFile(document, fileName, allPages(document), QString(), error, options);
}

QByteArray contentDigest(const Document &document)
{
    // Values by their bytes, texts by their characters: a null text and an empty one are alike.
    // A page holds thousands of small values: they go into the hash's pending block as they come.
    Sha256 hash;
    auto addBytes = [&](const void *data, qsizetype size) {
        if (size > 0)
            hash.addData(data, size_t(size));
    };
    auto add = [&](const auto &value) { hash.addData(&value, sizeof value); };
    auto addText = [&](QStringView text) {
        add(qint64(text.size()));
        addBytes(text.data(), text.size() * 2);
    };
    const DocumentInfo &info = document.info();
    addText(info.report);
    addText(info.title);
    addText(info.author);
    addText(info.subject());
    add(info.produced.isValid() ? info.produced.toMSecsSinceEpoch() : 0);
    add(info.produced.isValid() ? info.produced.offsetFromUtc() : 0);
    add(document.pageWidth());
    add(document.pageHeight());
    for (int s = 0; s < document.styleCount(); ++s) {
        const Style &st = document.style(quint16(s));
        addText(st.font.family);
        add(st.font.size);
        add(quint8(st.font.bold | st.font.italic << 1 | st.font.underline << 2 | st.hasPen << 3 | st.hasBrush << 4));
        add(quint32(quint8(st.align) | quint8(st.valign) << 8 | quint8(st.fit) << 16));
        add(st.textColor);
        add(st.penColor);
        add(st.penWidth);
        add(st.brushColor);
    }
    for (int i = 0; i < document.imageCount(); ++i) {
        const QImage image = document.image(quint32(i)).convertToFormat(QImage::Format_ARGB32);
        add(image.width());
        add(image.height());
        for (int y = 0; y < image.height(); ++y)
            addBytes(image.constScanLine(y), image.width() * 4);
    }
    // Each item as one record: its fields, then its source's name as a text. The names are few
    // and repeat on every page: laid out once.
    std::vector<QByteArray> sources(size_t(document.sourceCount()));
    for (int i = 0; i < document.sourceCount(); ++i) {
        const QString &name = document.sourceName(quint16(i));
        const qint64 size = name.size();
        sources[size_t(i)] = QByteArray(reinterpret_cast<const char *>(&size), sizeof size)
            + QByteArray(reinterpret_cast<const char *>(name.constData()), name.size() * 2);
    }
    struct ItemRecord {
        float x, y, w, h;
        quint32 data, lengthAndStyle, kindAndFlags;
    };
    static_assert(sizeof(ItemRecord) == 28);
    for (int p = 0; p < document.pageCount(); ++p) {
        const Page &page = document.page(p);
        add(qint64(page.items.size()));
        for (const PageItem &item : page.items) {
            const ItemRecord record{item.x, item.y, item.w, item.h, item.data,
                                    quint32(item.length | quint32(item.style) << 16),
                                    quint32(quint8(item.kind) | quint32(item.flags) << 8)};
            add(record);
            const QByteArray &source = sources[item.source];
            addBytes(source.constData(), source.size());
        }
        addText(page.text);
    }
    return hash.result();
}

} // namespace kolva::report
