#include "online/web_library_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>
#include <QLoggingCategory>

namespace corvexa::online {

namespace {
Q_LOGGING_CATEGORY(lc_web_library, "app.online.library")
}

WebLibraryLoader& WebLibraryLoader::instance() {
  static WebLibraryLoader loader;
  return loader;
}

QString WebLibraryLoader::default_file() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(CORVEXA_WEB_LIBRARY_NAME);
}

void WebLibraryLoader::set_file(const QString& path) {
  file_ = path;
  api_ = nullptr;
}

QString WebLibraryLoader::file() const { return file_.isEmpty() ? default_file() : file_; }

const WebLibraryApi* WebLibraryLoader::api() {
  if (api_) return api_;
  const QString path = file();
  QElapsedTimer timer;
  timer.start();
  // Never unloaded: its windows' classes must outlive every window. All
  // symbols are bound at once, so a library from another build fails here
  // with the missing name instead of in the middle of opening a window.
  QLibrary library(path);
  library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!library.load()) {
    error_ = QStringLiteral("cannot load %1: %2").arg(path, library.errorString());
  } else if (auto entry = reinterpret_cast<WebLibraryEntry>(library.resolve(WEB_LIBRARY_ENTRY));
             !entry) {
    error_ = QStringLiteral("%1 has no entry point %2").arg(path, WEB_LIBRARY_ENTRY);
  } else if (const WebLibraryApi* table = entry();
             !table || table->version != WEB_LIBRARY_API_VERSION || !table->create_window) {
    error_ = QStringLiteral("%1 is of interface version %2, this program needs %3")
                 .arg(path)
                 .arg(table ? table->version : 0)
                 .arg(WEB_LIBRARY_API_VERSION);
  } else {
    api_ = table;
    error_.clear();
    qCInfo(lc_web_library).noquote()
        << "Loaded the web library" << path << "in" << timer.elapsed() << "ms";
    return api_;
  }
  qCWarning(lc_web_library).noquote() << "Web windows unavailable:" << error_;
  return nullptr;
}

}  // namespace corvexa::online
