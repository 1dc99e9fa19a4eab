/*
 * Loads a shared library on first need and makes windows through the function table it hands out.
 * A closure from factory() calls api(), which returns the cached table or has load_error try the
 * file. A failure travels as text: load_error returns it, api() keeps it in error_ and logs it,
 * and the closure shows it and throws.
 */
#include "shell/window_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMessageBox>
#include <stdexcept>

#include "shell/shell_window.h"

namespace corvexa::shell {

WindowLibrary::WindowLibrary(WindowLibraryInfo info) : info_(std::move(info)) {}

QString WindowLibrary::default_file() const {
  return QDir(QCoreApplication::applicationDirPath()).filePath(info_.file_name);
}

void WindowLibrary::set_file(const QString& path) {
  file_ = path;
  // Forgets the table so that the next api() loads the new file; nothing is unloaded, so windows
  // made from the earlier library keep working code.
  api_ = nullptr;
}

QString WindowLibrary::file() const { return file_.isEmpty() ? default_file() : file_; }

const WindowLibraryApi* WindowLibrary::api() {
  if (api_) return api_;
  const QString path = file();
  QElapsedTimer timer;
  timer.start();
  // Reached on each load attempt, so a retry after a failure runs it again.
  if (info_.before_load) info_.before_load();
  const WindowLibraryApi* table = nullptr;
  // Replaced on each attempt; a successful load leaves it empty.
  error_ = load_error(path, &table);
  if (error_.isEmpty()) {
    api_ = table;
    qCInfo(info_.category()).noquote() << QStringLiteral("Loaded the %1 library %2 in %3 ms")
                                              .arg(info_.kind, path)
                                              .arg(timer.elapsed());
    return api_;
  }
  QString windows = info_.kind + QStringLiteral(" windows");
  // The first character exists even for an empty kind, because of the suffix. "web" gives "Web
  // windows".
  windows[0] = windows[0].toUpper();
  qCWarning(info_.category()).noquote() << windows << "unavailable:" << error_;
  return nullptr;
}

QString WindowLibrary::load_error(const QString& path, const WindowLibraryApi** table) const {
  // Checked first: for a missing file QLibrary reports the last of the
  // other names it tried, which is not the one that was asked for.
  if (!QFileInfo::exists(path)) return QStringLiteral("its library %1 is missing").arg(path);
  // All symbols are bound at once, so a library from another build fails
  // here with the missing name instead of in the middle of opening a window.
  QLibrary library(path);
  library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  // QLibrary's destructor does not unload, so the table stays valid after this local object is
  // gone.
  if (!library.load())
    return QStringLiteral("its library %1 cannot be loaded: %2").arg(path, library.errorString());
  auto entry = reinterpret_cast<WindowLibraryEntry>(library.resolve(info_.entry));
  if (!entry) return QStringLiteral("its library %1 has no entry point %2").arg(path, info_.entry);
  const WindowLibraryApi* found = entry();
  // The version is tested before any function pointer is read, as another version may lay the
  // table out differently. A null table is reported as version 0. create_widget is not tested, so
  // it may be null.
  if (!found || found->version != info_.version || !found->create_window)
    return QStringLiteral("its library %1 is of interface version %2, this program needs %3")
        .arg(path)
        .arg(found ? found->version : 0)
        .arg(info_.version);
  *table = found;
  return {};
}

WindowFactory WindowLibrary::factory(const QString& window_class) {
  // The closure keeps a pointer to this object, which must outlive the registered factory.
  return [this, window_class](const AppServices& services, const QJsonObject& config,
                              const QString& icon) -> MainAreaWindow* {
    const WindowLibraryApi* table = api();
    if (!table) {
      tell_user(error_);
      throw std::runtime_error(error_.toStdString());
    }
    MainAreaWindow* window = table->create_window(window_class, services, config, icon);
    // Here the library did load but returned nothing for this class; that is thrown without a
    // message box.
    if (!window)
      throw std::runtime_error(
          QStringLiteral("the %1 library makes no %2").arg(info_.kind, window_class).toStdString());
    return window;
  };
}

void WindowLibrary::tell_user(const QString& reason) const {
  QString title = info_.kind + QStringLiteral(" window");
  title[0] = title[0].toUpper();
  // Not modal: whatever else is open goes on meanwhile.
  auto* box =
      new QMessageBox(QMessageBox::Warning, title,
                      QStringLiteral("The %1 window cannot be opened: %2").arg(info_.kind, reason),
                      QMessageBox::Ok, find_shell_window());
  // No one keeps the pointer and open() returns at once, so the box has to delete itself when
  // closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

}  // namespace corvexa::shell
