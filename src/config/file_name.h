#pragma once

#include <QString>

namespace corvexa::config {

// The last path component without its extension: "etc/ai/streams/cam1.ini"
// gives "cam1"; only the last extension goes ("a.tar.gz" gives "a.tar").
QString file_name(const QString& path);

}  // namespace corvexa::config
