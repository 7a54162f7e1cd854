// The report archive: the pages come back item for item and print the same PDF; a file that
// is not a whole, sound archive of a version this engine reads is refused with a message.
#include "reporttest.h"

#include "report/archive.h"
#include "report/pdfwriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

using namespace kolva::report;
using namespace kolva::report::test;

namespace {

// Every kind of item: texts with page numbers, a kept-aspect picture, boxes and lines, and
// the info the PDF's metadata comes from.
std::shared_ptr<Document> handMade()
{
    auto doc = std::make_shared<Document>(297, 210);
    // The produced time carries a fixed offset of three hours behind UTC, which roundTrip() checks
    // by itself, and one parameter value holds a line break.
    doc->setInfo({QStringLiteral("R10"), QStringLiteral("R10 - Registro de pH em Meias Carcaças"), QStringLiteral("KOLVA"),
                  QDateTime(QDate(2026, 11, 10), QTime(8, 15, 0), Qt::OffsetFromUTC, -3 * 3600),
                  {{QStringLiteral("Linha"), QStringLiteral("1")}, {QStringLiteral("Lotes"), QStringLiteral("3\n4")}}});
    Style text;
    text.font = {QStringLiteral("Arial"), 7.5, true, false, false};
    text.align = HAlign::Right;
    text.fit = TextFit::Shrink;
    Style box;
    box.hasPen = true;
    box.penWidth = 0.5;
    box.hasBrush = true;
    box.brushColor = 0xffff0000;
    const quint16 t = doc->addStyle(text), b = doc->addStyle(box);
    // One pixel is half transparent, so an archive that dropped the alpha channel would show up as
    // a different picture.
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(0xff336699);
    picture.setPixel(3, 3, 0x80ffffff);
    const quint32 image = doc->addImage(picture);
    const quint16 name = doc->addSource(QStringLiteral("ppDBText14"));
    for (int p = 0; p < 2; ++p) {
        Page page;
        page.text = QStringLiteral("Meia carcaça Nº %1 — pH 5,62").arg(p + 1);
        // The length is taken here, before the second page's text grows below, so the item draws
        // the readable part and the added character stays outside it.
        page.items.push_back({10, 20, 60, 4, 0, quint16(page.text.size()), t, name, ItemKind::Text, 0});
        if (p == 1) // a lone surrogate, which UTF-8 cannot carry
            page.text += QChar(0xd800);
        // The length is 0 because the text comes from the page's position and the page count,
        // chosen by the flag, not from the page's stored text.
        page.items.push_back({200, 190, 80, 4, 0, 0, t, 0, ItemKind::Text, quint8(PageText::PageNofM)});
        page.items.push_back({10, 30, 100, 8, 0, 0, b, 0, ItemKind::Rect, 0});
        page.items.push_back({10, 40, 100, 0, 0, 0, b, 0, ItemKind::Line, 0});
        // For a picture, the fifth value is its index in the document's table. The 20 × 10 picture
        // sits in a square frame, so keeping its aspect makes a visible difference.
        page.items.push_back({150, 20, 30, 30, image, 0, b, 0, ItemKind::Image, 1});
        doc->appendPage(std::move(page));
    }
    doc->finish(false);
    return doc;
}

// An archive around the given records, its checksum right: only what the records say can
// refuse it.
QByteArray wrapped(const QByteArray &body)
{
    // The layout is 8 signature bytes, 2 of version, 2 of zero, 4 of body length, 32 of SHA-256,
    // then the body. The numbers are little-endian on every host, and the checksum covers the body
    // alone, not the head.
    QByteArray file("\x89KRAF\r\n\x1a", 8);
    char head[8];
    qToLittleEndian<quint16>(kArchiveVersion, head);
    qToLittleEndian<quint16>(0, head + 2);
    qToLittleEndian<quint32>(quint32(body.size()), head + 4);
    file.append(head, sizeof head);
    return file + QCryptographicHash::hash(body, QCryptographicHash::Sha256) + body;
}

// Undoes wrapped() and the compression: 8 + 2 + 2 + 4 + 32 = 48 bytes come before the body, which
// is a qCompress stream with its own size prefix, as qUncompress expects.
QByteArray recordsOf(const Document &doc)
{
    return qUncompress(archiveBytes(doc).mid(48));
}

QByteArray withRecords(const QByteArray &records)
{
    return wrapped(qCompress(records, 9));
}

// Overwrites four bytes in a copy, so the caller's records stay intact. A negative position counts
// from the end: -4 is the last four bytes, which in a document without pages hold the page count.
QByteArray patched(QByteArray records, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, records.data() + (at < 0 ? records.size() + at : at));
    return records;
}

// A document of one style, one name and the given pages; change() may add to it.
QByteArray archiveOf(const std::function<void(Document &)> &change)
{
    // The style and the name go in before change() runs, so its items can use style 0 at once and
    // its own styles start at index 1. Writing does not enforce the limits, which is what lets
    // these tests build documents beyond them.
    Document doc(297, 210);
    doc.addStyle(Style());
    doc.addSource(QStringLiteral("ppDBText14"));
    change(doc);
    doc.finish(false);
    return archiveBytes(doc);
}

Page pageOf(const QString &text, std::vector<PageItem> items)
{
    Page page;
    page.text = text;
    page.items = std::move(items);
    return page;
}

// Offset and length count characters of the page's text, and nothing here checks them against it,
// so a test can point outside on purpose.
PageItem textItem(quint32 offset, quint16 length)
{
    return {10, 10, 50, 4, offset, length, 0, 0, ItemKind::Text, 0};
}

QImage filled(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff336699);
    return image;
}

// A file that cannot be opened reads as empty, so two missing files would compare equal; a caller
// comparing two files must first know that both were written.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_Archive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void badFiles_data();
    void badFiles();
    void hostile_data();
    void hostile();
    void atTheLimits();
    void notPlainFiles();

private:
    // Shared by the tests, which each write under their own file names, and removed with its
    // contents when the test object goes.
    QTemporaryDir m_dir;
};

void tst_Archive::roundTrip_data()
{
    QTest::addColumn<bool>("produced");
    QTest::newRow("hand-made pages") << false;
    QTest::newRow("produced listing") << true;
}

// Archive and back: the same items, the same info, and the same PDF bytes.
void tst_Archive::roundTrip()
{
    QFETCH(bool, produced);
    std::unique_ptr<Report> report;
    // Declared outside the branch because the report points to them and its handler refers to them
    // until produce() returns.
    MemoryPipeline chambers, items;
    std::shared_ptr<Document> original;
    if (produced) {
        report = fixture(QStringLiteral("listing"));
        // A fixed print time keeps the produced pages the same from run to run.
        report->setPrintDateTime(QDateTime(QDate(2026, 11, 10), QTime(14, 30, 5)));
        chambers.setData({QStringLiteral("CAMARA")}, {{QStringLiteral("C1")}, {QStringLiteral("C2")}});
        // Runs for each chamber header and replaces the items with fifteen of that chamber: C1-1
        // to C1-15, then C2-1 to C2-15.
        report->setHandler(QStringLiteral("cabCamaraBeforePrint"), [&] {
            std::vector<QVariantList> list;
            for (int i = 1; i <= 15; ++i)
                list.push_back({QStringLiteral("%1-%2").arg(chambers.value(QStringLiteral("CAMARA")).toString()).arg(i)});
            items.setData({QStringLiteral("ITEM")}, std::move(list));
        });
        report->setHandler(QStringLiteral("detalheItemBeforePrint"), [] {});
        report->setPipeline(QStringLiteral("camaras"), &chambers);
        report->setPipeline(QStringLiteral("itens"), &items);
        original = report->produce();
    } else {
        original = handMade();
    }
    const QString file = m_dir.filePath(QStringLiteral("ReportArchive.raf"));
    writeArchive(*original, file);
    QCOMPARE(readAll(file), archiveBytes(*original)); // the same pages, the same bytes
    const auto back = loadArchive(file);
    QVERIFY(back->isComplete());
    QCOMPARE(firstDifference(*original, *back), QString());
    QVERIFY(back->info() == original->info());
    // Two QDateTime values are equal when they mean the same instant, even with different offsets,
    // so the comparison of the infos would miss a lost offset.
    QCOMPARE(back->info().produced.offsetFromUtc(), original->info().produced.offsetFromUtc());

    const QString a = m_dir.filePath(QStringLiteral("original.pdf")), b = m_dir.filePath(QStringLiteral("arquivo.pdf"));
    QVERIFY(writePdf(*original, a));
    QVERIFY(writePdf(*back, b));
    // Byte equality holds only while the PDF takes its dates and identifiers from the document,
    // not from the clock or a random source.
    QVERIFY(readAll(a) == readAll(b));
}

void tst_Archive::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray good = archiveBytes(*handMade());
    QTest::newRow("empty") << QByteArray() << QStringLiteral("está vazio");
    QTest::newRow("other file") << QByteArray("%PDF-1.4\n%\xe2\xe3\n1 0 obj\n") << QStringLiteral("não é um arquivo de relatório");
    // Twenty bytes reach past the signature, version and length but end inside the checksum.
    QTest::newRow("header cut") << good.left(20) << QStringLiteral("incompleto");
    // The head still declares the full body length, which is how the reader can tell that exactly
    // 7 bytes are missing.
    QTest::newRow("body cut") << good.left(good.size() - 7) << QStringLiteral("incompleto: faltam 7 bytes");
    QTest::newRow("bytes added") << good + "x" << QStringLiteral("danificado");
    // The first position, 19, is the fourth byte of the stored checksum, which starts at 16; the
    // last is the end of the body. Damage to either side of the comparison must give the same
    // message.
    for (const qsizetype at : {qsizetype(8 + 4 + 4 + 3), good.size() / 2, good.size() - 1}) {
        QByteArray flipped = good;
        flipped[at] = char(flipped[at] ^ 0x10);
        QTest::addRow("flipped byte at %lld", qint64(at)) << flipped << QStringLiteral("soma de verificação");
    }
    // Byte 8 is the low byte of the little-endian version. The checksum does not cover the head,
    // so it still matches and only the version can refuse the file.
    QByteArray newer = good;
    newer[8] = char(kArchiveVersion + 1);
    QTest::newRow("newer version") << newer << QStringLiteral("versão %1 do formato, mais nova").arg(kArchiveVersion + 1);
}

void tst_Archive::badFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString file = m_dir.filePath(QStringLiteral("ruim.raf"));
    QFile f(file);
    // The rows reuse one file name, so the file is truncated; it is closed before loading so that
    // all bytes have reached it.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    try {
        loadArchive(file);
        // Reached only when loadArchive() did not throw, which is the failure here.
        QFAIL("loaded");
    } catch (const ArchiveError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // The message names the file without its folder.
        QVERIFY2(e.message().startsWith(QStringLiteral("ruim.raf: ")), qPrintable(e.message()));
    }
}

// One archive for each limit of the format, checksum right, each refused by that limit with a
// message naming it; the painter never sees any of them.
void tst_Archive::hostile_data()
{
    namespace limit = archiveLimit;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // The records of a document with no pages, styles or pictures, the base for the patched rows.
    // The temporary document lives until recordsOf() returns.
    const QByteArray empty = recordsOf(*[] {
        auto doc = std::make_shared<Document>(297, 210);
        doc->finish(false);
        return doc;
    }());
    // Builds one archive of count pages, each made by the callback from its 0-based number.
    auto pages = [](int count, const std::function<Page(int)> &page) {
        return archiveOf([&](Document &doc) {
            for (int p = 0; p < count; ++p)
                doc.appendPage(page(p));
        });
    };
    // One page with the given items. The default text has 7 characters, so an item at offset 5
    // with length 3 ends at 8 and is refused.
    auto items = [&](std::vector<PageItem> list, const QString &text = QStringLiteral("pH 5,62")) {
        return pages(1, [&](int) { return pageOf(text, list); });
    };
    // The count does not include the style archiveOf() adds first.
    auto styles = [](int count, const std::function<void(Style &, int)> &change) {
        return archiveOf([&](Document &doc) {
            for (int i = 0; i < count; ++i) {
                Style s;
                change(s, i);
                doc.addStyle(s);
            }
        });
    };

    // Counts: beyond the format's limit, and beyond what the bytes hold.
    QTest::newRow("count: pages") << withRecords(patched(empty, -4, limit::pages + 1))
                                  << QStringLiteral("páginas: %1 declarados, o limite é %2").arg(limit::pages + 1).arg(limit::pages);
    // The number itself is allowed, but no bytes follow it, so the refusal must come from
    // comparing the count with what is left.
    QTest::newRow("count: pages past the end") << withRecords(patched(empty, -4, limit::pages))
                                               << QStringLiteral("páginas: %1 declarados, além do fim").arg(limit::pages);
    QTest::newRow("count: items of a page")
        << items(std::vector<PageItem>(limit::pageItems + 1, PageItem{1, 1, 1, 1, 0, 0, 0, 0, ItemKind::Rect, 0}))
        << QStringLiteral("itens da página 1: %1 declarados").arg(limit::pageItems + 1);
    // Each page is exactly full and passes its own limit; the division plus one gives enough pages
    // for the sum to exceed the document's limit.
    QTest::newRow("count: items of the document")
        << pages(int(limit::items / limit::pageItems) + 1,
                 [](int) { return pageOf({}, std::vector<PageItem>(limit::pageItems, PageItem{1, 1, 1, 1, 0, 0, 0, 0, ItemKind::Rect, 0})); })
        << QStringLiteral("itens: mais de %1 no documento").arg(limit::items);
    // A different colour for each keeps equal styles from being merged, and archiveOf()'s own
    // style brings the table to one over the limit.
    QTest::newRow("count: styles") << styles(limit::styles, [](Style &s, int i) { s.textColor = QRgb(i); })
                                   << QStringLiteral("estilos: %1 declarados").arg(limit::styles + 1);
    // The table starts with one entry of its own, so adding as many names as the limit makes one
    // too many. The loop's ppDBText14 repeats the name archiveOf() added and takes no new entry.
    QTest::newRow("count: names") << archiveOf([](Document &doc) {
        for (int i = 0; i < limit::sources; ++i)
            doc.addSource(QStringLiteral("ppDBText%1").arg(i));
    }) << QStringLiteral("nomes: %1 declarados").arg(limit::sources + 1);
    // Identical pictures are not merged, so each takes an entry and the table ends one over the
    // limit.
    QTest::newRow("count: pictures") << archiveOf([](Document &doc) {
        for (int i = 0; i <= limit::images; ++i)
            doc.addImage(filled(1, 1));
    }) << QStringLiteral("imagens: %1 declarados").arg(limit::images + 1);
    QTest::newRow("count: parameters") << archiveOf([](Document &doc) {
        DocumentInfo info;
        for (int i = 0; i <= limit::parameters; ++i)
            info.parameters.append({QStringLiteral("Lote"), QString::number(i)});
        doc.setInfo(info);
    }) << QStringLiteral("parâmetros: %1 declarados").arg(limit::parameters + 1);

    // Lengths: texts, sizes and widths.
    QTest::newRow("length: report name past the end") << withRecords(patched(empty, 0, 0xfffffff0u))
                                                       << QStringLiteral("nome do relatório: 4294967280 bytes");
    QTest::newRow("length: title") << archiveOf([](Document &doc) {
        doc.setInfo({QStringLiteral("R10"), QString(limit::infoChars + 1, u'x'), {}, {}, {}});
    }) << QStringLiteral("título: %1 caracteres").arg(limit::infoChars + 1);
    QTest::newRow("length: text of a page") << items({}, QString(limit::pageChars + 1, u'7'))
                                            << QStringLiteral("texto da página 1: %1 caracteres").arg(limit::pageChars + 1);
    QTest::newRow("length: texts of all pages")
        << pages(int(limit::chars / limit::pageChars) + 1, [](int) { return pageOf(QString(limit::pageChars, u'7'), {}); })
        << QStringLiteral("textos das páginas: mais de %1").arg(limit::chars);
    // Each page stores one short text and draws it many times, staying within the page's limit;
    // only the sum over all pages is too large.
    QTest::newRow("length: texts the items of all pages draw")
        << pages(int(limit::chars / limit::pageChars) + 1,
                 [](int) { return pageOf(QString(limit::itemChars, u'7'), std::vector<PageItem>(limit::pageChars / limit::itemChars, textItem(0, limit::itemChars))); })
        << QStringLiteral("textos dos itens: mais de %1 caracteres no documento").arg(limit::chars);
    // The page's text is as long as the item asks for, so the range is valid and the item's own
    // limit is what refuses it.
    QTest::newRow("length: text of an item") << items({textItem(0, limit::itemChars + 1)}, QString(limit::itemChars + 1, u'7'))
                                             << QStringLiteral("item 0 da página 1: texto de %1 caracteres").arg(limit::itemChars + 1);
    // Many items drawing one long text: what a page draws is bounded too.
    QTest::newRow("length: texts the items of a page draw")
        << items(std::vector<PageItem>(1200, textItem(0, 4000)), QString(4000, u'7'))
        << QStringLiteral("textos dos itens da página 1: mais de %1").arg(limit::pageChars);
    QTest::newRow("length: font size") << styles(1, [](Style &s, int) { s.font.size = limit::fontPoints + 1; })
                                       << QStringLiteral("fonte de %1 pontos").arg(limit::fontPoints + 1);
    QTest::newRow("length: pen width") << styles(1, [](Style &s, int) {
        s.hasPen = true;
        s.penWidth = float(limit::penPoints + 1);
    }) << QStringLiteral("linha de %1 pontos").arg(limit::penPoints + 1);
    QTest::newRow("length: page size") << [] {
        Document doc(limit::pageMm + 1, 210);
        doc.finish(false);
        return archiveBytes(doc);
    }() << QStringLiteral("tamanho da página");

    // Offsets: a text outside its page's text, an item far outside its page.
    QTest::newRow("offset: text past the page's text") << items({textItem(5, 3)})
                                                        << QStringLiteral("item 0 da página 1: texto de 5 a 8, além dos 7");
    // 4294967295 + 1 needs more than 32 bits: a sum in quint32 would wrap to 0 and look like a
    // range inside the text.
    QTest::newRow("offset: text at the largest offset") << items({textItem(0xffffffffu, 1)})
                                                         << QStringLiteral("texto de 4294967295 a 4294967296");
    QTest::newRow("offset: place far off the page") << items({PageItem{1e9f, 10, 1, 1, 0, 0, 0, 0, ItemKind::Rect, 0}})
                                                    << QStringLiteral("fora da página na página 1");

    // Indices: style, name and picture tables.
    QTest::newRow("index: style") << items({PageItem{10, 10, 5, 5, 0, 0, 1, 0, ItemKind::Rect, 0}})
                                  << QStringLiteral("estilo 1 fora da tabela de 1");
    // The table of 2 is the entry a document starts with plus the name archiveOf() adds.
    QTest::newRow("index: name") << items({PageItem{10, 10, 5, 5, 0, 0, 0, 7, ItemKind::Rect, 0}})
                                 << QStringLiteral("nome 7 fora da tabela de 2");
    // One small picture drawn again and again: the limit is on the drawings of a page, not on the
    // pictures stored.
    QTest::newRow("count: pictures drawn on a page") << archiveOf([](Document &doc) {
        doc.addImage(filled(2, 2));
        doc.appendPage(pageOf({}, std::vector<PageItem>(limit::pageImageItems + 1, PageItem{1, 1, 5, 5, 0, 0, 0, 0, ItemKind::Image, 0})));
    }) << QStringLiteral("imagens da página 1: mais de %1").arg(limit::pageImageItems);
    // No picture is added, so even index 0 is outside the table.
    QTest::newRow("index: picture") << items({PageItem{10, 10, 5, 5, 0, 0, 0, 0, ItemKind::Image, 0}})
                                    << QStringLiteral("imagem 0 fora da tabela de 0");

    // Compressed bombs: a declared size past the limit, and a stream longer than declared.
    QByteArray declared = qCompress(empty);
    // A qCompress stream starts with its uncompressed size as four big-endian bytes. Only that
    // number is changed here, and wrapped() computes the checksum afterwards, so the size alone is
    // wrong.
    qToBigEndian<quint32>(quint32(limit::bodyBytes + 1), declared.data());
    QTest::newRow("bomb: declared size") << wrapped(declared)
                                         << QStringLiteral("%1 bytes descompactados, o limite é %2").arg(limit::bodyBytes + 1).arg(limit::bodyBytes);
    // Eight mebibytes of zeros compress to very little, while the prefix set below still declares
    // the small size of the empty records.
    QByteArray longer = qCompress(empty + QByteArray(8 * 1024 * 1024, '\0'), 9);
    qToBigEndian<quint32>(quint32(empty.size()), longer.data());
    QTest::newRow("bomb: stream longer than declared") << wrapped(longer)
                                                       << QStringLiteral("não conferem com o tamanho declarado de %1").arg(empty.size());

    // Pictures: one too wide, and together too many pixels (their headers say so; no pixel
    // of theirs is unpacked).
    QTest::newRow("picture: side") << archiveOf([](Document &doc) { doc.addImage(filled(limit::imageSide + 1, 1)); })
                                   << QStringLiteral("imagem 1 de %1 × 1 pixels").arg(limit::imageSide + 1);
    // The first picture has 8,388,608 pixels and the second 8,392,704, together 16,781,312. The
    // sum is refused when the second one is reached, so the message names picture 2.
    QTest::newRow("picture: all pixels") << archiveOf([](Document &doc) {
        doc.addImage(filled(4096, 2048));
        doc.addImage(filled(4096, 2049));
    }) << QStringLiteral("imagem 2 de 4096 × 2049 pixels");
}

void tst_Archive::hostile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Keeps each row within the file size limit, so that a refusal comes from the records and not
    // from the size of the file.
    QVERIFY(bytes.size() <= archiveLimit::fileBytes);
    const QString file = m_dir.filePath(QStringLiteral("hostil.raf"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    try {
        loadArchive(file);
        QFAIL("loaded");
    } catch (const ArchiveError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

// A document at every limit at once still loads, item for item.
void tst_Archive::atTheLimits()
{
    namespace limit = archiveLimit;
    auto doc = std::make_shared<Document>(limit::pageMm, limit::pageMm);
    // The colour makes every style different; without it they would merge and the table would stay
    // short of its limit.
    for (int i = 0; i < limit::styles; ++i) {
        Style s;
        s.font.size = limit::fontPoints;
        s.penWidth = float(limit::penPoints);
        s.textColor = QRgb(i);
        doc->addStyle(s);
    }
    // Starts at 1 because the table already has one entry, so it ends exactly full and its last
    // valid index is one less than the limit.
    for (int i = 1; i < limit::sources; ++i)
        doc->addSource(QStringLiteral("n%1").arg(i));
    doc->addImage(filled(limit::imageSide, 1));
    const QString text(limit::itemChars, u'7');
    // Every item starts as a box at the farthest allowed place, using the last style and the last
    // name. The first ones and the last one are replaced below, so the number of items stays at
    // the limit.
    std::vector<PageItem> items(limit::pageItems, PageItem{float(-limit::coordinateMm), float(limit::coordinateMm), 1, 1, 0, 0,
                                                           quint16(limit::styles - 1), quint16(limit::sources - 1), ItemKind::Rect, 0});
    // All these items draw the same text, which together adds up to what one page may draw.
    for (int i = 0; i < limit::pageChars / limit::itemChars; ++i)
        items[size_t(i)] = textItem(0, quint16(limit::itemChars));
    items.back() = {0, 0, 1, 1, 0, 0, 0, 0, ItemKind::Image, 0};
    doc->appendPage(pageOf(text, items));
    doc->finish(false);
    // Passes through bytes in memory, so the file checks of loadArchive() play no part here.
    const auto back = readArchive(archiveBytes(*doc));
    QCOMPARE(firstDifference(*doc, *back), QString());
}

// Only plain files are read: a folder, a FIFO or a device is refused before anything is read
// from it (a FIFO without a writer would block the open).
void tst_Archive::notPlainFiles()
{
    QStringList names{m_dir.path()};
#if defined(Q_OS_UNIX)
    const QString fifo = m_dir.filePath(QStringLiteral("fila.raf"));
    // Mode 0600 lets this user read the FIFO, so a refusal cannot be blamed on permissions. Nobody
    // opens it for writing.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    names << fifo << QStringLiteral("/dev/zero");
#endif
    // Larger than any archive: refused by its size, not read.
    const QString large = m_dir.filePath(QStringLiteral("grande.raf"));
    // resize() sets the length, one byte over the limit, without writing the contents.
    QFile f(large);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(archiveLimit::fileBytes + 1));
    f.close();
    for (const QString &name : names) {
        try {
            loadArchive(name);
            QFAIL(qPrintable(name));
        } catch (const ArchiveError &e) {
            // The FIFO and the device match one of the two name tests and expect "not a plain
            // file"; the temporary folder matches neither and expects the message for folders.
            QVERIFY2(e.message().contains(name.endsWith(QStringLiteral(".raf")) || name.startsWith(QStringLiteral("/dev"))
                                              ? QStringLiteral("não é um arquivo comum")
                                              : QStringLiteral("é uma pasta")),
                     qPrintable(e.message()));
        }
    }
    try {
        loadArchive(large);
        QFAIL("large file loaded");
    } catch (const ArchiveError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("grande demais")), qPrintable(e.message()));
    }
}

QTEST_MAIN(tst_Archive)
#include "tst_archive.moc"
