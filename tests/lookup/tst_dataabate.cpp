// The slaughter date of the report form as a user types it: day first, from an empty field and
// over a date already there (after a click, Tab or Enter), emptied with the keyboard, and
// refused with a message when the typed date does not exist or is left unfinished. What the
// run and the lot lookup then read from it.

#include "apoio.h"

#include "forms/dateedit.h"
#include "lookup/filtrorelatorio.h"
#include "lookup/lookup.h"

#include <mapeamentocamara.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

using namespace kolva;
using namespace kolva::lookupteste;
using namespace Qt::StringLiterals;
using reports::r08::TF_RMapeamentoCamaraResfriamentoV6;

namespace {

// Message boxes shown while a test runs: each one's text, answered with OK.
class Mensagens
{
public:
    Mensagens()
        : m_vigia([this](QWidget *janela) {
              auto *caixa = qobject_cast<QMessageBox *>(janela);
              if (caixa && caixa->isVisible()) {
                  m_textos.append(caixa->text());
                  caixa->accept();
              }
              return false; // keep watching
          })
    {
    }
    const QStringList &textos() const { return m_textos; }

private:
    QStringList m_textos;
    Modal m_vigia;
};

// Keys as the user presses them, each word one gesture: "clique" on the field (on its year),
// "tab", "enter", "ctrl+a", "del", "bs"; any other word is typed character by character.
void executa(QWidget *janela, forms::TDateEdit *campo, const QString &roteiro)
{
    for (const QString &gesto : roteiro.split(u' ', Qt::SkipEmptyParts)) {
        QWidget *foco = QApplication::focusWidget() ? QApplication::focusWidget() : janela;
        if (gesto == u"clique"_s)
            QTest::mouseClick(campo, Qt::LeftButton, {}, QPoint(campo->width() * 2 / 3, campo->height() / 2));
        else if (gesto == u"tab"_s)
            QTest::keyClick(foco, Qt::Key_Tab);
        else if (gesto == u"enter"_s)
            QTest::keyClick(foco, Qt::Key_Return);
        else if (gesto == u"ctrl+a"_s)
            QTest::keyClick(foco, Qt::Key_A, Qt::ControlModifier);
        else if (gesto == u"del"_s)
            QTest::keyClick(foco, Qt::Key_Delete);
        else if (gesto == u"bs"_s)
            QTest::keyClick(foco, Qt::Key_Backspace);
        else
            QTest::keyClicks(foco, gesto);
    }
}

} // namespace

class tst_DataAbate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { lookup::CriaPesquisas(nullptr); }
    void cleanupTestCase() { lookup::LiberaPesquisas(); }
    void cleanup() { QCOMPARE(janelasVisiveis(), QStringList()); }

    void digitacao_data();
    void digitacao();
    void vaziaNaPesquisaDeLotes();
    void calendario();
};

void tst_DataAbate::digitacao_data()
{
    QTest::addColumn<QDate>("inicial");
    QTest::addColumn<QString>("roteiro");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QString>("mensagem"); // a part of the refusal's text; empty: none shown

    const QDate antes(2026, 3, 5);
    const QDate dia(2026, 11, 10);
    // The line list has the focus first; the date is next in the tab order.
    QTest::newRow("vazia, Tab e a data") << QDate() << u"tab 10112026"_s << u"10/11/2026"_s << dia << QString();
    QTest::newRow("vazia, clique e a data") << QDate() << u"clique 10112026"_s << u"10/11/2026"_s << dia << QString();
    QTest::newRow("preenchida, clique e a data") << antes << u"clique 10112026"_s << u"10/11/2026"_s << dia << QString();
    QTest::newRow("preenchida, Tab e a data") << antes << u"tab 10112026"_s << u"10/11/2026"_s << dia << QString();
    QTest::newRow("preenchida, Enter e a data") << antes << u"enter 10112026"_s << u"10/11/2026"_s << dia << QString();
    QTest::newRow("só o dia, e sai") << antes << u"tab 28 tab"_s << u"28/03/2026"_s << QDate(2026, 3, 28) << QString();
    // 31/11 on the way to 31/12 is no refusal: the date is not finished yet.
    QTest::newRow("dia 31 antes do mês") << dia << u"tab 31122026"_s << u"31/12/2026"_s << QDate(2026, 12, 31) << QString();
    QTest::newRow("Ctrl+A e Delete esvaziam") << antes << u"tab ctrl+a del"_s << u"__/__/____"_s << QDate() << QString();
    QTest::newRow("Ctrl+A e Backspace esvaziam") << antes << u"clique ctrl+a bs tab"_s << u"__/__/____"_s << QDate() << QString();
    QTest::newRow("esvaziada e digitada de novo") << antes << u"tab ctrl+a del 10112026"_s << u"10/11/2026"_s << dia << QString();
    QTest::newRow("31/02 recusada") << antes << u"tab 31022026"_s << u"05/03/2026"_s << antes << u"A data 31/02/2026 não existe."_s;
    QTest::newRow("31/02 recusada, vazia antes") << QDate() << u"tab 31022026"_s << u"__/__/____"_s << QDate() << u"A data 31/02/2026 não existe."_s;
    QTest::newRow("incompleta ao sair") << antes << u"tab ctrl+a del 1011 tab"_s << u"05/03/2026"_s << antes << u"A data 10/11/____ está incompleta."_s;
    // Typing overwrites: what is not typed over stays.
    QTest::newRow("dia e mês, e sai") << antes << u"tab 1011 tab"_s << u"10/11/2026"_s << dia << QString();
}

void tst_DataAbate::digitacao()
{
    QFETCH(QDate, inicial);
    QFETCH(QString, roteiro);
    QFETCH(QString, texto);
    QFETCH(QDate, data);
    QFETCH(QString, mensagem);
    SessaoTeste sessao(u"sqlite"_s);
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    auto *campo = controle<forms::TDateEdit>(janela, "cxDateEditDataAbate");
    campo->setDate(inicial);
    controle<QComboBox>(janela, "DBLookupComboBoxLinha")->setFocus();

    Mensagens mensagens;
    executa(&janela, campo, roteiro);

    QCOMPARE(campo->displayText(), texto);
    QCOMPARE(campo->date(), data);
    // The run reads the same date; an empty field is no date at all.
    QCOMPARE(janela.parametros().data, data);
    if (mensagem.isEmpty()) {
        QCOMPARE(mensagens.textos(), QStringList());
    } else {
        QCOMPARE(mensagens.textos().size(), 1);
        QVERIFY2(mensagens.textos().first().contains(mensagem), qPrintable(mensagens.textos().first()));
        QVERIFY(mensagens.textos().first().contains(u"A data anterior foi mantida."_s));
    }
    janela.close();
}

void tst_DataAbate::vaziaNaPesquisaDeLotes()
{
    // Emptied with the keyboard, the date makes the lot lookup ask for one.
    SessaoTeste sessao(u"sqlite"_s);
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    auto *campo = controle<forms::TDateEdit>(janela, "cxDateEditDataAbate");
    QVERIFY(campo->date().isValid());
    executa(&janela, campo, u"clique ctrl+a del"_s);
    janela.grab().save(pastaCapturas() + u"/data-do-abate-vazia.png"_s);
    Mensagens mensagens;
    QTest::mouseClick(controle<QToolButton>(janela, "btnLote"), Qt::LeftButton);
    QCOMPARE(mensagens.textos(), QStringList{u"Atenção! Informe a Data do Abate antes de informar o Lote. "_s});
    janela.close();
}

void tst_DataAbate::calendario()
{
    SessaoTeste sessao(u"sqlite"_s);
    TF_RMapeamentoCamaraResfriamentoV6 janela;
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    auto *campo = controle<forms::TDateEdit>(janela, "cxDateEditDataAbate");
    campo->setDate({});
    executa(&janela, campo, u"clique"_s);
    // F4 opens it on today; a day picked with the keyboard becomes the date.
    QTest::keyClick(campo, Qt::Key_F4);
    QCalendarWidget *calendario = campo->calendar();
    QVERIFY(QTest::qWaitForWindowExposed(calendario->window()));
    QCOMPARE(calendario->selectedDate(), QDate::currentDate());
    QCOMPARE(calendario->locale().language(), QLocale::Portuguese);
    calendario->setSelectedDate(QDate(2026, 11, 10));
    calendario->grab().save(pastaCapturas() + u"/calendario.png"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!calendario->isVisible());
    QCOMPARE(campo->date(), QDate(2026, 11, 10));
    QCOMPARE(campo->displayText(), u"10/11/2026"_s);
    QCOMPARE(QApplication::focusWidget(), campo);
    janela.grab().save(pastaCapturas() + u"/data-do-abate.png"_s);
    janela.close();
}

QTEST_MAIN(tst_DataAbate)
#include "tst_dataabate.moc"
