// The block hash behind the content digest: the same digest as Qt's SHA-256 for every length
// around the block and padding edges and for input fed in odd pieces, through the processor's
// SHA instructions where it has them and through the portable code.
#include "report/sha256_p.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>

using namespace kolva::report;

class tst_Sha256 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Sha256::setPortableOnly(false); }
    void sameAsQt_data();
    void sameAsQt();
};

void tst_Sha256::sameAsQt_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("piece");
    QTest::addColumn<bool>("portable");
    // Lengths at the padding edge (55/56), the block edge and a few blocks; pieces that fall
    // across block edges, one byte at a time and all at once.
    const int lengths[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 100003};
    const int pieces[] = {1, 7, 64, 1 << 20};
    for (bool portable : {false, true})
        for (int length : lengths)
            for (int piece : pieces)
                if (piece == 1 << 20 || length <= 1000)
                    QTest::addRow("%s %d in %d", portable ? "portable" : "native", length, piece)
                        << length << piece << portable;
}

void tst_Sha256::sameAsQt()
{
    QFETCH(int, length);
    QFETCH(int, piece);
    QFETCH(bool, portable);
    const bool native = Sha256::setPortableOnly(portable);
    if (!portable && !native)
        QSKIP("this processor has no SHA instructions");
    QByteArray data(length, Qt::Uninitialized);
    QRandomGenerator random(quint32(length * 31 + piece));
    for (char &c : data)
        c = char(random.bounded(256));
    Sha256 hash;
    for (int at = 0; at < length; at += piece)
        hash.addData(data.constData() + at, size_t(qMin(piece, length - at)));
    QCOMPARE(hash.result().toHex(), QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QTEST_APPLESS_MAIN(tst_Sha256)
#include "tst_sha256.moc"
