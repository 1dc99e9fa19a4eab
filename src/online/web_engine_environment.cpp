#include "online/web_engine_environment.h"

#include <QLoggingCategory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace corvexa::online {

namespace {
Q_LOGGING_CATEGORY(lc_web, "app.online.web")
}

bool disable_web_sandbox_when_root() {
#ifdef Q_OS_UNIX
  if (geteuid() != 0) return false;
  // A --no-sandbox program argument is not picked up by the engine here; the
  // environment variable is, as long as it is set before the engine starts.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qCWarning(lc_web) << "Running as root: the web engine's sandbox is turned off";
  return true;
#else
  return false;
#endif
}

}  // namespace corvexa::online
