#include "secretfile.h"

#include <QFile>

// Qt reads a file's access list only while this counter is above zero.
Q_CORE_EXPORT extern int qt_ntfs_permission_lookup;

namespace kolva::session {

bool openToOthers(const QString &path)
{
    ++qt_ntfs_permission_lookup;
    const auto permissions = QFile::permissions(path);
    --qt_ntfs_permission_lookup;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther;
    return QFile::exists(path) && (permissions & others);
}

} // namespace kolva::session
