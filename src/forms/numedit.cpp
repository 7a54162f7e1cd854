#include "forms/numedit.h"

#include "forms/keys_p.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

using namespace Qt::StringLiterals;

namespace kolva::forms {

using namespace detail;

namespace {

// QLineEdit keeps this much room between its contents rectangle and the text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

const QLocale &numberLocale()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

TNumEdit::TNumEdit(QWidget *parent)
    : QLineEdit(parent)
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Dropped text would bypass the key rules.
    setAcceptDrops(false);
}

TNumEdit::~TNumEdit() = default;

QChar TNumEdit::decimalSeparator() const
{
    return numberLocale().decimalPoint().at(0);
}

double TNumEdit::parse(const QString &text, const QString &objectName)
{
    if (text == objectName)
        return 0;
    const QChar separator = numberLocale().decimalPoint().at(0);
    QString digits = u"0"_s;
    bool separatorSeen = false;
    for (const QChar c : text) {
        if (isAsciiDigit(c)) {
            digits += c;
        } else if (c == separator && !separatorSeen) {
            digits += u'.';
            separatorSeen = true;
        }
    }
    double result = digits.toDouble();
    if (digits != u"0"_s && text.startsWith(u'-'))
        result = -result;
    return result;
}

double TNumEdit::value() const
{
    return parse(text(), objectName());
}

QString TNumEdit::plainText(double value) const
{
    QLocale locale = numberLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // A negative zero is shown as zero.
    return locale.toString(value == 0 ? 0.0 : value, 'f', m_decimals);
}

QString TNumEdit::separatedText(double value) const
{
    QLocale locale = numberLocale();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value == 0 ? 0.0 : value, 'f', m_decimals);
}

QString TNumEdit::formattedText() const
{
    const double v = value();
    return m_showSeparator ? separatedText(v) : plainText(v);
}

void TNumEdit::setValue(double value)
{
    setText(plainText(value));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals)
{
    const double current = value();
    m_decimals = quint8(std::clamp(decimals, 0, 255));
    setText(plainText(current));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool show)
{
    if (show == m_showSeparator)
        return;
    m_showSeparator = show;
    update();
}

void TNumEdit::setAlignment(Qt::Alignment alignment)
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal == (QLineEdit::alignment() & Qt::AlignHorizontal_Mask))
        return;
    QLineEdit::setAlignment(horizontal | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
}

void TNumEdit::beep()
{
    QApplication::beep();
    Q_EMIT beeped();
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    Q_EMIT OnKeyDown(event->key(), event->modifiers());
    const std::optional<QChar> typed = typedCharacter(event);
    if (!typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Every character is decided here; none reaches the edit's own key handling (nor the
    // window behind it, where Enter would press a default button).
    event->accept();
    QChar key = *typed;
    Q_EMIT OnKeyPress(key);
    if (key.isNull())
        return;
    key = filterKey(key);
    if (!key.isNull())
        typeCharacter(key);
}

// Decides one typed character: returns the character to type, or a null character when the
// key is refused (with a beep) or used up here.
QChar TNumEdit::filterKey(QChar key)
{
    const QChar separator = decimalSeparator();
    if (key == u',' || key == u'.')
        key = separator;

    const char16_t code = key.unicode();
    const bool allowed = code == kCtrlC || code == kBackspace || code == kCtrlV || code == kCtrlX
        || key == separator || key == u'-' || isAsciiDigit(key);
    if (!allowed) {
        beep();
        return {};
    }

    const QString current = text();
    const int caret = cursorPosition();
    const bool nothingSelected = !hasSelectedText();
    const bool wholeSelected = selectedText().size() == current.size();

    // Nothing may be typed in front of the minus sign.
    if (key != u'-' && nothingSelected && caret == 0 && value() < 0) {
        beep();
        return {};
    }
    if (key == separator && m_decimals == 0) {
        beep();
        return {};
    }

    if (key == u'-') {
        if (wholeSelected)
            return key;
        // Toggles the sign; the caret stays in front of the same digit.
        const double v = value();
        QString changed = current;
        if (v > 0)
            changed.prepend(u'-');
        else if (v < 0)
            changed.remove(0, 1);
        else
            return {};
        setText(changed);
        setCursorPosition(std::max(0, caret + int(changed.size() - current.size())));
        return {};
    }

    if (key == separator) {
        const qsizetype at = current.indexOf(separator);
        if (at >= 0 && !wholeSelected) {
            setCursorPosition(int(at + 1));
            return {};
        }
        // At most `decimals` digits may follow the separator once it is typed.
        if (!wholeSelected && caret + m_decimals < current.size()) {
            setText(current.left(caret + m_decimals));
            setCursorPosition(caret);
        }
    }

    // Decimal limit: with the decimals full, a digit typed among them replaces the last one.
    const QString now = text();
    const qsizetype at = now.indexOf(separator);
    const int position = cursorPosition();
    if (at >= 0 && position > at && !hasSelectedText() && now.size() - at - 1 >= m_decimals) {
        if (code == kBackspace)
            return key;
        if (position < now.size()) {
            setText(now.left(now.size() - 1));
            setCursorPosition(position);
        } else {
            beep();
            return {};
        }
    }
    return key;
}

void TNumEdit::typeCharacter(QChar key)
{
    switch (key.unicode()) {
    case kCtrlC:
        copy();
        return;
    case kCtrlX:
        cut();
        return;
    case kBackspace:
        backspace();
        return;
    default:
        break;
    }
    QString inserted(key);
    if (key.unicode() == kCtrlV) {
        inserted = QGuiApplication::clipboard()->text();
        if (inserted.isEmpty())
            return;
    }
    // The field does not scroll: it takes no more than fits in its width.
    QString result = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    result.replace(start, selectedText().size(), inserted);
    if (!fits(result)) {
        beep();
        return;
    }
    insert(inserted);
}

QRect TNumEdit::textArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    area = area.marginsRemoved(textMargins());
    return area.adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin, -kVerticalMargin);
}

bool TNumEdit::fits(const QString &candidate) const
{
    // One pixel stays free for the caret.
    return fontMetrics().horizontalAdvance(candidate) < textArea().width();
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    const double current = value();
    QLineEdit::focusInEvent(event);
    // A dialog being shown sends its focus widget a focus-in of its own before the window
    // is active; the control is entered when it really has the focus.
    if (!hasFocus())
        return;
    if (m_entered) {
        // Back from another window or a menu, or the focus taken back after a range
        // refusal: not a new entry.
        update();
        return;
    }
    m_entered = true;
    setText(plainText(current));
    Q_EMIT OnEnter();
    selectAll();
    m_selectAllOnClick = event->reason() == Qt::MouseFocusReason;
    update();
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (!m_entered || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        update();
        return;
    }
    const bool rangeApplies = m_minValue != 0 || m_maxValue != 0;
    const double v = value();
    if (rangeApplies && (v < m_minValue || v > m_maxValue)) {
        if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::OnOutOfRange)))
            Q_EMIT OnOutOfRange();
        else
            beep();
        // Taking the focus back here cancels the move, so whatever was to receive it never
        // enters.
        setFocus(Qt::OtherFocusReason);
        selectAll();
        return;
    }
    m_entered = false;
    update();
    Q_EMIT OnExit();
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (m_selectAllOnClick)
        selectAll();
}

void TNumEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (m_selectAllOnClick) {
        selectAll();
        m_selectAllOnClick = false;
    }
}

void TNumEdit::hideEvent(QHideEvent *event)
{
    // A window shown again is entered anew.
    m_entered = false;
    QLineEdit::hideEvent(event);
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);

    const QRect area = textArea();
    const QString shown = formattedText();
    const QFontMetrics metrics = fontMetrics();
    const int width = metrics.horizontalAdvance(shown);
    int x = area.left();
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(layoutDirection(), QLineEdit::alignment()) & Qt::AlignHorizontal_Mask;
    switch (int(horizontal & ~Qt::AlignAbsolute)) {
    case Qt::AlignRight:
        x = area.left() + area.width() - width - 1;
        break;
    case Qt::AlignHCenter:
        x = area.left() + (area.width() - width) / 2;
        break;
    default:
        break;
    }
    const int top = area.top() + (area.height() - metrics.height() + 1) / 2;
    painter.setClipRect(area);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::Text));
    painter.drawText(QPoint(x, top + metrics.ascent()), shown);
}

} // namespace kolva::forms
