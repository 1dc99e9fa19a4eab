#pragma once
// A shared library of window classes that the console loads when the first of
// its windows is made, so what those windows link (a browser engine, the
// video decoders) costs neither start-up time nor memory before. Such a
// library has one C entry point that hands out a `WindowLibraryApi` table,
// and it takes the console's own classes from the executable that loads it,
// so both must come from the same build. Event-loop thread only.

#include <QJsonObject>
#include <QString>
#include <functional>

#include "shell/window_openers.h"

class QLoggingCategory;
class QWidget;

namespace corvexa::shell {

class MainAreaWindow;
struct AppServices;

struct WindowLibraryApi {
  int version = 0;
  // A new window of that class (owned by the caller); none for a class the
  // library does not make. Event-loop thread.
  MainAreaWindow* (*create_window)(const QString& window_class, const AppServices& services,
                                   const QJsonObject& config, const QString& icon) = nullptr;
  // A new widget of that class for a window outside the library (a player
  // to embed); none for a class it does not make or a library without any.
  // Event-loop thread.
  QWidget* (*create_widget)(const QString& widget_class, const AppServices& services,
                            const QJsonObject& options, QWidget* parent) = nullptr;
};

using WindowLibraryEntry = const WindowLibraryApi* (*)();

struct WindowLibraryInfo {
  QString file_name;  // looked for beside the running executable
  const char* entry;  // the C entry point's name
  int version;        // the table version this program was built with
  QString kind;       // "web", "video": in the log lines
  const QLoggingCategory& (*category)();
  // Runs once just before the library is loaded (for what it needs then).
  std::function<void()> before_load;
};

class WindowLibrary {
public:
  explicit WindowLibrary(WindowLibraryInfo info);

  // The library's file beside the running executable.
  QString default_file() const;

  // Another file to load (tests); takes effect at the next load.
  void set_file(const QString& path);
  QString file() const;

  // The library's table, loading it on the first call. None when it cannot
  // be loaded; error() then says why, and the next call tries again. Never
  // unloaded: its windows' classes must outlive every window.
  const WindowLibraryApi* api();
  QString error() const { return error_; }

  // A factory for the registry that makes `window_class` through the
  // library. When the library cannot be loaded it tells the user why (a
  // message box that blocks nothing) and throws, so the opener or the layout
  // restore logs the reason and leaves the main area as it was.
  WindowFactory factory(const QString& window_class);

private:
  void tell_user(const QString& reason) const;

  QString load_error(const QString& path, const WindowLibraryApi** table) const;

  WindowLibraryInfo info_;
  QString file_;
  const WindowLibraryApi* api_ = nullptr;
  QString error_;
};

}  // namespace corvexa::shell
