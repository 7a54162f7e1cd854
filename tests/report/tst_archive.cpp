// The report archive: the pages come back item for item and print the same PDF; a file that
// is not a whole, sound archive of a version this engine reads is refused with a message.
#include "reporttest.h"

#include "report/archive.h"
#include "report/pdfwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kolva::report;
using namespace kolva::report::test;

namespace {

// Every kind of item: texts with page numbers, a kept-aspect picture, boxes and lines, and
// the info the PDF's metadata comes from.
std::shared_ptr<Document> handMade()
{
    auto doc = std::make_shared<Document>(297, 210);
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
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(0xff336699);
    picture.setPixel(3, 3, 0x80ffffff);
    const quint32 image = doc->addImage(picture);
    const quint16 name = doc->addSource(QStringLiteral("ppDBText14"));
    for (int p = 0; p < 2; ++p) {
        Page page;
        page.text = QStringLiteral("Meia carcaça Nº %1 — pH 5,62").arg(p + 1);
        page.items.push_back({10, 20, 60, 4, 0, quint16(page.text.size()), t, name, ItemKind::Text, 0});
        if (p == 1) // a lone surrogate, which UTF-8 cannot carry
            page.text += QChar(0xd800);
        page.items.push_back({200, 190, 80, 4, 0, 0, t, 0, ItemKind::Text, quint8(PageText::PageNofM)});
        page.items.push_back({10, 30, 100, 8, 0, 0, b, 0, ItemKind::Rect, 0});
        page.items.push_back({10, 40, 100, 0, 0, 0, b, 0, ItemKind::Line, 0});
        page.items.push_back({150, 20, 30, 30, image, 0, b, 0, ItemKind::Image, 1});
        doc->appendPage(std::move(page));
    }
    doc->finish(false);
    return doc;
}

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

private:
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
    MemoryPipeline chambers, items;
    std::shared_ptr<Document> original;
    if (produced) {
        report = fixture(QStringLiteral("listing"));
        report->setPrintDateTime(QDateTime(QDate(2026, 11, 10), QTime(14, 30, 5)));
        chambers.setData({QStringLiteral("CAMARA")}, {{QStringLiteral("C1")}, {QStringLiteral("C2")}});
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
    QCOMPARE(back->info().produced.offsetFromUtc(), original->info().produced.offsetFromUtc());

    const QString a = m_dir.filePath(QStringLiteral("original.pdf")), b = m_dir.filePath(QStringLiteral("arquivo.pdf"));
    QVERIFY(writePdf(*original, a));
    QVERIFY(writePdf(*back, b));
    QVERIFY(readAll(a) == readAll(b));
}

void tst_Archive::badFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray good = archiveBytes(*handMade());
    QTest::newRow("empty") << QByteArray() << QStringLiteral("está vazio");
    QTest::newRow("other file") << QByteArray("%PDF-1.4\n%\xe2\xe3\n1 0 obj\n") << QStringLiteral("não é um arquivo de relatório");
    QTest::newRow("header cut") << good.left(20) << QStringLiteral("incompleto");
    QTest::newRow("body cut") << good.left(good.size() - 7) << QStringLiteral("incompleto: faltam 7 bytes");
    QTest::newRow("bytes added") << good + "x" << QStringLiteral("danificado");
    for (const qsizetype at : {qsizetype(8 + 4 + 4 + 3), good.size() / 2, good.size() - 1}) {
        QByteArray flipped = good;
        flipped[at] = char(flipped[at] ^ 0x10);
        QTest::addRow("flipped byte at %lld", qint64(at)) << flipped << QStringLiteral("soma de verificação");
    }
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
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    try {
        loadArchive(file);
        QFAIL("loaded");
    } catch (const ArchiveError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY2(e.message().startsWith(QStringLiteral("ruim.raf: ")), qPrintable(e.message()));
    }
}

QTEST_MAIN(tst_Archive)
#include "tst_archive.moc"
