/*
 * Forwards log text from two categories to one sink, through a Qt message handler that is
 * installed once and then stays. One process-wide state holds the sink, the handler that was there
 * before and the debug flags to put back. The sink itself marks whether a run is active, and
 * install() and uninstall() both test it under the mutex.
 */
#include "eventbus/channels/tester_log_capture.h"

#include <QLoggingCategory>
#include <QMutex>
#include <cstring>

#include "http/http_logging.h"
#include "notify/notify_logging.h"

namespace corvexa::eventbus {
namespace {

struct CaptureState {
  QMutex mutex;
  TesterLogCapture::Sink sink;  // guarded by mutex
  QtMessageHandler previous = nullptr;
  bool handler_installed = false;  // guarded by mutex
  bool notify_debug_before = false;
  bool pool_debug_before = false;
};

CaptureState& state() {
  static CaptureState captured;
  return captured;
}

bool is_captured_category(const char* category) {
  // The log context carries only the category's name, so the text is compared.
  return category && (std::strcmp(category, notify::LOG_NOTIFY().categoryName()) == 0 ||
                      std::strcmp(category, http::LOG_HTTP_POOL().categoryName()) == 0);
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  CaptureState& captured = state();
  if (is_captured_category(context.category)) {
    // Held through the sink call, so once uninstall() returns the old sink is neither running nor
    // called again.
    QMutexLocker lock(&captured.mutex);
    if (captured.sink) captured.sink(text);
  }
  if (captured.previous) captured.previous(type, context, text);
}

// The categories are handed out const; switching one level of two of our own
// categories for the run leaves the program's filter rules alone.
void set_debug(bool notify_debug, bool pool_debug) {
  const_cast<QLoggingCategory&>(notify::LOG_NOTIFY()).setEnabled(QtDebugMsg, notify_debug);
  const_cast<QLoggingCategory&>(http::LOG_HTTP_POOL()).setEnabled(QtDebugMsg, pool_debug);
}

}  // namespace

void TesterLogCapture::install(Sink sink) {
  CaptureState& captured = state();
  QMutexLocker lock(&captured.mutex);
  if (!captured.handler_installed) {
    captured.previous = qInstallMessageHandler(handle);
    captured.handler_installed = true;
  }
  // Save the flags only when no sink is set: a second install() in a row would save the debug
  // levels the first one switched on, and uninstall() would then leave them on.
  if (!captured.sink) {
    captured.notify_debug_before = notify::LOG_NOTIFY().isDebugEnabled();
    captured.pool_debug_before = http::LOG_HTTP_POOL().isDebugEnabled();
  }
  captured.sink = std::move(sink);
  set_debug(true, true);
}

void TesterLogCapture::uninstall() {
  CaptureState& captured = state();
  QMutexLocker lock(&captured.mutex);
  // Without a sink the saved flags belong to no run, and restoring them would overwrite the
  // current levels.
  if (!captured.sink) return;
  captured.sink = nullptr;
  set_debug(captured.notify_debug_before, captured.pool_debug_before);
}

bool TesterLogCapture::installed() {
  CaptureState& captured = state();
  QMutexLocker lock(&captured.mutex);
  return bool(captured.sink);
}

}  // namespace corvexa::eventbus
