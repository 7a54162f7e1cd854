/*
 * Tests a secret file's Unix mode bits for any group or other access.
 */
#include "secretfile.h"

#include <QFile>

namespace kolva::session {

bool openToOthers(const QString &path)
{
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Mode 0640 gives true; 0600 or a missing file gives false.
    return QFile::exists(path) && (QFile::permissions(path) & others);
}

} // namespace kolva::session
