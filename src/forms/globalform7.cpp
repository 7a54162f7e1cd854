#include "forms/globalform7.h"

#include "forms/keys_p.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kolva::forms {

QFont windowFont(int pointSize, bool bold)
{
    QFont font;
    font.setFamilies({u"MS Sans Serif"_s, u"Liberation Sans"_s});
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

QFrame *whitePanel(const QString &name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return panel;
}

namespace {

QAbstractItemView *gridOf(QWidget *focused, const QWidget *window)
{
    // The focus may sit in a cell editor, a child of the grid's viewport.
    for (QWidget *w = focused; w && w != window; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<QAbstractItemView *>(w))
            return grid;
    }
    return nullptr;
}

// A memo types a line feed (Ctrl+Enter) as a new line at the cursor; Qt's text edits have no
// key of their own for it. Returns whether the widget is a memo that took it.
bool typeNewLine(QWidget *widget)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget); memo && !memo->isReadOnly()) {
        memo->insertPlainText(u"\n"_s);
        memo->ensureCursorVisible();
        return true;
    }
    if (auto *memo = qobject_cast<QTextEdit *>(widget); memo && !memo->isReadOnly()) {
        memo->insertPlainText(u"\n"_s);
        memo->ensureCursorVisible();
        return true;
    }
    return false;
}

} // namespace

TCF_Global_Form7::TCF_Global_Form7(QWidget *parent)
    : QDialog(parent)
    , Panel_ToolBar(whitePanel(u"Panel_ToolBar"_s, this))
    , Panel_TopToolBar(whitePanel(u"Panel_TopToolBar"_s, Panel_ToolBar))
    , ToolBar1(new QToolBar(Panel_ToolBar))
    , Template_Separator1(new QWidget(ToolBar1))
    , Panel_Separator_1(whitePanel(u"Panel_Separator_1"_s, ToolBar1))
    , Bevel_Panel(new QFrame(Panel_ToolBar))
{
    setObjectName(u"CF_Global_Form7"_s);
    setWindowTitle(u"<Inserir um Título>"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFont(windowFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);

    Panel_ToolBar->setFixedHeight(37);
    Panel_TopToolBar->setFixedHeight(5);

    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setFixedHeight(30);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->setStyleSheet(u"QToolBar { background: white; border: 0px; spacing: 0px; padding: 0px; }"_s);
    Template_Separator1->setObjectName(u"Template_Separator1"_s);
    Template_Separator1->setFixedWidth(4);
    Panel_Separator_1->setFixedWidth(1);
    ToolBar1->addWidget(Template_Separator1);
    ToolBar1->addWidget(Panel_Separator_1);

    Bevel_Panel->setObjectName(u"Bevel_Panel"_s);
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(2);

    auto *strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    strip->addWidget(Panel_TopToolBar);
    strip->addWidget(ToolBar1);
    strip->addWidget(Bevel_Panel);

    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(u"ClientArea"_s);

    // A single border: the window takes the size its contents ask for and is not resizable.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->addWidget(Panel_ToolBar);
    root->addWidget(m_clientArea, 1);

    // Key preview: the window sees each key before the focused control does.
    qApp->installEventFilter(this);
}

TCF_Global_Form7::~TCF_Global_Form7()
{
    qApp->removeEventFilter(this);
}

bool TCF_Global_Form7::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Only the first delivery, to the window's focused control (where the window delivers
        // its keys, even while the window system has not yet given the activation back after a
        // message box); not the copies a control that ignored the key passes on to its parents.
        if (widget->window() == this && widget == focusWidget()) {
            if (const auto typed = detail::typedCharacter(static_cast<QKeyEvent *>(event))) {
                QChar key = *typed;
                FormKeyPress(widget, key);
                if (key.isNull())
                    return true;
                if (key == QChar(detail::kLineFeed) && typeNewLine(widget))
                    return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCF_Global_Form7::FormKeyPress(QObject *, QChar &key)
{
    if (key != QChar(detail::kEnter))
        return;
    QWidget *focused = focusWidget();
    if (QAbstractItemView *grid = gridOf(focused, this)) {
        moveToNextColumn(grid);
        return;
    }
    key = QChar();
    // As Tab would: the window shows where the focus went (the focus mark of a radio button or
    // check box appears only after the keyboard moved the focus).
    setAttribute(Qt::WA_KeyboardFocusChange);
    focusNextChild();
}

void TCF_Global_Form7::moveToNextColumn(QAbstractItemView *grid)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    const QModelIndex current = grid->currentIndex();
    const QModelIndex parent = current.parent();
    const int row = current.isValid() ? current.row() : 0;
    if (model->rowCount(parent) <= row)
        return;

    QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<QTableView *>(grid))
        header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<QTreeView *>(grid))
        header = tree->header();

    // The shown columns in the order the user sees them.
    QList<int> columns;
    const int count = model->columnCount(parent);
    for (int visual = 0; visual < count; ++visual) {
        const int logical = header ? header->logicalIndex(visual) : visual;
        if (logical >= 0 && !(header && header->isSectionHidden(logical)))
            columns << logical;
    }
    if (columns.isEmpty())
        return;
    const qsizetype at = current.isValid() ? columns.indexOf(current.column()) : -1;
    const int next = columns.at(at < 0 ? 0 : (at + 1) % columns.size());
    grid->setCurrentIndex(model->index(row, next, parent));
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent *event)
{
    // Neither Esc nor Enter does anything to the window itself (no default or cancel button).
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TCF_Global_Form7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    if (QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace kolva::forms
