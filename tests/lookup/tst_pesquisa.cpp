// The search line of the lookups and the integer rule of the filter lists, without a database.

#include "lookup/filtrorelatorio.h"
#include "lookup/pesquisa.h"

#include <kolva/kolva.h>

#include <QTest>

using namespace kolva::lookup;
using namespace kolva::lookup::detail;
using namespace Qt::StringLiterals;

// Caixa is a column of the linhaPesquisa table, whose cells QTest stores by metatype. The macro
// must stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(kolva::lookup::detail::Caixa)

class tst_Pesquisa : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linhaPesquisa_data();
    void linhaPesquisa();
    void trocaClausulas();
    void converteInteiro_data();
    void converteInteiro();
};

// The LIKE operators cast the column and put % around the word, while the comparisons use the bare
// column and the word alone. Either way the word goes into the bound value and the clause holds
// only the placeholder.
void tst_Pesquisa::linhaPesquisa_data()
{
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<Caixa>("caixa");
    QTest::addColumn<QString>("operador");
    QTest::addColumn<QString>("palavra");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QVariant>("valor");

    const QString upper = u"WHERE Upper(CAST(\"Descrição\" AS VARCHAR(4000))) "_s;
    QTest::newRow("contendo") << u"Descrição"_s << Caixa::Maiusculas << u"Contendo"_s << u"união"_s
                              << upper + u"LIKE :PALAVRA_PESQUISA"_s << QVariant(u"%UNIÃO%"_s);
    // The word loses its blanks, tabs and line ends on both sides before the % is added, so " \tch
    // \r\n" gives CH%.
    QTest::newRow("iniciado, aparada") << u"Descrição"_s << Caixa::Maiusculas << u"Iniciado"_s
                                       << u" \tch \r\n"_s << upper + u"LIKE :PALAVRA_PESQUISA"_s
                                       << QVariant(u"CH%"_s);
    QTest::newRow("finalizado, minúsculas")
        << u"Descrição"_s << Caixa::Minusculas << u"Finalizado"_s << u"ILE"_s
        << u"WHERE Lower(CAST(\"Descrição\" AS VARCHAR(4000))) LIKE :PALAVRA_PESQUISA"_s
        << QVariant(u"%ile"_s);
    // Wildcards in the word are not escaped: _H% between the two added signs gives %_H%%.
    QTest::newRow("curingas mantidos") << u"Destino"_s << Caixa::Identico << u"Contendo"_s
                                       << u"_H%"_s
                                       << u"WHERE CAST(\"Destino\" AS VARCHAR(4000)) LIKE :PALAVRA_PESQUISA"_s
                                       << QVariant(u"%_H%%"_s);
    QTest::newRow("comparação idêntica: coluna nua") << u"Código"_s << Caixa::Identico << u">="_s
                                                     << u"105"_s
                                                     << u"WHERE \"Código\" >= :PALAVRA_PESQUISA"_s
                                                     << QVariant(u"105"_s);
    // Two blanks trim to nothing, and the comparison then binds a null string, not an empty one.
    QTest::newRow("palavra vazia comparada é nula")
        << u"Destino"_s << Caixa::Identico << u"="_s << u"  "_s
        << u"WHERE \"Destino\" = :PALAVRA_PESQUISA"_s << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("palavra com aspas fica no valor")
        << u"Destino"_s << Caixa::Identico << u"<>"_s << u"x' OR '1'='1"_s
        << u"WHERE \"Destino\" <> :PALAVRA_PESQUISA"_s << QVariant(u"x' OR '1'='1"_s);
    // Quotes inside the name are doubled before the whole is quoted: Nome "x" becomes "Nome
    // ""x""".
    QTest::newRow("coluna com aspas dobradas")
        << u"Nome \"x\""_s << Caixa::Identico << u"="_s << u"a"_s
        << u"WHERE \"Nome \"\"x\"\"\" = :PALAVRA_PESQUISA"_s << QVariant(u"a"_s);
}

void tst_Pesquisa::linhaPesquisa()
{
    QFETCH(QString, coluna);
    QFETCH(Caixa, caixa);
    QFETCH(QString, operador);
    QFETCH(QString, palavra);
    QFETCH(QString, linha);
    QFETCH(QVariant, valor);
    QVariant vinculado;
    // The qualifier is needed because the slot of the same name hides the function here. This call
    // also fills vinculado, so it must precede the checks below.
    QCOMPARE(detail::linhaPesquisa(coluna, caixa, operador, palavra, &vinculado), linha);
    // toString() is empty for a null value too, so only this check tells null from an empty word.
    QCOMPARE(vinculado.isNull(), valor.isNull());
    QCOMPARE(vinculado.toString(), valor.toString());
}

void tst_Pesquisa::trocaClausulas()
{
    // The candidate may itself mention a marker: the wrapper's own (last) markers are used.
    QStringList linhas = {u"SELECT * FROM ("_s, u"SELECT 1 X FROM DUAL /* Clausula WHERE */"_s,
                          u") T"_s, marcadorWhere(), marcadorOrderBy()};
    // No clause stands below the marker yet, so this one is inserted; the later WHERE b takes its
    // place instead of adding a second line.
    trocaClausulaWhere(linhas, u"WHERE a"_s);
    trocaOrdenacao(linhas, u"X"_s);
    trocaClausulaWhere(linhas, u"WHERE b"_s);
    QCOMPARE(linhas, (QStringList{u"SELECT * FROM ("_s, u"SELECT 1 X FROM DUAL /* Clausula WHERE */"_s,
                                  u") T"_s, marcadorWhere(), u"WHERE b"_s, marcadorOrderBy(),
                                  u"ORDER BY \"X\""_s}));
    // Only the line below the ORDER BY marker changes. Index 4 is the WHERE clause, which must
    // survive the new order.
    trocaOrdenacao(linhas, u"Y"_s);
    QCOMPARE(linhas.mid(4), (QStringList{u"WHERE b"_s, marcadorOrderBy(), u"ORDER BY \"Y\""_s}));
}

// valor counts only in accepted rows; refused ones carry 0 as a filler. Blanks pass on the left
// only, and 2147483648 is refused for being one above the largest int.
void tst_Pesquisa::converteInteiro_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<bool>("aceita");
    QTest::addColumn<int>("valor");
    QTest::newRow("simples") << u"12"_s << true << 12;
    QTest::newRow("brancos à esquerda") << u"   7"_s << true << 7;
    QTest::newRow("sinais") << u"-3"_s << true << -3;
    QTest::newRow("máximo") << u"2147483647"_s << true << 2147483647;
    QTest::newRow("branco à direita") << u"12 "_s << false << 0;
    QTest::newRow("letra") << u"12a"_s << false << 0;
    QTest::newRow("decimal") << u"1,5"_s << false << 0;
    QTest::newRow("estouro") << u"2147483648"_s << false << 0;
    QTest::newRow("só sinal") << u"-"_s << false << 0;
}

void tst_Pesquisa::converteInteiro()
{
    QFETCH(QString, linha);
    QFETCH(bool, aceita);
    QFETCH(int, valor);
    try {
        const int lido = kolva::lookup::converteInteiro(linha);
        // Reached only if nothing was thrown, so a refused line that converts anyway fails here.
        QVERIFY(aceita);
        QCOMPARE(lido, valor);
    } catch (const kolva::Erro &e) {
        QVERIFY(!aceita);
        // The message quotes the line as given, blanks included: "12 " is reported as '12 '.
        QCOMPARE(QString::fromUtf8(e.what()), u"'%1' is not a valid integer value"_s.arg(linha));
    }
}

QTEST_GUILESS_MAIN(tst_Pesquisa)
#include "tst_pesquisa.moc"
