#pragma once
// Loads the web library the first time a web window is made and keeps it
// for the rest of the run. Until then the process holds no browser engine:
// linking it would make Qt create an OpenGL context at start, which costs
// start-up time and memory even when no web window is ever opened.
// The library is looked for beside the executable, in the build folder and
// in an installation alike. Event-loop thread only.

#include <QString>

#include "online/web_library_api.h"
#include "shell/window_library.h"

namespace corvexa::online {

class WebLibraryLoader {
public:
  // The one the window factories use.
  static WebLibraryLoader& instance();

  // The library's file name beside the running executable.
  static QString default_file();

  // Another file to load (tests); takes effect at the next load.
  void set_file(const QString& path) { library_.set_file(path); }
  QString file() const { return library_.file(); }

  // The library's table, loading it on the first call. None when it cannot
  // be loaded; error() then says why, and the next call tries again.
  const WebLibraryApi* api() { return library_.api(); }
  QString error() const { return library_.error(); }

  // The registry's factory for a web window class (see WindowLibrary).
  shell::WindowFactory factory(const QString& window_class) {
    return library_.factory(window_class);
  }

private:
  WebLibraryLoader();

  shell::WindowLibrary library_;
};

}  // namespace corvexa::online
