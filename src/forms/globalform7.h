// TCF_Global_Form7: the base window of the library's report windows. A white toolbar strip at
// the top, the client area below it, and the Enter rule: Enter moves to the next field.
#pragma once

#include <QDialog>

class QAbstractItemView;
class QFrame;
class QToolBar;

namespace kolva::forms {

class TCF_Global_Form7 : public QDialog
{
    Q_OBJECT

public:
    explicit TCF_Global_Form7(QWidget *parent = nullptr);
    ~TCF_Global_Form7() override;

    // Sees every character typed anywhere in the window before the focused control. Enter in
    // a grid moves its current column one to the right (from the last back to the first) and
    // still reaches the grid; Enter anywhere else is swallowed and moves the focus to the next
    // control in tab order, as Tab would.
    void FormKeyPress(QObject *sender, QChar &key);

    // The part of the window below the toolbar strip, where a report window puts its fields.
    QWidget *clientArea() const { return m_clientArea; }

    QFrame *const Panel_ToolBar;
    QFrame *const Panel_TopToolBar;
    QToolBar *const ToolBar1;
    QWidget *const Template_Separator1;
    QFrame *const Panel_Separator_1;
    QFrame *const Bevel_Panel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static void moveToNextColumn(QAbstractItemView *grid);

    QWidget *m_clientArea = nullptr;
    bool m_placed = false;
};

// Fonts of the library's windows: "MS Sans Serif" where it exists, its look-alike elsewhere.
QFont windowFont(int pointSize = 8, bool bold = false);

// A white strip, divider or line of a toolbar.
QFrame *whitePanel(const QString &name, QWidget *parent);

} // namespace kolva::forms
