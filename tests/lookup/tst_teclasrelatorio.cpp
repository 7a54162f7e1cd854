// The report windows as an inspector types into them, key by key through the window system's
// path (shortcuts first, an open drop-down list gets the keys): a refused date keeps the focus
// and stops the command, Ctrl+Enter is a new line in a memo while Enter moves on, R10's
// "Situação" takes the focus on its checked item and shows it, and Esc on the preview's open
// zoom list closes only the list.

#include "apoio.h"

#include "forms/dateedit.h"
#include "forms/preview7.h"
#include "lookup/lookup.h"

#include <generator.h>
#include <mapeamentocamara.h>
#include <registroph.h>

#include <forms/viewer.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace kolva;
using namespace kolva::lookupteste;
using namespace Qt::StringLiterals;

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

// A key as the window system hands it over: to the window with the focus (an open drop-down
// list is one), shortcuts tried first; with no window active, to the window under the pointer,
// as an X server without a window manager does after a message box.
QWindow *janelaDasTeclas(QWidget *sobPonteiro)
{
    return QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : sobPonteiro->window()->windowHandle();
}

// After a message box closes, a window manager gives the focus back to the window below it; the
// offscreen platform leaves that to the test.
void volta(QWidget *janela)
{
    if (!QApplication::activePopupWidget() && QApplication::activeWindow() != janela->window()) {
        janela->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(janela->window()));
    }
}

// Each word one gesture: "clique:NOME" on a control, a key ("tab", "backtab", "enter",
// "ctrl+enter", "esc", "left", "space", "ctrl+a", "del", "ctrl+z", "alt+down"), or text typed
// character by character. Before each one the window is given the activation back, unless the
// word starts with "!".
void executa(QWidget *janela, const QStringList &gestos)
{
    const QHash<QString, QKeyCombination> teclas = {
        {u"tab"_s, Qt::Key_Tab},
        {u"backtab"_s, Qt::ShiftModifier | Qt::Key_Backtab},
        {u"enter"_s, Qt::Key_Return},
        {u"ctrl+enter"_s, Qt::ControlModifier | Qt::Key_Return},
        {u"esc"_s, Qt::Key_Escape},
        {u"left"_s, Qt::Key_Left},
        {u"space"_s, Qt::Key_Space},
        {u"ctrl+a"_s, Qt::ControlModifier | Qt::Key_A},
        {u"del"_s, Qt::Key_Delete},
        {u"ctrl+z"_s, Qt::ControlModifier | Qt::Key_Z},
        {u"alt+down"_s, Qt::AltModifier | Qt::Key_Down},
    };
    for (QString gesto : gestos) {
        if (gesto.startsWith(u'!'))
            gesto.remove(0, 1);
        else
            volta(janela);
        if (gesto.startsWith(u"clique:"_s)) {
            auto *alvo = janela->findChild<QWidget *>(gesto.mid(7));
            QVERIFY2(alvo, qPrintable(gesto));
            QTest::mouseClick(alvo, Qt::LeftButton, {}, alvo->rect().center());
        } else if (teclas.contains(gesto)) {
            const QKeyCombination t = teclas.value(gesto);
            QTest::keyClick(janelaDasTeclas(janela), t.key(), t.keyboardModifiers());
        } else {
            for (const QChar c : gesto)
                QTest::keyClick(janelaDasTeclas(janela), c.toLatin1());
        }
    }
}

// What the user sees in a control: a memo's lines, a date's text, a radio group's checked item.
QString textoDe(const QWidget *controle)
{
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(controle))
        return memo->toPlainText();
    if (auto *edit = qobject_cast<const QLineEdit *>(controle))
        return edit->displayText();
    if (auto *grupo = qobject_cast<const QGroupBox *>(controle)) {
        for (const QRadioButton *item : grupo->findChildren<QRadioButton *>()) {
            if (item->isChecked())
                return item->text();
        }
        return {};
    }
    return u"<%1>"_s.arg(QString::fromLatin1(controle->metaObject()->className()));
}

std::unique_ptr<forms::TCF_Print_Form7> janelaDo(const QString &relatorio)
{
    if (relatorio == u"R08"_s)
        return std::make_unique<reports::r08::TF_RMapeamentoCamaraResfriamentoV6>();
    return std::make_unique<reports::r10::TF_RMapaRegistroPHV6>();
}

} // namespace

class tst_TeclasRelatorio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { lookup::CriaPesquisas(nullptr); }
    void cleanupTestCase() { lookup::LiberaPesquisas(); }
    void cleanup() { QCOMPARE(janelasVisiveis(), QStringList()); }

    void digitacao_data();
    void digitacao();
};

void tst_TeclasRelatorio::digitacao_data()
{
    QTest::addColumn<QString>("relatorio");
    QTest::addColumn<QString>("roteiro"); // "visualiza": the command; the gestures after it are in the preview
    QTest::addColumn<QString>("foco");    // the control with the focus at the end; empty: not checked
    QTest::addColumn<QString>("campo");   // a control and what it shows at the end
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("aviso");   // a part of the one message shown; empty: none
    QTest::addColumn<QString>("previa");  // "": no preview; "aberta"/"fechada" after its gestures

    const QString data = u"cxDateEditDataAbate"_s;
    // The window opens on the sample plant's slaughter day, which has a report to show.
    const QString diaDaAmostra = u"10/11/2026"_s;
    const QString incompleta = u"A data 09/11/26__ está incompleta."_s;
    for (const QString &r : {u"R08"_s, u"R10"_s}) {
        const auto linha = [&](const QString &caso) -> QTestData & {
            return QTest::newRow(qPrintable(r + u": "_s + caso)) << r;
        };
        linha(u"data incompleta e Visualiza: nada roda, o foco fica na data"_s)
            << u"clique:cxDateEditDataAbate ctrl+a del 091126 visualiza"_s << data << data << diaDaAmostra
            << incompleta << QString();
        linha(u"data incompleta e Tab: o foco fica na data"_s)
            << u"clique:cxDateEditDataAbate ctrl+a del 091126 tab"_s << data << data << diaDaAmostra
            << incompleta << QString();
        linha(u"data incompleta, Tab, e o que se digita vai para a data"_s)
            << u"clique:cxDateEditDataAbate ctrl+a del 091126 tab 09112026 tab"_s << u"edtDestinos"_s << data
            << u"09/11/2026"_s << incompleta << QString();
        linha(u"data certa e Visualiza mostra o relatório"_s)
            << u"clique:cxDateEditDataAbate visualiza"_s << QString() << data << diaDaAmostra << QString()
            << u"aberta"_s;
        linha(u"Ctrl+Enter na habilitação"_s)
            << u"clique:edtDestinos SIF ctrl+enter UE"_s << u"edtDestinos"_s << u"edtDestinos"_s
            << u"SIF\nUE"_s << QString() << QString();
        linha(u"Ctrl+Enter no lote"_s) << u"clique:edtLote 12 ctrl+enter 13"_s << u"edtLote"_s << u"edtLote"_s
                                       << u"12\n13"_s << QString() << QString();
        linha(u"Ctrl+Enter na câmara"_s) << u"clique:edtCamara 3 ctrl+enter 4"_s << u"edtCamara"_s
                                         << u"edtCamara"_s << u"3\n4"_s << QString() << QString();
        linha(u"Enter na habilitação passa ao lote"_s) << u"clique:edtDestinos SIF enter"_s << u"edtLote"_s
                                                        << u"edtDestinos"_s << u"SIF"_s << QString() << QString();
        linha(u"Esc na lista de zoom aberta fecha só a lista"_s)
            << u"clique:edtLote visualiza ctrl+z alt+down esc"_s << QString() << u"edtLote"_s << QString()
            << QString() << u"aberta"_s;
    }
    QTest::newRow("R08: Enter na câmara passa a Exibir Conforme Para")
        << u"R08"_s << u"clique:edtCamara 3 enter"_s << u"chkExibirConformePara"_s << u"edtCamara"_s << u"3"_s
        << QString() << QString();
    QTest::newRow("R10: data incompleta e Enter: o foco fica na data")
        << u"R10"_s << u"clique:cxDateEditDataAbate ctrl+a del 091126 enter"_s << data << data << diaDaAmostra
        << incompleta << QString();
    // The window system has not given the window its activation back after the message box, yet
    // the keys reach the date: the form's key rules still hold.
    QTest::newRow("R10: data incompleta, Tab, e a data certa antes de a janela voltar a ser ativa")
        << u"R10"_s << u"clique:cxDateEditDataAbate ctrl+a del 091126 tab !09112026 !enter"_s << u"edtDestinos"_s
        << data << u"09/11/2026"_s << incompleta << QString();
    QTest::newRow("R10: Enter na câmara entra na situação em Todas")
        << u"R10"_s << u"clique:edtCamara 3 enter"_s << u"rgSituacao_2"_s << u"rgSituacao"_s << u"Todas"_s
        << QString() << QString();
    QTest::newRow("R10: Espaço em Todas não muda a situação")
        << u"R10"_s << u"clique:edtCamara enter space"_s << u"rgSituacao_2"_s << u"rgSituacao"_s << u"Todas"_s
        << QString() << QString();
    QTest::newRow("R10: a situação é uma parada só, de ida e de volta")
        << u"R10"_s << u"clique:edtCamara enter tab backtab"_s << u"rgSituacao_2"_s << u"rgSituacao"_s
        << u"Todas"_s << QString() << QString();
    QTest::newRow("R10: a seta escolhe, e a volta cai no item escolhido")
        << u"R10"_s << u"clique:edtCamara enter left tab backtab"_s << u"rgSituacao_1"_s << u"rgSituacao"_s
        << u"Não Conforme"_s << QString() << QString();
    QTest::newRow("R10: Esc com a lista de zoom fechada fecha a prévia")
        << u"R10"_s << u"clique:edtLote visualiza ctrl+z alt+down esc esc"_s << QString() << u"edtLote"_s
        << QString() << QString() << u"fechada"_s;
}

void tst_TeclasRelatorio::digitacao()
{
    QFETCH(QString, relatorio);
    QFETCH(QString, roteiro);
    QFETCH(QString, foco);
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QString, aviso);
    QFETCH(QString, previa);

    SessaoTeste sessao(u"sqlite"_s);
    const auto janela = janelaDo(relatorio);
    janela->show();
    QVERIFY(QTest::qWaitForWindowActive(janela.get()));
    controle<forms::TDateEdit>(*janela, "cxDateEditDataAbate")->setDate(embedded::sampleSlaughterDate());

    QStringList gestos = roteiro.split(u' ', Qt::SkipEmptyParts);
    const qsizetype comando = gestos.indexOf(u"visualiza"_s);
    const QStringList naPrevia = comando < 0 ? QStringList() : gestos.mid(comando + 1);
    if (comando >= 0)
        gestos = gestos.mid(0, comando);

    Mensagens mensagens;
    executa(janela.get(), gestos);
    QString estadoPrevia;
    if (comando >= 0) {
        Modal naJanela([&](QWidget *modal) {
            auto *p = qobject_cast<forms::TCF_Preview7 *>(modal);
            if (!p || !p->executed() || p->ppViewer1->isProducing() || QApplication::activeWindow() != p)
                return false;
            executa(p, naPrevia);
            const bool listaAberta = p->AdrockComboBox1->view()->isVisible();
            estadoPrevia = !p->isVisible() ? u"fechada"_s : listaAberta ? u"lista aberta"_s : u"aberta"_s;
            if (p->isVisible())
                p->close();
            return true;
        }, 30000);
        QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
        QVERIFY(!janela->botaoClicado());
    }
    QCOMPARE(estadoPrevia, previa);

    if (!foco.isEmpty()) {
        volta(janela.get());
        QWidget *focado = QApplication::focusWidget();
        QCOMPARE(focado ? focado->objectName() : u"<nenhum>"_s, foco);
        // A button with the focus shows it: the window paints it otherwise once the focus leaves.
        if (auto *botao = qobject_cast<QAbstractButton *>(focado)) {
            const QImage comFoco = botao->grab().toImage();
            if (relatorio == u"R10"_s)
                janela->grab().save(pastaCapturas() + u"/situacao-com-foco.png"_s);
            botao->clearFocus();
            QVERIFY2(botao->grab().toImage() != comFoco, "o foco não aparece no botão");
        }
    }
    QCOMPARE(textoDe(controle<QWidget>(*janela, qPrintable(campo))), texto);
    if (aviso.isEmpty()) {
        QCOMPARE(mensagens.textos(), QStringList());
    } else {
        QCOMPARE(mensagens.textos().size(), 1);
        QVERIFY2(mensagens.textos().first().contains(aviso), qPrintable(mensagens.textos().first()));
    }
    janela->close();
}

QTEST_MAIN(tst_TeclasRelatorio)
#include "tst_teclasrelatorio.moc"
