/*
 * Covers the statement that switches a session to the application role and the file its password
 * is read from. Oracle joins the password into the statement as plain text, so just a narrow
 * alphabet is accepted, and error texts must not repeat the secret.
 */
#include <globallibrary.h>

#include <kolva/kolva.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kolva::session;
using namespace Qt::StringLiterals;

class tst_Role : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oraclePassword_data();
    void oraclePassword();
    void otherEnginesNeedNoPassword();
    void passwordFile_data();
    void passwordFile();
};

void tst_Role::oraclePassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("capitals and digits") << u"K0LVA2024ROLEPASSWORD12345678"_s << true;
    QTest::newRow("empty (not configured)") << QString() << false;
    // Accepted passwords start with a capital letter and go on with capitals and digits; the
    // refused rows each break that rule in one way or another.
    QTest::newRow("lower case") << u"segredo"_s << false;
    QTest::newRow("digit first") << u"2024KOLVAROLE"_s << false;
    QTest::newRow("statement after it") << u"ABC; DROP USER X"_s << false;
    QTest::newRow("blank") << u"ABC DEF"_s << false;
    QTest::newRow("quote") << u"ABC\"DEF"_s << false;
}

void tst_Role::oraclePassword()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    const Dialect oracle(Engine::Oracle);
    QString statement;
    QString error;
    // Refusal is reported by an exception, so the statement stays empty because the assignment
    // does not happen.
    try {
        statement = roleStatement(oracle, password);
    } catch (const kolva::Erro &e) {
        error = QString::fromUtf8(e.what());
    }
    if (accepted) {
        QCOMPARE(statement, u"SET ROLE KOLVA_USER IDENTIFIED BY "_s + password);
    } else {
        QVERIFY(statement.isEmpty());
        // The error names the role, so that the person reading it knows which password is meant.
        QVERIFY(error.contains(u"KOLVA_USER"_s));
        if (!password.isEmpty())
            QVERIFY(!error.contains(password)); // never echoed
    }
}

void tst_Role::otherEnginesNeedNoPassword()
{
    // An empty password is accepted for the other engines, and the result still passes through
    // render, which turns it into that engine's form.
    QCOMPARE(Dialect(Engine::PostgreSql).render(roleStatement(Dialect(Engine::PostgreSql), QString())),
             u"SET ROLE KOLVA_USER"_s);
    QVERIFY(Dialect(Engine::Sqlite).render(roleStatement(Dialect(Engine::Sqlite), QString())).isEmpty());
}

void tst_Role::passwordFile_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("readable");
    // Reading by the group or by others is enough to have the file refused, even though the owner
    // can read it.
    QTest::newRow("owner only") << int(QFileDevice::ReadOwner | QFileDevice::WriteOwner) << true;
    QTest::newRow("group can read") << int(QFileDevice::ReadOwner | QFileDevice::ReadGroup) << false;
    QTest::newRow("anyone can read") << int(QFileDevice::ReadOwner | QFileDevice::ReadOther) << false;
}

void tst_Role::passwordFile()
{
    QFETCH(int, permissions);
    QFETCH(bool, readable);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"senha"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ABC123\n");
    file.close();
    // The mode is set after writing and closing, since two of the rows leave the owner without
    // write permission.
    QVERIFY(file.setPermissions(QFileDevice::Permissions(permissions)));
    // Cleared so that a value left in the environment cannot stand in for the file.
    qunsetenv("KOLVA_SENHA_PAPEL");
    qputenv("KOLVA_SENHA_PAPEL_ARQUIVO", file.fileName().toLocal8Bit());
    QString password;
    QString error;
    try {
        password = TGlobal_Library::rolePassword();
    } catch (const kolva::Erro &e) {
        error = QString::fromUtf8(e.what());
    }
    // Cleared before the checks, because a failing check returns at once and would leave the
    // setting behind for the next row.
    qunsetenv("KOLVA_SENHA_PAPEL_ARQUIVO");
    if (readable) {
        // The line break written after the password is not part of it.
        QCOMPARE(password, u"ABC123"_s);
    } else {
        QVERIFY(password.isEmpty());
        QVERIFY2(error.contains(u"chmod 600"_s), qPrintable(error));
        QVERIFY(!error.contains(u"ABC123"_s));
    }
}

QTEST_GUILESS_MAIN(tst_Role)
#include "tst_role.moc"
