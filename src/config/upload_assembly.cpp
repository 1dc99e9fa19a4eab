/*
 * Pairs each name to be uploaded with its bytes: the extension selects a form, and a callback from
 * the caller produces the content in that form.
 */
#include "config/upload_assembly.h"

namespace corvexa::config {

QString upload_extension(const QString& name) {
  // Cutting at the last slash first keeps dots in folder names out: "a.b/readme" gives an empty
  // extension.
  const QString last = name.section('/', -1);
  const qsizetype dot = last.lastIndexOf('.');
  return dot < 0 ? QString() : last.mid(dot + 1).toLower();
}

UploadForm upload_form_of(const QString& name) {
  static const QStringList binary{"png", "jpg"};
  static const QStringList text{"beg", "con", "end", "json"};
  const QString extension = upload_extension(name);
  if (binary.contains(extension)) return UploadForm::BINARY;
  if (text.contains(extension)) return UploadForm::TEXT;
  return UploadForm::INI;
}

api::FilesToUpload assemble_upload(const QStringList& names, const UploadContent& content) {
  api::FilesToUpload files;
  files.reserve(names.size());
  for (const QString& name : names) {
    // An empty byte array is still appended; only an empty optional drops the name.
    if (std::optional<QByteArray> bytes = content(name, upload_form_of(name)))
      files.append({name, *bytes});
  }
  return files;
}

}  // namespace corvexa::config
