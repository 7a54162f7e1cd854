// The error box that ends a user action when a window's handler fails, and the library's other
// message boxes.
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace kolva::forms {

// Every message box of the library comes from here. Each is centred on the window it is about
// when that window is on the screen, otherwise on the host's active window (or the screen).

// Shows the failure's text in an error box with one OK button, over the given window.
void ShowException(QWidget *parent, const std::exception &error);
void ShowException(QWidget *parent, const QString &message);

// An information or warning box with one OK button, over the given window.
void informa(QWidget *parent, const QString &texto, const QString &titulo = QStringLiteral("Informação"));
void avisa(QWidget *parent, const QString &texto);

// Runs an event handler of a window; a failure ends the action and is shown in the error box.
// Returns false when the handler failed.
bool executaEvento(QWidget *window, const std::function<void()> &handler);

} // namespace kolva::forms
