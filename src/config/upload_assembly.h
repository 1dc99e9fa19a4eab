#pragma once
// How a batch upload turns cached names into bytes: pictures go as they lie in
// the cache, alert rules and templates as text documents, everything else as
// INI documents written without blanks around "=".

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "api/oper_shared.h"

namespace corvexa::config {

enum class UploadForm { BINARY, TEXT, INI };

// The last path component's text after its last ".", in lower case; empty
// when it has no ".".
QString upload_extension(const QString& name);
UploadForm upload_form_of(const QString& name);

// The bytes of one name in its form; nothing for a name that is to be left
// out of the batch; throws (std::exception) when it has no bytes to send.
using UploadContent =
    std::function<std::optional<QByteArray>(const QString& name, UploadForm form)>;

// Every name in the given order with its bytes, less those left out. The
// first failure is raised before anything has been sent.
api::FilesToUpload assemble_upload(const QStringList& names, const UploadContent& content);

}  // namespace corvexa::config
