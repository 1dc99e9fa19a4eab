#include "playback/players/rtsp_capability.h"

#include <vlc/vlc.h>

#include <QFileInfo>

#include "playback/players/players_logging.h"
#include "playback/vlc_modules.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace corvexa::playback {

namespace {

QString loaded_libvlc_folder() {
#if defined(Q_OS_WIN)
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&libvlc_new), &module))
    return {};
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  return QFileInfo(QString::fromWCharArray(path, static_cast<int>(length))).absolutePath();
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&libvlc_new), &info) == 0 || !info.dli_fname) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
#endif
}

// libVLC rejects an option no loaded module declares, and "--rtsp-tcp"
// belongs to the live555 module. Costs one instance and a line on stderr,
// so it is only the fallback.
bool libvlc_accepts_rtsp_option() {
  const char* arguments[] = {"--quiet", "--rtsp-tcp"};
  libvlc_instance_t* instance = libvlc_new(2, arguments);
  if (!instance) return false;
  libvlc_release(instance);
  return true;
}

bool detect() {
  // The libVLC actually loaded, which is the one the console looked at
  // start-up unless the library path says otherwise.
  if (const std::optional<bool> present = rtsp_module_present(loaded_libvlc_folder()))
    return *present;
  const bool accepted = libvlc_accepts_rtsp_option();
  qCInfo(LOG_PLAYERS) << "libVLC's module folder not found; asked libVLC itself:"
                      << (accepted ? "it plays RTSP itself"
                                   : "no RTSP client, RTSP goes through the libavformat bridge");
  return accepted;
}

}  // namespace

bool libvlc_plays_rtsp() {
  static const bool plays = detect();
  return plays;
}

}  // namespace corvexa::playback
