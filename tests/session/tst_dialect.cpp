/*
 * Checks how Dialect turns SQL written for Oracle into the text run on each of the three engines,
 * and how it writes dates and multi-row inserts. QtTest calls each _data function first and then
 * runs the test slot of the same name once per row, handing the values over through QFETCH. The
 * expected strings are compared character by character, so blanks, line breaks and letter case are
 * part of what is fixed here. The code works on strings and values alone and opens no connection.
 */
#include <dialect.h>
#include <statements.h>

#include <QTest>

using namespace kolva::session;
using namespace Qt::StringLiterals;

class tst_Dialect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionStatements_data();
    void sessionStatements();
    void rewrites_data();
    void rewrites();
    void batchInserts_data();
    void batchInserts();
    void engineForServerName_data();
    void engineForServerName();
    void dates();
};

void tst_Dialect::sessionStatements_data()
{
    // This column is the key looked up in statements::all(), so it has to match the template's
    // name exactly. The label given to newRow serves the test report.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("postgresql");
    QTest::addColumn<QString>("sqlite");

    // FROM DUAL goes away on the other two engines, while the quoted alias keeps its mixed case
    // for callers that read the column by name. LOCALTIMESTAMP(0) carries no fraction of a second,
    // as Oracle's SYSDATE carries none.
    QTest::newRow("clock") << u"dataHoraServidor"_s << u"SELECT SYSDATE \"Data\" FROM DUAL"_s
                           << u"SELECT LOCALTIMESTAMP(0) \"Data\""_s << u"SELECT kolva_sysdate() \"Data\""_s;
    // A PL/SQL block becomes a SELECT that calls a function. PostgreSQL keeps the schema and joins
    // package and routine with an underscore; SQLite joins all three parts into one name. The bind
    // name stays as it is, so one caller's parameters fit every engine.
    QTest::newRow("company") << u"setEmpresa"_s << u"BEGIN KOLVA.PKG_KOLVA.SET_EMPRESA(:empresa); END;"_s
                             << u"SELECT kolva.pkg_kolva_set_empresa(:empresa)"_s
                             << u"SELECT kolva_pkg_kolva_set_empresa(:empresa)"_s;
    // Oracle calls a routine without arguments by its bare name; the other engines need the empty
    // parentheses, which rendering adds.
    QTest::newRow("nls") << u"setNlsParameters"_s << u"BEGIN KOLVA.SET_NLS_PARAMETERS; END;"_s
                         << u"SELECT kolva.set_nls_parameters()"_s << u"SELECT kolva_set_nls_parameters()"_s;
    // The same renaming applies to a call inside a WHERE clause, while the qualified table name
    // and the line break before WHERE come through unchanged.
    QTest::newRow("logo") << u"logotipo"_s
                          << u"SELECT LOGOTIPO FROM KOLVA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = KOLVA.PKG_KOLVA.GET_EMPRESA"_s
                          << u"SELECT LOGOTIPO FROM KOLVA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = kolva.pkg_kolva_get_empresa()"_s
                          << u"SELECT LOGOTIPO FROM KOLVA_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = kolva_pkg_kolva_get_empresa()"_s;
    // Oracle accepts DELETE without FROM and the other two engines do not, so the word is put in
    // for them.
    QTest::newRow("clear in-list") << u"limpaClausulaIn"_s << u"DELETE KOLVA.CLAUSULA_IN WHERE CHAVE = :Chave"_s
                                   << u"DELETE FROM KOLVA.CLAUSULA_IN WHERE CHAVE = :Chave"_s
                                   << u"DELETE FROM KOLVA.CLAUSULA_IN WHERE CHAVE = :Chave"_s;
    // One string serves all three columns here and in the next two rows: these inserts must pass
    // through unchanged, odd spacing included.
    const QString number = u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , \nNUMERO ) \nVALUES ( :CHAVE , :DADOS )"_s;
    QTest::newRow("in-list number") << u"insereClausulaInNumero"_s << number << number << number;
    const QString date = u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , \nDATA )\nVALUES ( :CHAVE , :DADOS )"_s;
    QTest::newRow("in-list date") << u"insereClausulaInData"_s << date << date << date;
    const QString text = u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )"_s;
    QTest::newRow("in-list text") << u"insereClausulaInCaracter"_s << text << text << text;
    // The stored text ends where the password is to be joined on. PostgreSQL loses the whole
    // IDENTIFIED BY clause, password included, and SQLite, which has no roles, is left with an
    // empty statement.
    QTest::newRow("role") << u"setRole"_s << u"SET ROLE KOLVA_USER IDENTIFIED BY "_s
                          << u"SET ROLE KOLVA_USER"_s << QString();
}

void tst_Dialect::sessionStatements()
{
    QFETCH(QString, name);
    QFETCH(QString, oracle);
    QFETCH(QString, postgresql);
    QFETCH(QString, sqlite);

    const QList<SqlTemplate> all = statements::all();
    const auto it = std::find_if(all.cbegin(), all.cend(),
                                 [&](const SqlTemplate &s) { return QLatin1StringView(s.name) == name; });
    // A failed QVERIFY2 returns from the function, so the end iterator is not dereferenced below.
    QVERIFY2(it != all.cend(), qPrintable(name));
    // The role step is completed with the password at run time.
    const QString suffix = name == u"setRole"_s ? u"ABC123"_s : QString();
    // The suffix is expected back from Oracle alone. For setRole that gives "SET ROLE KOLVA_USER
    // IDENTIFIED BY ABC123" there, "SET ROLE KOLVA_USER" on PostgreSQL and nothing on SQLite; for
    // the other rows the suffix is empty and changes nothing.
    QCOMPARE(Dialect(Engine::Oracle).render(it->text + suffix), oracle + suffix);
    QCOMPARE(Dialect(Engine::PostgreSql).render(it->text + suffix), postgresql);
    QCOMPARE(Dialect(Engine::Sqlite).render(it->text + suffix), sqlite);
}

void tst_Dialect::rewrites_data()
{
    QTest::addColumn<QString>("oracle");
    QTest::addColumn<QString>("postgresql");
    QTest::addColumn<QString>("sqlite");

    // Words inside single quotes are data and a double-quoted USER is a column name, so neither is
    // rewritten, though the FROM DUAL after them is still removed.
    QTest::newRow("quoted text untouched")
        << u"SELECT 'SYSDATE USER KOLVA.HORAS' X, \"USER\" FROM DUAL"_s
        << u"SELECT 'SYSDATE USER KOLVA.HORAS' X, \"USER\""_s
        << u"SELECT 'SYSDATE USER KOLVA.HORAS' X, \"USER\""_s;
    // The bare USER between the two comments is replaced while the SYSDATE in the trailing comment
    // stays. FROM DUAL has to be recognised even with a comment behind it.
    QTest::newRow("comment untouched")
        << u"SELECT /*PRG#8431*/ USER FROM DUAL -- SYSDATE"_s
        << u"SELECT /*PRG#8431*/ SESSION_USER -- SYSDATE"_s
        << u"SELECT /*PRG#8431*/ kolva_user() -- SYSDATE"_s;
    // A keyword counts as a whole word: USER within USER_ID or KOLVA_USER and SYSDATE within
    // SYSDATE_X are parts of longer names.
    QTest::newRow("names containing keywords")
        << u"SELECT R.USER_ID, KOLVA_USER, SYSDATE_X FROM T R"_s
        << u"SELECT R.USER_ID, KOLVA_USER, SYSDATE_X FROM T R"_s
        << u"SELECT R.USER_ID, KOLVA_USER, SYSDATE_X FROM T R"_s;
    QTest::newRow("nested routine calls")
        << u"SELECT KOLVA.HORAS(KOLVA.DIFERENCA_DATA_HORA(A, B)) FROM T"_s
        << u"SELECT kolva.horas(kolva.diferenca_data_hora(A, B)) FROM T"_s
        << u"SELECT kolva_horas(kolva_diferenca_data_hora(A, B)) FROM T"_s;
    // CONCATENA_DESTINO is the beginning of CONCATENA_DESTINO_CAMARA, so matching the shorter name
    // first would leave a stray _CAMARA behind. On PostgreSQL both calls turn into subqueries on
    // the same relation: the two-argument call filters on the BANDA it was given, the one-argument
    // call on 'AB'.
    QTest::newRow("longer routine name first")
        << u"SELECT KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA(R.ID, 'A'), KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R.ID) FROM R"_s
        << u"SELECT (SELECT KOLVA_LISTA_.DESTINOS FROM KOLVA_LISTAS.DESTINOS_MEIA_CARCACA KOLVA_LISTA_"
           u" WHERE KOLVA_LISTA_.ID_REGISTRO_ABATE = (R.ID) AND KOLVA_LISTA_.BANDA = ('A')),"
           u" (SELECT KOLVA_LISTA_.DESTINOS FROM KOLVA_LISTAS.DESTINOS_MEIA_CARCACA KOLVA_LISTA_"
           u" WHERE KOLVA_LISTA_.ID_REGISTRO_ABATE = (R.ID) AND KOLVA_LISTA_.BANDA = 'AB') FROM R"_s
        << u"SELECT kolva_pec_pkg_destino_abate_concatena_destino_camara(R.ID, 'A'), kolva_pec_pkg_destino_abate_concatena_destino(R.ID) FROM R"_s;
    // The server's list rows read in place, the arguments (commas, parentheses and quotes in
    // them) kept whole; a call that does not fit the routine stays a call.
    QTest::newRow("list routines read in place")
        << u"SELECT SUBSTR(KOLVA_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL(R.ID, 'CAM', 0, 0,"
           u" DECODE(NVL(P.X, 0),1, 'A', 'AB')), 1, 40), KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R.ID, 'A'),"
           u" 'KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(1)' FROM R"_s
        << u"SELECT SUBSTR((SELECT KOLVA_LISTA_.ANOMALIAS FROM KOLVA_LISTAS.ANOMALIAS_MEIA_CARCACA KOLVA_LISTA_"
           u" WHERE KOLVA_LISTA_.ID_REGISTRO_ABATE = (R.ID) AND KOLVA_LISTA_.PONTO_CONTROLE = ('CAM')"
           u" AND KOLVA_LISTA_.BANDA = (CASE WHEN COALESCE(P.X, 0) = 1 THEN 'A' ELSE 'AB' END)), 1, 40),"
           u" kolva_pec.pkg_destino_abate_concatena_destino(R.ID, 'A'),"
           u" 'KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(1)' FROM R"_s
        << u"SELECT SUBSTR(kolva_pec_pkg_historico_anomalia_concatena_anomalias_ponto_ctrl(R.ID, 'CAM', 0, 0,"
           u" CASE WHEN COALESCE(P.X, 0) = 1 THEN 'A' ELSE 'AB' END), 1, 40), kolva_pec_pkg_destino_abate_concatena_destino(R.ID, 'A'),"
           u" 'KOLVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(1)' FROM R"_s;
    // PostgreSQL's string_agg takes text and an explicit separator, hence the cast and the added
    // ','. DISTINCT has to stay in front of the cast. SQLite's group_concat separates with a comma
    // by default, so a change of name is enough.
    QTest::newRow("comma aggregate")
        << u"SELECT WM_CONCAT(DISTINCT C.CODIGO) FROM C WHERE X IN (SELECT WM_CONCAT(Y) FROM Z)"_s
        << u"SELECT string_agg(DISTINCT CAST(C.CODIGO AS TEXT), ',') FROM C WHERE X IN (SELECT string_agg(CAST(Y AS TEXT), ',') FROM Z)"_s
        << u"SELECT group_concat(DISTINCT C.CODIGO) FROM C WHERE X IN (SELECT group_concat(Y) FROM Z)"_s;
    // The closing parenthesis in quotes does not end the call; taking it for the end would close
    // the cast in the middle of the expression.
    QTest::newRow("aggregate over expression")
        << u"SELECT WM_CONCAT(TO_CHAR(A) || ')') FROM T"_s
        << u"SELECT string_agg(CAST(TO_CHAR(A) || ')' AS TEXT), ',') FROM T"_s
        << u"SELECT group_concat(TO_CHAR(A) || ')') FROM T"_s;
    // The outer call has two arguments here: the commas inside F(B, C), inside the inner NVL and
    // inside 'x, y' do not separate them.
    QTest::newRow("NVL nested, commas in quotes")
        << u"SELECT NVL(A, NVL(F(B, C), 'x, y')) X FROM T"_s
        << u"SELECT COALESCE(A, COALESCE(F(B, C), 'x, y')) X FROM T"_s
        << u"SELECT COALESCE(A, COALESCE(F(B, C), 'x, y')) X FROM T"_s;
    // After the subject, arguments are read in pairs and a lone last one becomes the ELSE. The
    // outer call has 0 and 'Conforme' as its pair and the inner DECODE as its default.
    QTest::newRow("DECODE nested, with defaults")
        << u"SELECT DECODE(:S, 0, 'Conforme', DECODE(:S, 1, 'Não Conforme', 'Todas')) X FROM T"_s
        << u"SELECT CASE WHEN :S = 0 THEN 'Conforme' ELSE CASE WHEN :S = 1 THEN 'Não Conforme' ELSE 'Todas' END END X FROM T"_s
        << u"SELECT CASE WHEN :S = 0 THEN 'Conforme' ELSE CASE WHEN :S = 1 THEN 'Não Conforme' ELSE 'Todas' END END X FROM T"_s;
    // Four arguments after the subject make two pairs and no ELSE. The subject is repeated in each
    // WHEN in its rewritten form, and lower-case decode and mixed-case Get_Empresa are recognised
    // too.
    QTest::newRow("DECODE over NVL and a routine, pairs without default")
        << u"SELECT decode(NVL(P.U, 0), KOLVA.PKG_KOLVA.Get_Empresa, 'A', 2, 'B') FROM T"_s
        << u"SELECT CASE WHEN COALESCE(P.U, 0) = kolva.pkg_kolva_get_empresa() THEN 'A' WHEN COALESCE(P.U, 0) = 2 THEN 'B' END FROM T"_s
        << u"SELECT CASE WHEN COALESCE(P.U, 0) = kolva_pkg_kolva_get_empresa() THEN 'A' WHEN COALESCE(P.U, 0) = 2 THEN 'B' END FROM T"_s;
    // MY_NVL is a longer name and X.DECODE is a column with no parenthesis after it, so neither
    // counts as a call.
    QTest::newRow("NVL and DECODE only as calls")
        << u"SELECT MY_NVL(A), X.DECODE, 'DECODE(A, 1, 2)' FROM T -- NVL(A, B)"_s
        << u"SELECT MY_NVL(A), X.DECODE, 'DECODE(A, 1, 2)' FROM T -- NVL(A, B)"_s
        << u"SELECT MY_NVL(A), X.DECODE, 'DECODE(A, 1, 2)' FROM T -- NVL(A, B)"_s;
    // PostgreSQL formats with a fixed point and comma, and TRANSLATE then swaps the two: 1234.5
    // under 'FM999,999.90' gives 1,234.50 and ends as 1.234,50. A format without D or G, such as
    // '00', needs no swap, and a lone 'D' with no digit places is a date format and stays.
    QTest::newRow("TO_CHAR with the session's separators")
        << u"SELECT REPLACE(TO_CHAR(KOLVA.HORAS(X), 'FM999900D00'), ',', ':'), TO_CHAR(A.MINIMO, 'fm999G999D90'),"
           u" TO_CHAR(L.SEQUENCIA, '00'), TO_CHAR(NVL(B, 0), '9G999'), TO_CHAR(H.DATA, 'DD/MM'), TO_CHAR(H.DATA, 'D') FROM T"_s
        << u"SELECT REPLACE(TRANSLATE(TO_CHAR(kolva.horas(X), 'FM999900.00'), '.,', ',.'), ',', ':'),"
           u" TRANSLATE(TO_CHAR(A.MINIMO, 'FM999,999.90'), '.,', ',.'),"
           u" TO_CHAR(L.SEQUENCIA, '00'), TRANSLATE(TO_CHAR(COALESCE(B, 0), '9,999'), '.,', ',.'), TO_CHAR(H.DATA, 'DD/MM'),"
           u" TO_CHAR(H.DATA, 'D') FROM T"_s
        << u"SELECT REPLACE(TO_CHAR(kolva_horas(X), 'FM999900D00'), ',', ':'), TO_CHAR(A.MINIMO, 'fm999G999D90'),"
           u" TO_CHAR(L.SEQUENCIA, '00'), TO_CHAR(COALESCE(B, 0), '9G999'), TO_CHAR(H.DATA, 'DD/MM'), TO_CHAR(H.DATA, 'D') FROM T"_s;
    // A FROM already present must not be doubled.
    QTest::newRow("delete with from kept")
        << u"DELETE FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 1"_s
        << u"DELETE FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 1"_s
        << u"DELETE FROM KOLVA.CLAUSULA_IN WHERE CHAVE = 1"_s;
}

void tst_Dialect::rewrites()
{
    QFETCH(QString, oracle);
    QFETCH(QString, postgresql);
    QFETCH(QString, sqlite);
    // Oracle is the language the statements are written in, so rendering for it has to return the
    // input unchanged in every row.
    QCOMPARE(Dialect(Engine::Oracle).render(oracle), oracle);
    QCOMPARE(Dialect(Engine::PostgreSql).render(oracle), postgresql);
    QCOMPARE(Dialect(Engine::Sqlite).render(oracle), sqlite);
}

void tst_Dialect::batchInserts_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("expected");
    // INSERT ALL repeats the INTO part for each row, without its leading INSERT, and Oracle's
    // syntax requires a closing query, here the one on DUAL. The numbered parameters let each row
    // bind its own values.
    QTest::newRow("oracle") << int(Engine::Oracle)
        << u"INSERT ALL\nINTO KOLVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE_0 , :DADOS_0 )\n"
           u"INTO KOLVA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE_1 , :DADOS_1 )\nSELECT * FROM DUAL"_s;
    const QString values = u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , NUMERO )\nVALUES ( :CHAVE_0 , :DADOS_0 )\n"
                           u", ( :CHAVE_1 , :DADOS_1 )"_s;
    QTest::newRow("postgresql") << int(Engine::PostgreSql) << values;
    QTest::newRow("sqlite") << int(Engine::Sqlite) << values;
}

// Rows written by one statement: Oracle has no multi-row VALUES list.
void tst_Dialect::batchInserts()
{
    QFETCH(int, engine);
    QFETCH(QString, expected);
    const Dialect dialect{Engine(engine)};
    // The head is passed without VALUES and each row as a finished parenthesised group, in the
    // order in which the rows are to appear.
    const QString sql = dialect.insertRows(u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , NUMERO )"_s,
                                           {u"( :CHAVE_0 , :DADOS_0 )"_s, u"( :CHAVE_1 , :DADOS_1 )"_s});
    QCOMPARE(sql, expected);
}

void tst_Dialect::engineForServerName_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("engine");
    // The prefix of the server name picks the engine.
    QTest::newRow("sqlite") << u"sqlite:/var/kolva/planta"_s << int(Engine::Sqlite);
    QTest::newRow("postgresql") << u"postgresql://127.0.0.1:5432/kolva"_s << int(Engine::PostgreSql);
    // Names without one of those prefixes go to Oracle. That covers "srv-oracle:1521/KOLVA", where
    // the colon precedes a port, and the empty name.
    QTest::newRow("oracle tns") << u"KOLVAPRD"_s << int(Engine::Oracle);
    QTest::newRow("oracle easy connect") << u"srv-oracle:1521/KOLVA"_s << int(Engine::Oracle);
    QTest::newRow("empty") << QString() << int(Engine::Oracle);
}

void tst_Dialect::engineForServerName()
{
    QFETCH(QString, server);
    QFETCH(int, engine);
    QCOMPARE(int(Dialect::engineForServerName(server)), engine);
}

void tst_Dialect::dates()
{
    // Day 10 and month 11 differ, so an exchange of the two would show as 11/10/2026.
    const QDate day(2026, 11, 10);
    // The Oracle literal names its own format and so does not depend on the session's date
    // settings.
    QCOMPARE(Dialect(Engine::Oracle).dateLiteral(day), u"TO_DATE('10/11/2026', 'DD/MM/YYYY')"_s);
    QCOMPARE(Dialect(Engine::Sqlite).dateLiteral(day), u"'2026-11-10 00:00:00'"_s);
    // PostgreSQL and SQLite receive date values as text with padded parts, and a plain date gains
    // midnight. That is the same layout as the SQLite literal above, which keeps comparisons of
    // such texts in time order.
    QCOMPARE(Dialect(Engine::PostgreSql).bindValue(QDateTime(day, QTime(8, 5, 9))),
             QVariant(u"2026-11-10 08:05:09"_s));
    QCOMPARE(Dialect(Engine::Sqlite).bindValue(day), QVariant(u"2026-11-10 00:00:00"_s));
    // An invalid date-time has to bind as null, not as an empty text.
    QVERIFY(Dialect(Engine::Sqlite).bindValue(QDateTime()).isNull());
    // For Oracle the QDate is handed on as it came.
    QCOMPARE(Dialect(Engine::Oracle).bindValue(day), QVariant(day));
}

QTEST_GUILESS_MAIN(tst_Dialect)
#include "tst_dialect.moc"
