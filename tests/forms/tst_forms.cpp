/*
 * Drives a small report form with synthetic keys and mouse clicks, and checks focus movement,
 * command order, the guard against overlapping commands and the message shown for a failing one.
 * Each test or data row gets a new form from `init`, shown, active and with an empty log;
 * `cleanup` destroys it and compares the live windows with the list taken before the first test.
 * The form's fields and run handler append to one shared string list, so a single comparison
 * proves both what happened and in what order. Tests change what a command does by assigning a
 * function to `run`.
 */
#include <forms/globalform7.h>
#include <forms/numedit.h>
#include <forms/printform7.h>

#include "formtest.h"

#include <kolva/kolva.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using namespace kolva::forms;
using namespace kolva::forms::test;
using namespace Qt::StringLiterals;

namespace {

// Records when a field loses the focus (a filter field validates and stores then).
class ExitLog : public QObject
{
public:
    // The field is the parent, so the filter is destroyed with it. The log is held by reference,
    // which lets entries land among those of the run handler.
    ExitLog(QWidget *field, const QString &entry, QStringList &log)
        : QObject(field), m_entry(entry), m_log(log)
    {
        field->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_log << m_entry;
        // Returning false lets the event go on to the field, whose own focus handling still runs.
        return false;
    }

private:
    QString m_entry;
    QStringList &m_log;
};

// A report form in small: a memo, two fields, a grid and a run handler bound to both
// commands, which records what happens in order.
class TF_Teste : public TCF_Print_Form7
{
public:
    explicit TF_Teste(QWidget *parent = nullptr)
        : TCF_Print_Form7(parent)
    {
        setWindowTitle(u"Relatório de teste"_s);
        // Qt's default tab order follows creation order, and the rows of
        // `enterMovesToNextField_data` expect this same sequence, so a field inserted here changes
        // them too.
        memo = new QPlainTextEdit(clientArea());
        memo->setObjectName(u"edtLotes"_s);
        edit = new QLineEdit(clientArea());
        edit->setObjectName(u"edtLinha"_s);
        numero = new TNumEdit(clientArea());
        numero->setObjectName(u"edtNumero"_s);
        combo = new QComboBox(clientArea());
        combo->setObjectName(u"cbxLinha"_s);
        combo->setEditable(true);
        grid = new QTableView(clientArea());
        grid->setObjectName(u"grdCamaras"_s);
        // Three rows leave one above and one below the middle row; four columns are numbered 0 to
        // 3. `setModel` takes no ownership, hence the grid as parent.
        auto *model = new QStandardItemModel(3, 4, grid);
        grid->setModel(model);
        ultimo = new QLineEdit(clientArea());
        ultimo->setObjectName(u"edtUltimo"_s);
        auto *layout = new QGridLayout(clientArea());
        layout->addWidget(memo, 0, 0);
        layout->addWidget(edit, 1, 0);
        layout->addWidget(numero, 2, 0);
        layout->addWidget(combo, 3, 0);
        layout->addWidget(grid, 4, 0);
        layout->addWidget(ultimo, 5, 0);

        new ExitLog(memo, u"saida memo"_s, log);
        // This field reports its own exit through a signal, so it needs no event filter.
        connect(numero, &TNumEdit::OnExit, this, [this] { log << u"saida numero"_s; });
        // Both commands share one handler, which tells them apart by the sender.
        setEventoVisualizaFilho([this](QObject *sender) { B_VisualizaClick(sender); });
        setEventoImprimeFilho([this](QObject *sender) { B_VisualizaClick(sender); });
    }

    // The report form's own run handler, for both commands.
    void B_VisualizaClick(QObject *sender)
    {
        TCF_Print_Form7::B_VisualizaClick(sender);
        // Logged before `run`, so a run that throws still leaves its entry. An unexpected sender
        // gives "?" and fails the comparison.
        log << (sender == B_Visualiza ? u"visualiza"_s : sender == B_Imprime ? u"imprime"_s : u"?"_s);
        // Sampled in the middle of the command, since a test can look from outside only after the
        // click has returned.
        guardDuringRun = botaoClicado();
        if (run)
            run();
    }

    QPlainTextEdit *memo;
    QLineEdit *edit;
    TNumEdit *numero;
    QComboBox *combo;
    QTableView *grid;
    // Logs nothing when left, so `init` can park the focus here without adding entries to a test's
    // log.
    QLineEdit *ultimo;
    QStringList log;
    bool guardDuringRun = false;
    // Empty by default: the command then only logs itself.
    std::function<void()> run;
};

} // namespace

class tst_Forms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void frameLayout();
    void enterMovesToNextField_data();
    void enterMovesToNextField();
    void enterInGrid_data();
    void enterInGrid();
    void escapeLeavesWindowOpen();
    void commandLeavesFieldFirst();
    void secondCommandRefused();
    void failingCommandClearsGuard();
    void accessKeys_data();
    void accessKeys();
    void sairCloses();

private:
    std::unique_ptr<TF_Teste> m_form;
    QStringList m_baseline;
};

// Taken before any form exists, so windows that do not belong to the tests are not counted as
// leaks.
void tst_Forms::initTestCase()
{
    m_baseline = liveWindows();
}

void tst_Forms::init()
{
    m_form = std::make_unique<TF_Teste>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    m_form->ultimo->setFocus();
    // Moving the focus while the form is set up can log a field's exit; clearing last keeps that
    // out of the test.
    m_form->log.clear();
}

void tst_Forms::cleanup()
{
    // The form must go first, or it would itself be listed as a live window. A dialog left behind
    // fails the comparison even when hidden.
    m_form.reset();
    QCOMPARE(liveWindows(), m_baseline);
}

void tst_Forms::frameLayout()
{
    capture(m_form.get(), u"print-form"_s);
    QCOMPARE(m_form->Panel_ToolBar->height(), 37);
    QCOMPARE(m_form->ToolBar1->height(), 30);
    QCOMPARE(m_form->Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
    const QList<QToolButton *> buttons{m_form->B_Visualiza, m_form->B_Imprime, m_form->B_Sair};
    const QStringList captions{u"&Visualiza"_s, u"&Imprime"_s, u"&Sair"_s};
    const QStringList hints{u"Exibir o relatório em vídeo"_s, u"Imprimir o relatório"_s,
                            u"Fechar a janela"_s};
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons[i]->text(), captions[i]);
        QCOMPARE(buttons[i]->toolTip(), hints[i]);
        QCOMPARE(buttons[i]->size(), QSize(65, 26));
        QCOMPARE(buttons[i]->focusPolicy(), Qt::NoFocus);
        QVERIFY(buttons[i]->font().bold());
    }
    // In that order along the strip, the divider between print and close.
    QVERIFY(m_form->B_Visualiza->x() < m_form->B_Imprime->x());
    // Distances from the print button: its width of 65 puts the divider right after it, and 73 -
    // 65 leaves 8 pixels before the close button.
    QCOMPARE(m_form->Template_Separator2->x() - m_form->B_Imprime->x(), 65);
    QCOMPARE(m_form->B_Sair->x() - m_form->B_Imprime->x(), 73);
    // A single border: the window cannot be resized.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMinimizeButtonHint));
}

void tst_Forms::enterMovesToNextField_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("memo") << u"edtLotes"_s << u"edtLinha"_s;
    QTest::newRow("line edit") << u"edtLinha"_s << u"edtNumero"_s;
    QTest::newRow("numeric edit") << u"edtNumero"_s << u"cbxLinha"_s;
    QTest::newRow("combo box") << u"cbxLinha"_s << u"grdCamaras"_s;
}

void tst_Forms::enterMovesToNextField()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    auto *start = m_form->findChild<QWidget *>(from);
    auto *next = m_form->findChild<QWidget *>(to);
    start->setFocus();
    // The focus may sit in an inner widget of a compound field, so a descendant counts as well.
    QTRY_VERIFY(start->hasFocus() || start->isAncestorOf(QApplication::focusWidget()));
    // Filled for each row, not just the memo's, so a stray line break or character reaching the
    // memo shows up in the last check.
    m_form->memo->setPlainText(u"101"_s);
    m_form->memo->moveCursor(QTextCursor::End);
    press(Qt::Key_Return);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY2(focused == next || next->isAncestorOf(focused),
             qPrintable(focused ? focused->objectName() : u"nothing"_s));
    // Swallowed: no new line in the memo, nothing typed anywhere.
    QCOMPARE(m_form->memo->toPlainText(), u"101"_s);
}

void tst_Forms::enterInGrid_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("hidden"); // a hidden column, -1 none
    QTest::addColumn<int>("expected");
    QTest::newRow("next column") << 1 << -1 << 2;
    QTest::newRow("last wraps to first") << 3 << -1 << 0;
    QTest::newRow("hidden column skipped") << 1 << 2 << 3;
    // From column 3 the next is 0, which is hidden, so the move ends on 1.
    QTest::newRow("wraps past a hidden first") << 3 << 0 << 1;
}

void tst_Forms::enterInGrid()
{
    QFETCH(int, column);
    QFETCH(int, hidden);
    QFETCH(int, expected);
    QTableView *grid = m_form->grid;
    if (hidden >= 0)
        grid->setColumnHidden(hidden, true);
    grid->setFocus();
    // The middle row, so a move up or down would be noticed as well as a wrong column.
    grid->setCurrentIndex(grid->model()->index(1, column));
    QSignalSpy activated(grid, &QAbstractItemView::activated);
    press(Qt::Key_Return);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, expected));
    QVERIFY(grid->hasFocus());
    // The Enter still reached the grid.
    QCOMPARE(activated.size(), 1);
}

void tst_Forms::escapeLeavesWindowOpen()
{
    m_form->edit->setFocus();
    press(Qt::Key_Escape);
    QVERIFY(m_form->isVisible());
}

// The buttons have `Qt::NoFocus`, so a click does not by itself take the focus from the field. The
// form has to make the field exit before the handler runs, or the report would use a value not yet
// stored.
void tst_Forms::commandLeavesFieldFirst()
{
    m_form->memo->setFocus();
    QTRY_VERIFY(m_form->memo->hasFocus());
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(m_form->log, (QStringList{u"saida memo"_s, u"visualiza"_s}));

    m_form->log.clear();
    m_form->numero->setFocus();
    QTest::mouseClick(m_form->B_Imprime, Qt::LeftButton);
    QCOMPARE(m_form->log, (QStringList{u"saida numero"_s, u"imprime"_s}));
}

void tst_Forms::secondCommandRefused()
{
    int nested = 0;
    // Only the first run sends clicks. If the guard failed, the nested runs would end there and
    // show in the log instead of recursing without end.
    m_form->run = [&] {
        // Clicks that arrive while the run is under way.
        if (nested++ == 0) {
            QTest::mouseClick(m_form->B_Imprime, Qt::LeftButton);
            QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
        }
    };
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(m_form->log, QStringList{u"visualiza"_s});
    QVERIFY(m_form->guardDuringRun);
    QVERIFY(!m_form->botaoClicado());
    QCOMPARE(nested, 1);
    // Once it has ended, the next click runs.
    QTest::mouseClick(m_form->B_Imprime, Qt::LeftButton);
    QCOMPARE(m_form->log, (QStringList{u"visualiza"_s, u"imprime"_s}));
}

void tst_Forms::failingCommandClearsGuard()
{
    m_form->run = [] { throw kolva::Erro("ORA-00942: a tabela ou view não existe"); };
    QString shown;
    // Starts as true so that the check fails if the message box never appears.
    bool guardWhileShown = true;
    // Arranged before the click, because the click does not return until the modal box is closed.
    whenModal([&](QWidget *box) {
        guardWhileShown = m_form->botaoClicado();
        shown = answerMessageBox(box);
    }, "QMessageBox");
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(shown, u"ORA-00942: a tabela ou view não existe"_s);
    QVERIFY(!guardWhileShown);
    QVERIFY(!m_form->botaoClicado());

    // With nothing left to throw, a second entry in the log proves the form accepts commands again
    // after the failure.
    m_form->run = nullptr;
    QTest::mouseClick(m_form->B_Visualiza, Qt::LeftButton);
    QCOMPARE(m_form->log, (QStringList{u"visualiza"_s, u"visualiza"_s}));
}

void tst_Forms::accessKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("logged");
    QTest::newRow("Alt+V") << int(Qt::Key_V) << u"visualiza"_s;
    QTest::newRow("Alt+I") << int(Qt::Key_I) << u"imprime"_s;
}

void tst_Forms::accessKeys()
{
    QFETCH(int, key);
    QFETCH(QString, logged);
    m_form->edit->setFocus();
    // The key is sent to the line edit, yet must trigger the button whose caption marks that
    // letter with "&".
    press(Qt::Key(key), Qt::AltModifier);
    QTRY_COMPARE(m_form->log, QStringList{logged});
}

void tst_Forms::sairCloses()
{
    m_form->edit->setFocus();
    press(Qt::Key_S, Qt::AltModifier);
    // Closing only has to hide the window; `m_form` still owns the object until `cleanup`.
    QTRY_VERIFY(!m_form->isVisible());
}

QTEST_MAIN(tst_Forms)
#include "tst_forms.moc"
