/*
 * Shows a report, or pages read back from an archive, in a modal window with paging, zoom, search
 * and printing. Each way of opening gives the viewer its source first and then enters the dialog's
 * loop. Showing the window focuses the page field, and entering that field queues the production
 * of the report. After that the buttons, menu and keys steer the viewer, while its page and status
 * signals write the page field and the status line. Two flags keep a repeated entry of the field
 * from queueing or repeating a finished production.
 */
#include "forms/preview7.h"

#include "forms/errorbox.h"
#include "forms/globalform7.h"
#include "forms/icons_p.h"
#include "forms/numedit.h"
#include "forms/printform7.h"

#include <report/archive.h>
#include <report/report.h>
#include "forms/viewer.h"

#include <kolva/kolva.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kolva::forms {

// Names the preview constructed last. Each constructor overwrites it, so with two windows alive it
// points to the newer one.
TCF_Preview7 *CF_Preview7 = nullptr;

namespace {

using detail::Picture;

const QColor kNavy(0, 0, 128);

QFrame *loweredBox(const QString &name, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    box->setFrameShape(QFrame::Panel);
    box->setFrameShadow(QFrame::Sunken);
    return box;
}

QLabel *boxCaption(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kNavy);
    label->setPalette(palette);
    label->move(8, 3);
    return label;
}

QToolButton *pictureButton(const QString &name, const QString &caption, const QString &hint,
                           Picture which, QWidget *parent)
{
    QToolButton *button = speedButton(name, caption, hint, parent);
    button->setIcon(detail::picture(which));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(65, 50);
    return button;
}

QToolButton *pageButton(const QString &name, const QString &hint, Picture which, int left,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // Without focus of its own, a page button leaves the focus in the page field, so a click does
    // not run the field's exit handler and its jump to the typed page.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(detail::picture(which));
    button->setIconSize(QSize(16, 16));
    button->setGeometry(left, 20, 25, 25);
    return button;
}

QAction *menuItem(const QString &name, const QString &text, const QKeySequence &shortcut,
                  QMenu *menu)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

QString defaultPdfFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The location comes back empty when the system cannot determine it; the home folder then
    // takes its place.
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(u"Report.pdf"_s);
}

QString defaultArchiveFile()
{
    // Takes the folder from the PDF default, so both files land side by side and share the
    // fallback to the home folder.
    return QFileInfo(defaultPdfFile()).dir().filePath(u"ReportArchive.raf"_s);
}

bool AbreArquivoRelatorio(const QString &fileName, QWidget *parent)
{
    std::shared_ptr<report::Document> pages;
    // The archive's own exception is turned into the library's error type before it leaves the
    // lambda. The pages are held outside it so they survive the call.
    const bool read = executaEvento(parent, [&] {
        try {
            pages = report::loadArchive(fileName);
        } catch (const report::ArchiveError &e) {
            throw kolva::Erro(e.message().toStdString());
        }
    });
    // A failed read and an empty result both end here, before a window is built.
    if (!read || !pages)
        return false;
    // The window can live on the stack because Execute returns only when the dialog's loop has
    // ended. The true result therefore comes after the user has closed the preview.
    TCF_Preview7 preview(parent);
    preview.setWindowTitle(pages->info().title.isEmpty() ? QFileInfo(fileName).fileName() : pages->info().title);
    preview.Execute(pages);
    return true;
}

QStringList TCF_Preview7::zoomItems()
{
    // The order is a contract: the zoom handler switches on the position in this list, and
    // FormShow selects entry 0 as page width. Adding or moving an entry means changing both.
    return {u"Largura da Página"_s, u"Página Inteira"_s, u"Tamanho Normal"_s, u"10%"_s,
            u"25%"_s, u"50%"_s, u"75%"_s, u"100%"_s, u"150%"_s};
}

// C++ builds the members in the order the class declares them, whatever the order written here.
// ToolBar1, Panel4, Panel2, Panel3 and Panel1 must therefore be declared before the children that
// take them as parent.
TCF_Preview7::TCF_Preview7(QWidget *parent)
    : QDialog(parent)
    , ToolBar1(new QFrame(this))
    , B_Sair(pictureButton(u"B_Sair"_s, u"&Sair"_s, u"Fechar a janela"_s, Picture::Door, ToolBar1))
    , B_Imprime(pictureButton(u"B_Imprime"_s, u"&Imprime"_s, u"Imprimir o relatório"_s,
                              Picture::Printer, ToolBar1))
    , ToolButton7(new QWidget(ToolBar1))
    , Panel4(new QWidget(ToolBar1))
    , Panel2(loweredBox(u"Panel2"_s, Panel4))
    , Label2(boxCaption(u"Label2"_s, u"Paginação"_s, Panel2))
    , SpeedButton3(pageButton(u"SpeedButton3"_s, u"Primeira página"_s, Picture::First, 7, Panel2))
    , SpeedButton4(pageButton(u"SpeedButton4"_s, u"Página anterior"_s, Picture::Prior, 34, Panel2))
    , NumEdit1(new TNumEdit(Panel2))
    , SpeedButton5(pageButton(u"SpeedButton5"_s, u"Próxima página"_s, Picture::Next, 98, Panel2))
    , SpeedButton6(pageButton(u"SpeedButton6"_s, u"Última página"_s, Picture::Last, 125, Panel2))
    , Panel3(loweredBox(u"Panel3"_s, Panel4))
    , Label3(boxCaption(u"Label3"_s, u"Zoom"_s, Panel3))
    , AdrockComboBox1(new QComboBox(Panel3))
    , Thumbnails(new report::ThumbnailView(this))
    , ppViewer1(new report::Viewer(this))
    , Panel1(new QFrame(this))
    , L_Status(new QLabel(u"..."_s, Panel1))
    , PopupMenu1(new QMenu(this))
{
    Imprime1 = menuItem(u"Imprime1"_s, u"Imprime"_s, QKeySequence(u"Ctrl+P"_s), PopupMenu1);
    PopupMenu1->addSeparator();
    Irparapgina1 = menuItem(u"Irparapgina1"_s, u"Ir para página ..."_s,
                            QKeySequence(u"Ctrl+G"_s), PopupMenu1);
    Zoom1 = menuItem(u"Zoom1"_s, u"Zoom"_s, QKeySequence(u"Ctrl+Z"_s), PopupMenu1);
    PopupMenu1->addSeparator();
    Localizar1 = menuItem(u"Localizar1"_s, u"Localizar ..."_s, QKeySequence(u"Ctrl+F"_s), PopupMenu1);
    LocalizarProxima1 = menuItem(u"LocalizarProxima1"_s, u"Localizar próxima"_s,
                                 QKeySequence(Qt::Key_F3), PopupMenu1);
    PopupMenu1->addSeparator();
    Sair1 = menuItem(u"Sair1"_s, u"Sair"_s, QKeySequence(Qt::Key_Escape), PopupMenu1);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);

    setObjectName(u"CF_Preview7"_s);
    setWindowTitle(u"Visualização"_s);
    // With CustomizeWindowHint the default title bar buttons are dropped, so each wanted one is
    // named, the maximise button included.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setSizeGripEnabled(false);
    CF_Preview7 = this;

    // Toolbar: close and print, a divider, then the paging and zoom boxes.
    ToolBar1->setObjectName(u"ToolBar1"_s);
    // The layout's margins of 2 above and below leave 51 of the 55 pixels, just enough for the
    // buttons and the panel, which are 50 high.
    ToolBar1->setFixedHeight(55);
    ToolButton7->setObjectName(u"ToolButton7"_s);
    ToolButton7->setFixedWidth(8);
    Panel4->setObjectName(u"Panel4"_s);
    Panel4->setFixedSize(543, 50);
    // The boxes use fixed positions, not a layout. Inside the 155 pixels the buttons cover 7 to
    // 32, 34 to 59, 98 to 123 and 125 to 150, and the page field sits between them at 61 to 95.
    Panel2->setGeometry(0, 0, 155, 49);
    Panel3->setGeometry(158, 0, 138, 49);

    NumEdit1->setObjectName(u"NumEdit1"_s);
    NumEdit1->setGeometry(61, 21, 34, 24);
    NumEdit1->setAlignment(Qt::AlignHCenter);
    // With no decimals the field's key filter refuses a typed separator.
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setFont(windowFont(10, true));
    NumEdit1->setToolTip(u"Ir para a página ..."_s);
    NumEdit1->setValue(1);

    AdrockComboBox1->setObjectName(u"AdrockComboBox1"_s);
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->addItems(zoomItems());
    AdrockComboBox1->setToolTip(u"Zoom"_s);
    AdrockComboBox1->setGeometry(7, 20, 124, 24);
    AdrockComboBox1->setMaxVisibleItems(9);

    setTabOrder(NumEdit1, AdrockComboBox1);

    auto *tools = new QHBoxLayout(ToolBar1);
    tools->setContentsMargins(0, 2, 0, 2);
    tools->setSpacing(0);
    tools->addWidget(B_Sair);
    tools->addWidget(B_Imprime);
    tools->addWidget(ToolButton7);
    tools->addWidget(Panel4);
    tools->addStretch(1);

    auto *toolLine = new QFrame(this);
    toolLine->setFrameShape(QFrame::HLine);
    toolLine->setFrameShadow(QFrame::Sunken);

    Thumbnails->setObjectName(u"Thumbnails"_s);
    Thumbnails->setFixedWidth(200);
    Thumbnails->setViewer(ppViewer1);
    // An explicit hide keeps the strip closed when the window is shown, since a child left alone
    // would appear with its parent.
    Thumbnails->hide();
    ppViewer1->setObjectName(u"ppViewer1"_s);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(Thumbnails);
    middle->addWidget(ppViewer1, 1);

    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setFixedHeight(15);
    L_Status->setObjectName(u"L_Status"_s);
    L_Status->setFont(windowFont(8, true));
    QPalette statusPalette = L_Status->palette();
    statusPalette.setColor(QPalette::WindowText, Qt::black);
    L_Status->setPalette(statusPalette);
    auto *status = new QHBoxLayout(Panel1);
    status->setContentsMargins(11, 0, 0, 0);
    status->addWidget(L_Status, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(ToolBar1);
    root->addWidget(toolLine);
    root->addLayout(middle, 1);
    root->addWidget(Panel1);

    // The menu's shortcuts work anywhere in the window.
    addActions(PopupMenu1->actions());
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The window's shortcuts win over the fields' own editing keys (Ctrl+Z is not undo here).
    NumEdit1->installEventFilter(this);
    AdrockComboBox1->installEventFilter(this);
    // The dropped-down list is a widget of its own and receives the keys while it is open, so
    // filtering the combo box alone would miss them.
    AdrockComboBox1->view()->installEventFilter(this);

    // Restored, the window stands centred on the screen.
    resize(1000, 700);
    if (QScreen *screen = this->screen()) {
        // The size must be set before this point, because the rectangle that is centred is the one
        // read here. On an available area of 1920 x 1040 at the origin, the 1000 x 700 window
        // lands at 460, 170.
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // Comes last, when every widget and menu action that the handlers use exists.
    connectHandlers();
}

TCF_Preview7::~TCF_Preview7()
{
    // An older window being destroyed must not clear the pointer to a newer one.
    if (CF_Preview7 == this)
        CF_Preview7 = nullptr;
}

void TCF_Preview7::connectHandlers()
{
    connect(B_Sair, &QToolButton::clicked, this, &TCF_Preview7::B_SairClick);
    connect(B_Imprime, &QToolButton::clicked, this, &TCF_Preview7::B_ImprimeClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TCF_Preview7::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TCF_Preview7::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TCF_Preview7::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TCF_Preview7::SpeedButton6Click);
    connect(NumEdit1, &TNumEdit::OnEnter, this, &TCF_Preview7::NumEdit1Enter);
    connect(NumEdit1, &TNumEdit::OnExit, this, &TCF_Preview7::NumEdit1Exit);
    connect(NumEdit1, &TNumEdit::OnKeyDown, this, &TCF_Preview7::NumEdit1KeyDown);
    // This signal comes from the user's choice, also when the same entry is picked again, so the
    // current zoom can be applied anew.
    connect(AdrockComboBox1, &QComboBox::activated, this, &TCF_Preview7::AdrockComboBox1Change);
    connect(ppViewer1, &report::Viewer::pageChanged, this, &TCF_Preview7::ppViewer1PageChange);
    connect(ppViewer1, &report::Viewer::statusChanged, this, &TCF_Preview7::ppViewer1StatusChange);
    connect(Imprime1, &QAction::triggered, this, &TCF_Preview7::Imprime1Click);
    connect(Irparapgina1, &QAction::triggered, this, &TCF_Preview7::Irparapgina1Click);
    connect(Zoom1, &QAction::triggered, this, &TCF_Preview7::Zoom1Click);
    connect(Sair1, &QAction::triggered, this, &TCF_Preview7::Sair1Click);
    connect(Localizar1, &QAction::triggered, this, &TCF_Preview7::Localizar1Click);
    connect(LocalizarProxima1, &QAction::triggered, this, &TCF_Preview7::LocalizarProxima1Click);
    // Sent only under the custom context menu policy set in the constructor. The point is relative
    // to the window, while the menu wants screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(mapToGlobal(at)); });
}

// The viewer must have its report before exec(), because production is started from inside the
// dialog's loop. A file name the report already has is kept. The property can only open the
// thumbnail strip here, so one opened earlier stays open.
void TCF_Preview7::Execute(report::Report *report)
{
    ppViewer1->setReport(report);
    if (report && report->defaultPrintFile().isEmpty())
        report->setDefaultPrintFile(defaultPdfFile());
    // A report that wants its pages as thumbnails says so in its "showThumbnails" property.
    if (report && report->property("showThumbnails").toBool())
        setShowThumbnails(true);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void TCF_Preview7::Execute(std::shared_ptr<report::Document> pages)
{
    // The report is taken out before the finished pages are handed over. With no report to carry
    // it, the default PDF name is given to the viewer itself.
    ppViewer1->setReport(nullptr);
    ppViewer1->setDocument(std::move(pages));
    ppViewer1->setDefaultPrintFile(defaultPdfFile());
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void TCF_Preview7::setShowThumbnails(bool show)
{
    Thumbnails->setVisible(show);
}

bool TCF_Preview7::showThumbnails() const
{
    // Asks for the explicit hidden state, not for visibility, so the answer is also right before
    // the window is on screen.
    return !Thumbnails->isHidden();
}

void TCF_Preview7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not reset the flags and produce the report again.
    if (!event->spontaneous())
        FormShow();
}

void TCF_Preview7::FormShow()
{
    // Each showing starts afresh. The page field forgets on hiding that it was entered, so the
    // focus given below raises OnEnter again and leads to a new production.
    m_executed = false;
    m_productionQueued = false;
    // The viewer already starts at page width: no change handler.
    const QSignalBlocker blocker(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
    // The page field is the first field: it takes the focus as the window appears, and
    // that produces the report.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// The close button, Esc and the title bar all end here, since closing a visible dialog rejects it
// and rejecting calls done().
void TCF_Preview7::done(int result)
{
    // Closing while the report is being produced stops the production.
    if (ppViewer1->isProducing())
        ppViewer1->cancel();
    QDialog::done(result);
}

void TCF_Preview7::NumEdit1Enter()
{
    // One flag covers the time between queueing and the start, the other the time after a success.
    // If the focus leaves and comes back before the event loop runs, the second entry finds the
    // first flag set and queues nothing.
    if (m_executed || m_productionQueued)
        return;
    // Produced from the window's own event loop, not from inside the focus change (which
    // may still be inside showing the window).
    m_productionQueued = true;
    QMetaObject::invokeMethod(this, &TCF_Preview7::produce, Qt::QueuedConnection);
}

void TCF_Preview7::produce()
{
    m_productionQueued = false;
    // The window may have been closed between the queueing and this call; there is then nothing to
    // produce for.
    if (m_executed || !isVisible())
        return;
    // The window can go away while the report is being produced, so the guard is tested before a
    // member is written.
    QPointer<TCF_Preview7> self(this);
    const bool produced = executaEvento(this, [this] { ppViewer1->produce(); });
    // After a failure the flag stays false, and the next entry into the page field tries again.
    if (self && produced)
        m_executed = true;
}

// Runs when the field is left and, called directly, when Enter is pressed in it. The number is
// written out and read back as an integer, which catches fractions and values beyond int: a pasted
// 2,5 reads as 2.5, becomes the text "2,5" and raises the error. An empty field reads as 0.
void TCF_Preview7::NumEdit1Exit()
{
    executaEvento(this, [this] {
        QLocale locale = numberLocale();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString text = locale.toString(NumEdit1->value(), 'g', 15);
        bool ok = false;
        const int page = locale.toInt(text, &ok);
        if (!ok)
            throw kolva::Erro(u"'%1' não é um valor inteiro válido."_s.arg(text).toStdString());
        irParaPagina(page);
    });
}

void TCF_Preview7::irParaPagina(int page)
{
    ppViewer1->gotoPage(page);
    // The viewer stays on a page that exists; the field says which.
    const int shown = ppViewer1->currentPage();
    // A jump that leaves the viewer where it was may bring no page change to correct the field. If
    // 99 is typed and the viewer stays on page 5, this puts the 5 back. With no current page the
    // typed number stays.
    if (shown > 0 && NumEdit1->value() != shown)
        NumEdit1->setValue(shown);
}

// The field emits this before it handles the key itself, so the arrows, Home and End also move its
// caret while they scroll the page.
void TCF_Preview7::NumEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    report::Viewer *v = ppViewer1;
    const int step = v->scrollStep();
    // The scroll position at which the page's end is in view: a range of 1400 in a client height
    // of 600 gives 800.
    const int bottom = v->verticalRange() - v->clientHeight();
    // Masking to the four real modifiers drops the keypad bit, so Ctrl+End on the numeric keypad
    // counts too, while Ctrl+Shift+End does not.
    const bool onlyCtrl = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
                                        | Qt::MetaModifier))
        == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        break;
    case Qt::Key_PageUp:
        // At the top of a page the key goes back one page and lands at its end. The range is read
        // again after the change because the other page may have a different height, which would
        // make the value computed above stale.
        if (v->verticalPosition() == 0) {
            v->priorPage();
            v->setVerticalPosition(v->verticalRange() - v->clientHeight());
        } else {
            v->setVerticalPosition(v->verticalPosition() - 10 * step);
        }
        break;
    case Qt::Key_PageDown:
        // The page turns only from the exact end; from elsewhere the key scrolls ten steps.
        if (v->verticalPosition() == bottom) {
            v->nextPage();
            v->setVerticalPosition(0);
        } else {
            v->setVerticalPosition(v->verticalPosition() + 10 * step);
        }
        break;
    case Qt::Key_End:
        if (onlyCtrl)
            v->lastPage();
        else
            v->setVerticalPosition(bottom);
        break;
    case Qt::Key_Home:
        if (onlyCtrl)
            v->firstPage();
        else
            v->setVerticalPosition(0);
        break;
    case Qt::Key_Left:
        v->setHorizontalPosition(v->horizontalPosition() - step);
        break;
    case Qt::Key_Right:
        v->setHorizontalPosition(v->horizontalPosition() + step);
        break;
    case Qt::Key_Up:
        v->setVerticalPosition(v->verticalPosition() - step);
        break;
    case Qt::Key_Down:
        v->setVerticalPosition(v->verticalPosition() + step);
        break;
    default:
        break;
    }
}

void TCF_Preview7::SpeedButton3Click()
{
    ppViewer1->firstPage();
}

void TCF_Preview7::SpeedButton4Click()
{
    ppViewer1->priorPage();
}

void TCF_Preview7::SpeedButton5Click()
{
    ppViewer1->nextPage();
}

void TCF_Preview7::SpeedButton6Click()
{
    ppViewer1->lastPage();
}

void TCF_Preview7::ppViewer1PageChange()
{
    // While the field has the focus, setValue also selects the number, so the next digit typed
    // replaces it.
    NumEdit1->setValue(ppViewer1->currentPage());
}

void TCF_Preview7::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->statusText());
}

void TCF_Preview7::AdrockComboBox1Change()
{
    const QStringList items = zoomItems();
    // Matches by text, and a text not in the list gives -1, which leaves the zoom as it is.
    // "Tamanho Normal" and "100%" both set 100 percent.
    switch (items.indexOf(AdrockComboBox1->currentText())) {
    case 0:
        ppViewer1->setZoomMode(report::Viewer::ZoomMode::PageWidth);
        break;
    case 1:
        ppViewer1->setZoomMode(report::Viewer::ZoomMode::WholePage);
        break;
    case 2:
        ppViewer1->setZoomPercent(100);
        break;
    case 3:
        ppViewer1->setZoomPercent(10);
        break;
    case 4:
        ppViewer1->setZoomPercent(25);
        break;
    case 5:
        ppViewer1->setZoomPercent(50);
        break;
    case 6:
        ppViewer1->setZoomPercent(75);
        break;
    case 7:
        ppViewer1->setZoomPercent(100);
        break;
    case 8:
        ppViewer1->setZoomPercent(150);
        break;
    default:
        break;
    }
    // Back in the page field, the arrow and page keys scroll the report again instead of changing
    // the zoom entry.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_Preview7::B_ImprimeClick()
{
    // Printing produces the report again, for the printer; not while it is being produced. A
    // failed print (the viewer throws it) ends in the error box.
    executaEvento(this, [this] {
        if (!ppViewer1->isProducing())
            ppViewer1->print(this);
    });
}

void TCF_Preview7::B_SairClick()
{
    close();
}

void TCF_Preview7::Imprime1Click()
{
    B_ImprimeClick();
}

void TCF_Preview7::Irparapgina1Click()
{
    // Entering the field selects its whole number, so a page can be typed straight over it.
    NumEdit1->setFocus(Qt::ShortcutFocusReason);
}

void TCF_Preview7::Zoom1Click()
{
    AdrockComboBox1->setFocus(Qt::ShortcutFocusReason);
}

void TCF_Preview7::Sair1Click()
{
    B_SairClick();
}

int TCF_Preview7::localiza(const QString &text)
{
    // Remembered before the search runs, so F3 and the next search prompt can offer the text again
    // even after a miss.
    m_lastSearch = text;
    const int found = ppViewer1->find(text);
    if (found == 0) {
        L_Status->setText(ppViewer1->statusText());
        informa(this, u"O texto \"%1\" não foi encontrado."_s.arg(text), u"Localizar"_s);
        return 0;
    }
    // The current hit is counted from 0, so the first of three is shown as "1 de 3".
    L_Status->setText(u"%1    Localizar \"%2\": %3 de %4"_s.arg(ppViewer1->statusText(), text)
                          .arg(ppViewer1->currentHit() + 1)
                          .arg(found));
    return found;
}

void TCF_Preview7::Localizar1Click()
{
    bool ok = false;
    // Offers the last text searched. Cancelling, or entering only blanks, leaves the previous
    // search in place.
    const QString text = QInputDialog::getText(this, u"Localizar"_s, u"Texto a localizar:"_s,
                                               QLineEdit::Normal, m_lastSearch, &ok);
    if (ok && !text.trimmed().isEmpty())
        localiza(text.trimmed());
}

void TCF_Preview7::LocalizarProxima1Click()
{
    // Stepping on needs hits that belong to the remembered text. Otherwise the search starts over,
    // and with no text remembered the user is asked for one. A search that found nothing is
    // therefore repeated in full, message included.
    if (ppViewer1->hits().empty() || ppViewer1->searchText() != m_lastSearch) {
        if (m_lastSearch.isEmpty())
            Localizar1Click();
        else
            localiza(m_lastSearch);
        return;
    }
    ppViewer1->findNext();
    // This path does not go through localiza, so it writes the position itself.
    L_Status->setText(u"%1    Localizar \"%2\": %3 de %4"_s.arg(ppViewer1->statusText(), m_lastSearch)
                          .arg(ppViewer1->currentHit() + 1)
                          .arg(int(ppViewer1->hits().size())));
}

// Before a key that may be a shortcut is delivered, Qt asks the focused widget whether it wants it
// for itself. Accepting turns it into an ordinary key press; leaving it ignored lets the shortcut
// run. This filter answers in place of the page field, the zoom box and its list.
bool TCF_Preview7::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Esc on the dropped-down zoom list is the list's: it closes the list, not the window.
        if (watched == AdrockComboBox1->view()) {
            if (key->matches(QKeySequence::Cancel)) {
                event->accept();
                return true;
            }
            return QDialog::eventFilter(watched, event);
        }
        // Holds the key together with its modifiers, so Ctrl+Z matches the zoom action and a plain
        // Z matches nothing and goes on to the field.
        const QKeySequence pressed(key->keyCombination());
        const QList<QAction *> own = actions();
        for (const QAction *action : own) {
            if (action->isEnabled() && action->shortcut() == pressed) {
                // Returning true keeps the question from the field, which would claim Ctrl+Z for
                // undo; ignoring the event leaves the key to the window's action. A disabled
                // action does not match, so its key stays with the field.
                event->ignore();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kolva::forms
