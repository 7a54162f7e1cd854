// Whether a file that holds a secret can be read by anyone but its owner. Unix mode bits on
// Linux; the file's access list on Windows.
#pragma once

#include <QString>

namespace kolva::session {

bool openToOthers(const QString &path);

} // namespace kolva::session
