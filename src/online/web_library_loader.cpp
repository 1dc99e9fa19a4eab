#include "online/web_library_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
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

WebLibraryLoader::WebLibraryLoader()
    : library_({CORVEXA_WEB_LIBRARY_NAME, WEB_LIBRARY_ENTRY, WEB_LIBRARY_API_VERSION,
                QStringLiteral("web"), &lc_web_library, &provide_share_context}) {}

WebLibraryLoader& WebLibraryLoader::instance() {
  static WebLibraryLoader loader;
  return loader;
}

QString WebLibraryLoader::default_file() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(CORVEXA_WEB_LIBRARY_NAME);
}

}  // namespace corvexa::online
