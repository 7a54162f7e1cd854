#pragma once

#include <QWidget>

namespace kolva::library {

// The hidden top-level window that owns the library's windows (created when the host connects).
QWidget *ownerWindow();

} // namespace kolva::library
