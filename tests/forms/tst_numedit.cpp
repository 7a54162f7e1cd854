/*
 * Tests the numeric edit: how text becomes a number, how a number is written with and without
 * thousands separators, which keys are taken, and what happens on entering, leaving and painting.
 * The decimal mark is a comma and the thousands mark a full stop. The text holds the plain form
 * while the field has focus, and the separated form is painted when it hasn't. init builds a fresh
 * window for each data row, so decimals, range and handlers set by one row don't reach the next.
 */
#include <forms/numedit.h>

#include "formtest.h"

#include <QClipboard>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace kolva::forms;
using namespace kolva::forms::test;
using namespace Qt::StringLiterals;

// The edit sits between two plain fields so that focus can really arrive from one and leave to the
// other. Tests that need the entering behaviour rely on init having left the focus in m_before.
class tst_NumEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void parse_data();
    void parse();
    void forms_data();
    void forms();
    void typedKeys_data();
    void typedKeys();
    void keyPressHandlerRunsFirst();
    void fieldTakesOnlyWhatFits();
    void entering();
    void clickSelectsAllOnlyWhenEntering();
    void leavingWithRange_data();
    void leavingWithRange();
    void painting_data();
    void painting();
    void disabledPaintsGrey();

private:
    // A window with the numeric edit between two plain fields.
    std::unique_ptr<QWidget> m_window;
    TNumEdit *m_edit = nullptr;
    QLineEdit *m_before = nullptr;
    QLineEdit *m_after = nullptr;
    QStringList m_baseline;
};

void tst_NumEdit::initTestCase()
{
    m_baseline = liveWindows();
}

void tst_NumEdit::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->setObjectName(u"janela"_s);
    auto *layout = new QVBoxLayout(m_window.get());
    // Qt's default tab order follows the order in which the widgets are created. Creating them as
    // before, edit, after is what makes Tab go into the edit in entering and on to m_after in
    // leavingWithRange.
    m_before = new QLineEdit(m_window.get());
    m_edit = new TNumEdit(m_window.get());
    m_edit->setObjectName(u"NumEdit1"_s);
    m_edit->setFixedWidth(160);
    m_after = new QLineEdit(m_window.get());
    layout->addWidget(m_before);
    layout->addWidget(m_edit);
    layout->addWidget(m_after);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Focus changes need an active window, so the set-up waits for activation before it gives
    // m_before the focus.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_before->setFocus();
}

void tst_NumEdit::cleanup()
{
    m_window.reset();
    QCOMPARE(liveWindows(), m_baseline);
}

void tst_NumEdit::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << u""_s << 0.0;
    QTest::newRow("negative fraction") << u"-0,5"_s << -0.5;
    QTest::newRow("minus counts only first") << u"12-3"_s << 123.0;
    // The full stop is skipped and the comma is the decimal mark, so the digits read 1234 and 50.
    QTest::newRow("separated form") << u"1.234,50"_s << 1234.5;
    // The second comma is skipped like a letter: 1, then comma, then 2 and 3, giving 1.23.
    QTest::newRow("only the first separator") << u"1,2,3"_s << 1.23;
    QTest::newRow("minus alone") << u"-"_s << 0.0;
    QTest::newRow("double minus") << u"--5"_s << -5.0;
    QTest::newRow("letters skipped") << u"a1b2"_s << 12.0;
    QTest::newRow("trailing separator") << u"7,"_s << 7.0;
    // Text equal to the object name given in init counts as zero. By the ordinary rule its letters
    // would be skipped and the 1 kept, as the next row shows with NumEdit2 giving 2.
    QTest::newRow("the control's own name") << u"NumEdit1"_s << 0.0;
    QTest::newRow("another name") << u"NumEdit2"_s << 2.0;
}

void tst_NumEdit::parse()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    m_edit->setText(text);
    QCOMPARE(m_edit->value(), value);
}

void tst_NumEdit::forms_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("painted");
    QTest::newRow("thousands") << 1234.5 << 2 << true << u"1234,50"_s << u"1.234,50"_s;
    QTest::newRow("no separators") << 1234.5 << 2 << false << u"1234,50"_s << u"1234,50"_s;
    // The fractions in this table are .5, .25 or none, which binary doubles hold exactly, so no
    // rounding can disturb the expected text.
    QTest::newRow("millions negative") << -1234567.25 << 2 << true << u"-1234567,25"_s << u"-1.234.567,25"_s;
    QTest::newRow("whole page number") << 12.0 << 0 << true << u"12"_s << u"12"_s;
    QTest::newRow("three decimals") << 0.5 << 3 << true << u"0,500"_s << u"0,500"_s;
}

// setValue stores the plain form at once, while formattedText works out the separated one without
// changing the text. The second half puts the separated form in and enters the field, which must
// rewrite it as plain and select it all.
void tst_NumEdit::forms()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(bool, separators);
    QFETCH(QString, plain);
    QFETCH(QString, painted);
    m_edit->setDecimals(decimals);
    m_edit->setShowSeparator(separators);
    m_edit->setValue(value);
    QCOMPARE(m_edit->text(), plain);
    QCOMPARE(m_edit->formattedText(), painted);
    // Focused, the field holds the plain form for typing, whatever the text was before.
    m_edit->setText(painted);
    m_edit->setFocus();
    QCOMPARE(m_edit->text(), plain);
    QCOMPARE(m_edit->selectedText(), plain);
}

void tst_NumEdit::typedKeys_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret"); // -1: the whole text selected
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("resultCaret");
    QTest::addColumn<int>("beeps");

    QTest::newRow("digit") << 2 << u"12"_s << 1 << u"5"_s << u"152"_s << 2 << 0;
    QTest::newRow("full stop becomes comma") << 2 << u"12"_s << 2 << u"."_s << u"12,"_s << 3 << 0;
    QTest::newRow("letter refused") << 2 << u"12"_s << 2 << u"a"_s << u"12"_s << 2 << 1;
    QTest::newRow("blank refused") << 2 << u"12"_s << 2 << u" "_s << u"12"_s << 2 << 1;
    QTest::newRow("enter refused") << 2 << u"12"_s << 2 << u"\r"_s << u"12"_s << 2 << 1;
    // The sign goes to the front wherever the caret is, and the caret moves with its digit: from 2
    // to 3 when the sign is added, and back from 3 to 2 in the next row.
    QTest::newRow("minus toggles on") << 2 << u"12,50"_s << 2 << u"-"_s << u"-12,50"_s << 3 << 0;
    QTest::newRow("minus toggles off") << 2 << u"-12,50"_s << 3 << u"-"_s << u"12,50"_s << 2 << 0;
    QTest::newRow("minus twice") << 2 << u"12,50"_s << 2 << u"--"_s << u"12,50"_s << 2 << 0;
    // Zero takes no sign, and the key is swallowed without a beep.
    QTest::newRow("minus on zero") << 2 << u"0,00"_s << 1 << u"-"_s << u"0,00"_s << 1 << 0;
    // With everything selected, minus starts a new number and doesn't toggle the old one's sign.
    QTest::newRow("minus replaces all") << 2 << u"12,50"_s << -1 << u"-3"_s << u"-3"_s << 2 << 0;
    // A digit in front of the sign would give 5-12, so it is refused with a beep and the caret
    // stays at 0.
    QTest::newRow("nothing before minus") << 2 << u"-12"_s << 0 << u"5"_s << u"-12"_s << 0 << 1;
    QTest::newRow("decimals full at end") << 2 << u"1,23"_s << 4 << u"4"_s << u"1,23"_s << 4 << 1;
    // With both decimals in use, a digit typed among them overwrites the one after the caret:
    // 1,2|3 and a 4 give 1,24. At the end there is nothing to overwrite, so the row above beeps.
    QTest::newRow("decimals full inside") << 2 << u"1,23"_s << 3 << u"4"_s << u"1,24"_s << 4 << 0;
    QTest::newRow("backspace among decimals") << 2 << u"1,23"_s << 3 << u"\b"_s << u"1,3"_s << 2 << 0;
    // A comma typed into 12|345 would leave three decimals. The surplus is cut, giving 12,34 with
    // the caret just after the comma.
    QTest::newRow("separator cuts decimals") << 2 << u"12345"_s << 2 << u","_s << u"12,34"_s << 3 << 0;
    // A second comma isn't inserted: the caret moves behind the existing one, from 1 to 3.
    QTest::newRow("separator jumps to existing") << 2 << u"12,34"_s << 1 << u","_s << u"12,34"_s << 3 << 0;
    QTest::newRow("separator replaces all") << 2 << u"12,34"_s << -1 << u",5"_s << u",5"_s << 2 << 0;
    // Both the comma and the full stop are refused when there are no decimals, hence two beeps for
    // two keys.
    QTest::newRow("no separator without decimals") << 0 << u"12"_s << 2 << u",."_s << u"12"_s << 2 << 2;
    QTest::newRow("whole number typed") << 0 << u""_s << 0 << u"305"_s << u"305"_s << 3 << 0;
    QTest::newRow("typing replaces selection") << 2 << u"99,00"_s << -1 << u"7,25"_s << u"7,25"_s << 4 << 0;
}

void tst_NumEdit::typedKeys()
{
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    QFETCH(int, resultCaret);
    QFETCH(int, beeps);

    m_edit->setDecimals(decimals);
    // Focus comes before the text because entering rewrites it and selects it all. The other way
    // round, -12 would have become -12,00 before a key was typed.
    m_edit->setFocus();
    m_edit->setText(text);
    if (caret < 0)
        m_edit->selectAll();
    else
        m_edit->setCursorPosition(caret);
    // Attached after the set-up, so the count covers the typed keys alone.
    QSignalSpy beeped(m_edit, &TNumEdit::beeped);
    type(keys);
    QCOMPARE(m_edit->text(), result);
    QCOMPARE(m_edit->cursorPosition(), resultCaret);
    QCOMPARE(beeped.size(), beeps);
}

// The handler gets the character by reference. Typing 1x9 gives 17: x arrives as 7, and 9 becomes
// a null character, which is dropped in silence. No beep is expected, although an x reaching the
// key rules would cause one.
void tst_NumEdit::keyPressHandlerRunsFirst()
{
    // The control's own key-press event may change the character before the rules see it.
    connect(m_edit, &TNumEdit::OnKeyPress, this, [](QChar &key) {
        if (key == u'x')
            key = u'7';
        else if (key == u'9')
            key = QChar();
    });
    m_edit->setFocus();
    m_edit->setText(QString());
    QSignalSpy beeped(m_edit, &TNumEdit::beeped);
    type(u"1x9"_s);
    QCOMPARE(m_edit->text(), u"17"_s);
    QCOMPARE(beeped.size(), 0);
}

void tst_NumEdit::fieldTakesOnlyWhatFits()
{
    // The field does not scroll: once full, further digits beep and are dropped, pasted text
    // too.
    m_edit->setFixedWidth(60);
    m_edit->setFocus();
    m_edit->setText(QString());
    QSignalSpy beeped(m_edit, &TNumEdit::beeped);
    type(u"12345678901234567890"_s);
    const QString full = m_edit->text();
    // How many digits fit depends on the font, so the test sets bounds instead of a number. At
    // least three rules out a field that refuses everything, and fewer than twenty shows that the
    // limit was reached.
    QVERIFY(full.size() >= 3);
    QVERIFY(full.size() < 20);
    QVERIFY(u"12345678901234567890"_s.startsWith(full));
    // One beep for each digit dropped: if 7 of the 20 fit, 13 beeps are expected.
    QCOMPARE(beeped.size(), 20 - full.size());

    QGuiApplication::clipboard()->setText(u"555555555555"_s);
    m_edit->setCursorPosition(0);
    press(Qt::Key_V, Qt::ControlModifier);
    // The paste is refused as a whole, not cut to what would fit. Replacing the selected text with
    // 42 works because that makes room first.
    QCOMPARE(m_edit->text(), full);
    m_edit->selectAll();
    QGuiApplication::clipboard()->setText(u"42"_s);
    press(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_edit->text(), u"42"_s);
}

void tst_NumEdit::entering()
{
    QSignalSpy entered(m_edit, &TNumEdit::OnEnter);
    m_edit->setText(u"1.234,5"_s);
    // The plain form is already in the text when the enter event runs.
    QString textAtEnter;
    connect(m_edit, &TNumEdit::OnEnter, this, [&] { textAtEnter = m_edit->text(); });
    press(Qt::Key_Tab);
    QVERIFY(m_edit->hasFocus());
    QCOMPARE(entered.size(), 1);
    QCOMPARE(textAtEnter, u"1234,50"_s);
    QCOMPARE(m_edit->selectedText(), u"1234,50"_s);
}

// The first click brings the focus and selects the whole text. The second finds the field already
// focused and places the caret, which clears the selection.
void tst_NumEdit::clickSelectsAllOnlyWhenEntering()
{
    m_edit->setValue(321);
    const QPoint middle = m_edit->rect().center();
    QTest::mouseClick(m_edit, Qt::LeftButton, {}, middle);
    QVERIFY(m_edit->hasFocus());
    QCOMPARE(m_edit->selectedText(), u"321,00"_s);
    QTest::mouseClick(m_edit, Qt::LeftButton, {}, middle);
    QVERIFY(!m_edit->hasSelectedText());
}

void tst_NumEdit::leavingWithRange_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("handler");
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<int>("outOfRange");
    QTest::addColumn<int>("beeps");

    QTest::newRow("above, beep") << 1.0 << 10.0 << 11.0 << false << false << 0 << 1;
    QTest::newRow("above, handler") << 1.0 << 10.0 << 11.0 << true << false << 1 << 0;
    QTest::newRow("below") << 1.0 << 10.0 << 0.5 << false << false << 0 << 1;
    QTest::newRow("on the upper bound") << 1.0 << 10.0 << 10.0 << false << true << 0 << 0;
    QTest::newRow("on the lower bound") << 1.0 << 10.0 << 1.0 << true << true << 0 << 0;
    // Minimum and maximum both zero switch the check off. As soon as one is set, a zero on the
    // other side is a real bound, so the last row refuses -1 for the range 0 to 5.
    QTest::newRow("no range") << 0.0 << 0.0 << 11.0 << false << true << 0 << 0;
    QTest::newRow("range above zero only") << 0.0 << 5.0 << -1.0 << false << false << 0 << 1;
}

// Tab tries to leave with the given value. Both bounds belong to the range. A value outside it
// keeps the focus in the field with all its text selected, and the user is told either by the
// handler or by a beep, not by both.
void tst_NumEdit::leavingWithRange()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(bool, handler);
    QFETCH(bool, leaves);
    QFETCH(int, outOfRange);
    QFETCH(int, beeps);

    m_edit->setMinValue(minimum);
    m_edit->setMaxValue(maximum);
    // A spy would count as a handler: only a real one listens.
    int calls = 0;
    if (handler)
        connect(m_edit, &TNumEdit::OnOutOfRange, this, [&calls] { ++calls; });
    QSignalSpy exits(m_edit, &TNumEdit::OnExit);
    QSignalSpy entered(m_edit, &TNumEdit::OnEnter);
    QSignalSpy beeped(m_edit, &TNumEdit::beeped);

    m_edit->setFocus();
    // Set after the focus, so the value is checked as one entered in the field, and the spies have
    // already seen the entering.
    m_edit->setValue(value);
    press(Qt::Key_Tab);

    QCOMPARE(m_edit->hasFocus(), !leaves);
    QCOMPARE(m_after->hasFocus(), leaves);
    QCOMPARE(exits.size(), leaves ? 1 : 0);
    QCOMPARE(calls, outOfRange);
    QCOMPARE(beeped.size(), beeps);
    // A refused exit must not look like a new entry: the enter event has still run just once.
    QCOMPARE(entered.size(), 1);
    if (!leaves)
        QCOMPARE(m_edit->selectedText(), m_edit->text());
}

void tst_NumEdit::painting_data()
{
    QTest::addColumn<int>("alignment");
    QTest::newRow("left") << int(Qt::AlignLeft);
    QTest::newRow("right") << int(Qt::AlignRight);
    QTest::newRow("centre") << int(Qt::AlignHCenter);
}

namespace {

// Columns holding dark pixels (the text), inside the frame.
QPair<int, int> inkColumns(const QImage &image, int frame)
{
    int first = -1, last = -1;
    for (int x = frame; x < image.width() - frame; ++x) {
        for (int y = frame; y < image.height() - frame; ++y) {
            if (qGray(image.pixel(x, y)) < 110) {
                if (first < 0)
                    first = x;
                last = x;
                // One dark pixel settles the column.
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

// Compares the width of the painted text with the font's own measure of both forms, since the text
// can't be read back from an image. The tolerances of 3 and 4 pixels allow for the blank space at
// the sides of the glyphs.
void tst_NumEdit::painting()
{
    QFETCH(int, alignment);
    m_edit->setAlignment(Qt::Alignment(alignment));
    m_edit->setValue(1234567.5);
    const QFontMetrics metrics = m_edit->fontMetrics();
    const int separatedWidth = metrics.horizontalAdvance(u"1.234.567,50"_s);
    const int plainWidth = metrics.horizontalAdvance(u"1234567,50"_s);
    // A precondition of the test: the two full stops must make a visible difference, or the widths
    // couldn't tell one form from the other.
    QVERIFY(separatedWidth > plainWidth + 2);

    // Unfocused: the separated form, placed by the alignment.
    const QImage unfocused = m_edit->grab().toImage();
    capture(m_window.get(), u"numedit-"_s + QString::fromLatin1(QTest::currentDataTag()));
    const auto [left, right] = inkColumns(unfocused, 3);
    QVERIFY(left >= 0);
    QVERIFY2(qAbs((right - left + 1) - separatedWidth) <= 3,
             qPrintable(u"ink %1..%2, text %3"_s.arg(left).arg(right).arg(separatedWidth)));
    const int width = unfocused.width();
    switch (alignment) {
    case Qt::AlignLeft:
        QVERIFY2(left < 10, qPrintable(QString::number(left)));
        break;
    case Qt::AlignRight:
        QVERIFY2(right > width - 10, qPrintable(u"%1..%2 of %3"_s.arg(left).arg(right).arg(width)));
        break;
    default:
        QVERIFY2(qAbs((left + right) / 2 - width / 2) <= 3, qPrintable(QString::number(left)));
    }

    // Focused: the edit's own painting of the plain form.
    m_edit->setFocus();
    // Entering has selected everything, and a dark highlight would count as ink. The caret goes to
    // the start, next to the first digit, so it hardly widens the measured text.
    m_edit->deselect();
    m_edit->setCursorPosition(0);
    const QImage focused = m_edit->grab().toImage();
    const auto [fLeft, fRight] = inkColumns(focused, 3);
    QVERIFY2(qAbs((fRight - fLeft + 1) - plainWidth) <= 4,
             qPrintable(u"ink %1..%2, text %3"_s.arg(fLeft).arg(fRight).arg(plainWidth)));
}

// Takes the darkest pixel inside the frame before and after disabling. The darkest one is used
// because the smoothed edges of the glyphs are lighter in both states. The focus is in m_before,
// so both pictures show the unfocused painting.
void tst_NumEdit::disabledPaintsGrey()
{
    m_edit->setValue(88);
    auto darkest = [this] {
        const QImage image = m_edit->grab().toImage();
        int dark = 255;
        for (int x = 3; x < image.width() - 3; ++x)
            for (int y = 3; y < image.height() - 3; ++y)
                dark = qMin(dark, qGray(image.pixel(x, y)));
        return dark;
    };
    const int enabled = darkest();
    m_edit->setEnabled(false);
    const int disabled = darkest();
    QVERIFY2(disabled > enabled + 40, qPrintable(u"%1 vs %2"_s.arg(disabled).arg(enabled)));
}

QTEST_MAIN(tst_NumEdit)
#include "tst_numedit.moc"
