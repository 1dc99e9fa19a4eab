#include "online/web_library_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOpenGLContext>

// Qt's own modules reach the shared context through these (exported, not in
// a public header).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace corvexa::online {

namespace {

Q_LOGGING_CATEGORY(lc_web_library, "app.online.library")

// The engine composites on the GPU only when there is an OpenGL context that
// every other one shares, and it looks for it when its library is loaded.
// Qt::AA_ShareOpenGLContexts would make Qt create it with the application,
// loading the OpenGL driver at every start (under Xvfb Mesa's llvmpipe:
// about 70 ms and 40 MB) although most runs never open a web window; so it
// is made here, just before the engine comes. Without it (no OpenGL on the
// platform) the engine draws in software and warns that it was loaded late.
void provide_share_context() {
  if (qt_gl_global_share_context()) return;
  // Lives as long as the application, after the engine's own shutdown.
  auto* context = new QOpenGLContext(qApp);
  context->setFormat(QSurfaceFormat::defaultFormat());
  if (!context->create()) {
    qCInfo(lc_web_library) << "No OpenGL context to share: the web engine draws in software";
    delete context;
    return;
  }
  qt_gl_set_global_share_context(context);
}

}  // namespace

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
  provide_share_context();
  QLibrary library(path);
  library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  // Checked first: for a missing file QLibrary reports the last of the
  // other names it tried, which is not the one that was asked for.
  if (!QFileInfo::exists(path)) {
    error_ = QStringLiteral("its library %1 is missing").arg(path);
  } else if (!library.load()) {
    error_ = QStringLiteral("its library %1 cannot be loaded: %2").arg(path, library.errorString());
  } else if (auto entry = reinterpret_cast<WebLibraryEntry>(library.resolve(WEB_LIBRARY_ENTRY));
             !entry) {
    error_ = QStringLiteral("its library %1 has no entry point %2").arg(path, WEB_LIBRARY_ENTRY);
  } else if (const WebLibraryApi* table = entry();
             !table || table->version != WEB_LIBRARY_API_VERSION || !table->create_window) {
    error_ = QStringLiteral("its library %1 is of interface version %2, this program needs %3")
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
