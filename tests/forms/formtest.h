// What the form tests share: keys sent where the user's keys go, modal dialogs answered from a
// timer, the windows still alive after a test, and screenshots for a person to look at.
#pragma once

#include <janelas.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <functional>

namespace kolva::forms::test {

using namespace Qt::StringLiterals;

// A key typed by the user: it goes to the widget with the focus.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "no widget has the focus");
    QTest::keyClick(target, key, modifiers);
}

inline void type(const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "no widget has the focus");
    QTest::keyClicks(target, text);
}

// Acts on the next modal dialog of the class (any class when null) once it is on the screen
// (waits up to `timeoutMs`).
inline void whenModal(std::function<void(QWidget *)> act, const char *className = nullptr,
                      int timeoutMs = 10000)
{
    kolva::test::Modal::avulso(
        [act, className](QWidget *modal) {
            if (className && !modal->inherits(className))
                return false;
            act(modal);
            return true;
        },
        timeoutMs);
}

// The text of a message box, and a click on its OK button.
inline QString answerMessageBox(QWidget *modal)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box)
        return u"<não é uma caixa de mensagem: "_s + QString::fromLatin1(modal->metaObject()->className()) + u">"_s;
    const QString text = box->text();
    box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    return text;
}

// After a modal dialog closes, a window manager activates the window below it again; the
// offscreen platform leaves that to the test.
inline bool backTo(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Top-level windows that are alive (dialogs) or visible, by class and object name.
inline QStringList liveWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList names;
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget *w : all) {
        if (qobject_cast<QDialog *>(w) || (w->isVisible() && !w->inherits("QTipLabel")))
            names << QString::fromLatin1(w->metaObject()->className()) + u':' + w->objectName();
    }
    names.sort();
    return names;
}

// Saves a picture of the widget when KOLVA_CAPTURAS names a folder.
inline void capture(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("KOLVA_CAPTURAS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + u".png"_s));
}

inline void captureImage(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("KOLVA_CAPTURAS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + u".png"_s));
}

} // namespace kolva::forms::test
