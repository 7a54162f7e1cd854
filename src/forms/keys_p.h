// The character a key press types, as the form-level key rules see it: control characters for
// Backspace, Enter, Esc and Ctrl+letter (Ctrl+C is 3, Ctrl+V 22, Ctrl+X 24), the typed text
// otherwise, and nothing for keys that only move or edit (arrows, Home, Delete, F-keys). Enter is
// 13, Ctrl+Enter a line feed (10): in a memo that is a new line, not the Enter of the form.
#pragma once

#include <QChar>
#include <QKeyEvent>

#include <optional>

namespace kolva::forms::detail {

inline constexpr char16_t kCtrlC = 3;
inline constexpr char16_t kBackspace = 8;
inline constexpr char16_t kLineFeed = 10;
inline constexpr char16_t kEnter = 13;
inline constexpr char16_t kCtrlV = 22;
inline constexpr char16_t kCtrlX = 24;
inline constexpr char16_t kEscape = 27;

inline std::optional<QChar> typedCharacter(const QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (key) {
    case Qt::Key_Backspace:
        return QChar(kBackspace);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(mods & Qt::ControlModifier ? kLineFeed : kEnter);
    case Qt::Key_Escape:
        return QChar(kEscape);
    default:
        break;
    }
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    if (mods & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QChar(char16_t(key - Qt::Key_A + 1));
        return std::nullopt;
    }
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    return text.at(0);
}

} // namespace kolva::forms::detail
