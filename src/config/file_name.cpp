/*
 * Works on the path's text alone; the file need not exist.
 */
#include "config/file_name.h"

#include <QFileInfo>

namespace corvexa::config {

QString file_name(const QString& path) { return QFileInfo(path).completeBaseName(); }

}  // namespace corvexa::config
