// TNumEdit: a one-line field for one number. Focused, it shows the plain number and lets only
// a well-formed number be typed; unfocused, it paints the number with a fixed count of decimals
// (and thousands separators when asked), aligned left, right or centred. It can hold the focus
// until its value lies in a range.
#pragma once

#include <QLineEdit>
#include <QLocale>

namespace kolva::forms {

// The library-wide number format: the plant's locale, pt_BR (decimal comma, thousands dot).
const QLocale &numberLocale();

class TNumEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TNumEdit(QWidget *parent = nullptr);
    ~TNumEdit() override;

    // The number is the text: read, it is parsed from the text each time; written, the text
    // becomes its plain form.
    double value() const;
    void setValue(double value);

    int decimals() const { return m_decimals; }
    void setDecimals(int decimals); // 0..255

    // A range applies only when the two bounds are not both 0.
    void setMinValue(double value) { m_minValue = value; }
    void setMaxValue(double value) { m_maxValue = value; }

    void setShowSeparator(bool show);

    // Left, right (the default) or centred; the same while typing and when painted.
    void setAlignment(Qt::Alignment alignment);

    // Fixed-point with exactly decimals() decimals: without thousands separators (plain) and
    // with them (separated), in the library-wide format.
    QString plainText(double value) const;
    QString separatedText(double value) const;
    // What the control paints while it does not have the focus.
    QString formattedText() const;

    // Text to number: every digit and the first decimal separator count, everything else is
    // skipped; a leading "-" makes it negative. A text equal to the control's object name (the
    // text a newly named control has) reads as 0.
    static double parse(const QString &text, const QString &objectName = QString());

Q_SIGNALS:
    // The control's own events, in the order the keys and focus changes produce them.
    void OnEnter();
    void OnExit();
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // A typed character before the filter; a handler may change it (a null character drops it).
    void OnKeyPress(QChar &key);
    // The value lies outside the range when the focus leaves; without a handler, a beep.
    void OnOutOfRange();
    // The control sounded the system beep (a refused key, an out-of-range exit).
    void beeped();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QChar filterKey(QChar key);
    void typeCharacter(QChar key);
    bool fits(const QString &text) const;
    QRect textArea() const;
    void beep();
    QChar decimalSeparator() const;

    double m_minValue = 0;
    double m_maxValue = 0;
    quint8 m_decimals = 2;
    bool m_showSeparator = true;
    // Entered and not yet left: switching windows or opening a menu is not leaving.
    bool m_entered = false;
    bool m_selectAllOnClick = false;
};

} // namespace kolva::forms
