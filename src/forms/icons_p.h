// The pictures of the preview's buttons, drawn here so they scale and need no image files.
#pragma once

#include <QIcon>

namespace kolva::forms::detail {

enum class Picture { Door, Printer, First, Prior, Next, Last };

QIcon picture(Picture which);

} // namespace kolva::forms::detail
