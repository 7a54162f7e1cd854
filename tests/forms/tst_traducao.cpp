// Qt's own texts in Portuguese: the print dialog and a text field's context menu with Qt's pt_BR
// translations installed, a host's own translation left alone, English again once removed.

#include <traducao.h>

#include "formtest.h"

#include <QGroupBox>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTranslator>

using namespace kolva::session;
using namespace kolva::forms::test;
using namespace Qt::StringLiterals;

namespace {

// The captions of a text field's context menu, without their shortcuts; a picture of it under
// the name given.
QStringList menuDeContexto(const QString &captura = QString())
{
    QLineEdit campo(u"texto"_s);
    std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
    if (!captura.isEmpty())
        capture(menu.get(), captura);
    QStringList textos;
    for (const QAction *acao : menu->actions()) {
        if (!acao->isSeparator())
            textos.append(acao->text().section(u'\t', 0, 0));
    }
    return textos;
}

// The print dialog's title, buttons and group titles.
QStringList dialogoDeImpressao(const QString &captura = QString())
{
    QPrinter impressora;
    QPrintDialog dialogo(&impressora);
    if (!captura.isEmpty())
        capture(&dialogo, captura);
    QStringList textos{dialogo.windowTitle()};
    for (const QPushButton *b : dialogo.findChildren<QPushButton *>())
        textos.append(b->text());
    for (const QGroupBox *g : dialogo.findChildren<QGroupBox *>())
        textos.append(g->title());
    return textos;
}

} // namespace

class tst_Traducao : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textosDoQt_data();
    void textosDoQt();
    void traducaoDoHospedeiroFica();
};

void tst_Traducao::textosDoQt_data()
{
    QTest::addColumn<bool>("menu"); // else the print dialog
    QTest::addColumn<QStringList>("portugues");
    QTest::addColumn<QStringList>("ingles");
    QTest::newRow("menu de contexto de um campo") << true
        << QStringList{u"&Desfazer"_s, u"&Refazer"_s, u"Recor&tar"_s, u"&Copiar"_s, u"C&olar"_s,
                       u"Excluir"_s, u"Selecionar tudo"_s}
        << QStringList{u"&Undo"_s, u"&Redo"_s, u"Cu&t"_s, u"&Copy"_s, u"&Paste"_s, u"Delete"_s,
                       u"Select All"_s};
    QTest::newRow("diálogo de impressão") << false
        << QStringList{u"Imprimir"_s, u"&Imprimir"_s, u"Cancelar"_s, u"&Opções >>"_s, u"Impressora"_s,
                       u"Intervalo de impressão"_s}
        << QStringList{u"Print"_s, u"&Print"_s, u"Cancel"_s, u"&Options >>"_s, u"Printer"_s,
                       u"Print range"_s};
}

void tst_Traducao::textosDoQt()
{
    QFETCH(bool, menu);
    QFETCH(QStringList, portugues);
    QFETCH(QStringList, ingles);
    const auto vistos = [menu] { return menu ? menuDeContexto() : dialogoDeImpressao(); };
    const auto contem = [](const QStringList &todos, const QStringList &esperados) {
        for (const QString &t : esperados) {
            if (!todos.contains(t))
                return false;
        }
        return true;
    };
    QVERIFY2(contem(vistos(), ingles), qPrintable(vistos().join(u" | "_s)));

    QTranslator *traducao = instalaTraducaoQt();
    QVERIFY(traducao);
    QVERIFY2(contem(vistos(), portugues), qPrintable(vistos().join(u" | "_s)));
    menu ? menuDeContexto(u"menu-de-contexto"_s) : dialogoDeImpressao(u"dialogo-de-impressao"_s);
    // Asked again, nothing more is installed: the texts come translated already.
    QVERIFY(!instalaTraducaoQt());

    removeTraducaoQt(traducao);
    QVERIFY2(contem(vistos(), ingles), qPrintable(vistos().join(u" | "_s)));
}

void tst_Traducao::traducaoDoHospedeiroFica()
{
    // A host that speaks German keeps its language.
    QTranslator doHospedeiro;
    QVERIFY(doHospedeiro.load(u"qtbase_de"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QVERIFY(QCoreApplication::installTranslator(&doHospedeiro));
    QVERIFY(!instalaTraducaoQt());
    QCOMPARE(menuDeContexto().first(), QCoreApplication::translate("QLineEdit", "&Undo"));
    QVERIFY(menuDeContexto().first() != u"&Undo"_s);
    QVERIFY(menuDeContexto().first() != u"&Desfazer"_s);
    QCoreApplication::removeTranslator(&doHospedeiro);
}

QTEST_MAIN(tst_Traducao)
#include "tst_traducao.moc"
