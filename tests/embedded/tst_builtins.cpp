// Built-ins of the plant's server that the statements use: the embedded database must answer as
// the server does (TO_CHAR number format models with the Brazilian separators, UPPER/LOWER of
// accented letters, LIKE telling case apart), and the PostgreSQL test server must agree.

#include <globallibrary.h>
#include <oracleformat.h>

#include <testdb.h>

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_Builtins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void format_data();
    void format();
    void sameOnEveryEngine_data();
    void sameOnEveryEngine();
    void textRules_data();
    void textRules();

private:
    std::unique_ptr<kolva::session::TGlobal_Library> m_sessions[2];
};

static void addCases()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("expected");
    // Hours between opening and closing: at least two integer digits, two decimals.
    QTest::newRow("hours") << 26.3 << u"FM999900D00"_s << u"26,30"_s;
    QTest::newRow("hours below ten") << 5.05 << u"FM999900D00"_s << u"05,05"_s;
    QTest::newRow("hours zero") << 0.0 << u"FM999900D00"_s << u"00,00"_s;
    QTest::newRow("hours many") << 123456.5 << u"FM999900D00"_s << u"123456,50"_s;
    // pH limits.
    QTest::newRow("pH") << 5.8 << u"FM999G999G999D90"_s << u"5,80"_s;
    QTest::newRow("pH whole") << 6.0 << u"FM999G999G999D90"_s << u"6,00"_s;
    QTest::newRow("pH rounding") << 5.456 << u"FM999G999G999D90"_s << u"5,46"_s;
    QTest::newRow("groups") << 1234567.891 << u"FM999G999G999D90"_s << u"1.234.567,89"_s;
    QTest::newRow("negative fill") << -5.8 << u"FM999G999G999D90"_s << u"-5,80"_s;
    // Lot and sequence keys: a blank for the sign, zeros to the width.
    QTest::newRow("lot") << 5.0 << u"00"_s << u" 05"_s;
    QTest::newRow("lot two digits") << 42.0 << u"00"_s << u" 42"_s;
    QTest::newRow("sequence") << 17.0 << u"0000"_s << u" 0017"_s;
    QTest::newRow("negative padded") << -17.0 << u"0000"_s << u"-0017"_s;
    QTest::newRow("nines padded") << 17.0 << u"9999"_s << u"   17"_s;
}

void tst_Builtins::initTestCase()
{
    const QStringList engines = kolva::test::engines();
    for (int i = 0; i < engines.size(); ++i) {
        if (engines[i] == u"postgresql"_s && !kolva::test::postgresAvailable())
            continue;
        m_sessions[i] = std::make_unique<kolva::session::TGlobal_Library>(nullptr, u"tochar_"_s + engines[i]);
        m_sessions[i]->setConnectionText(kolva::session::ParameterText(
            kolva::test::connectionText(engines[i], u"DEFAULT COMPANY=1"_s)));
        m_sessions[i]->open();
    }
}

void tst_Builtins::format_data()
{
    addCases();
    // Too wide for the model: Oracle writes '#', one more than the model's digits and separators.
    QTest::newRow("hours overflow") << 1234567.0 << u"FM999900D00"_s << u"##########"_s;
    QTest::newRow("lot overflow") << 123.0 << u"00"_s << u"###"_s;
}

void tst_Builtins::format()
{
    QFETCH(double, value);
    QFETCH(QString, model);
    QFETCH(QString, expected);
    QCOMPARE(kolva::embedded::oracleNumberToChar(value, model), expected);
}

void tst_Builtins::sameOnEveryEngine_data()
{
    addCases();
}

void tst_Builtins::sameOnEveryEngine()
{
    QFETCH(double, value);
    QFETCH(QString, model);
    QFETCH(QString, expected);
    for (auto &session : m_sessions) {
        if (!session)
            continue;
        // The value travels as a literal, as a column would reach TO_CHAR; the model is written
        // in the statement, as the report statements write theirs (one of this table's own).
        QSqlQuery query = session->execute(u"SELECT TO_CHAR(CAST(:v AS NUMERIC(14,4)), '%1') FROM DUAL"_s.arg(model),
                                           {{u"v"_s, value}});
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), expected);
    }
}

void tst_Builtins::textRules_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper accented") << u"SELECT UPPER('ação çã') FROM DUAL"_s << u"AÇÃO ÇÃ"_s;
    QTest::newRow("lower accented") << u"SELECT LOWER('MATURAÇÃO') FROM DUAL"_s << u"maturação"_s;
    QTest::newRow("upper null") << u"SELECT COALESCE(UPPER(NULL), 'nulo') FROM DUAL"_s << u"nulo"_s;
    QTest::newRow("like tells case apart")
        << u"SELECT CASE WHEN 'Abc' LIKE 'a%' THEN 'sim' ELSE 'não' END FROM DUAL"_s << u"não"_s;
    QTest::newRow("like same case")
        << u"SELECT CASE WHEN 'Abc' LIKE 'A%' THEN 'sim' ELSE 'não' END FROM DUAL"_s << u"sim"_s;
}

void tst_Builtins::textRules()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    for (auto &session : m_sessions) {
        if (!session)
            continue;
        QSqlQuery query = session->execute(sql);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), expected);
    }
}

QTEST_GUILESS_MAIN(tst_Builtins)
#include "tst_builtins.moc"
