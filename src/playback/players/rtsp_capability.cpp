#include "playback/players/rtsp_capability.h"

#include <vlc/vlc.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "playback/players/players_logging.h"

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
  const QStringList folders = libvlc_plugin_folders();
  QString module;
  const std::optional<bool> present = live555_module_in(folders, &module);
  if (present) {
    if (*present)
      qCInfo(LOG_PLAYERS).noquote()
          << QStringLiteral("libVLC plays RTSP itself (live555 module %1)").arg(module);
    else
      qCInfo(LOG_PLAYERS).noquote()
          << QStringLiteral(
                 "libVLC has no RTSP client (no live555 module in %1); RTSP is fed "
                 "to it through the libavformat bridge")
                 .arg(folders.join(", "));
    return *present;
  }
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

QStringList libvlc_plugin_folders() {
  QStringList folders;
  const QString from_environment = qEnvironmentVariable("VLC_PLUGIN_PATH");
  for (const QString& folder : from_environment.split(QDir::listSeparator(), Qt::SkipEmptyParts))
    folders << folder;
  const QString library_folder = loaded_libvlc_folder();
  if (!library_folder.isEmpty())
    folders << QDir(library_folder).filePath("vlc/plugins")
            << QDir(library_folder).filePath("plugins");
  return folders;
}

std::optional<bool> live555_module_in(const QStringList& folders, QString* found_at) {
  bool any_folder = false;
  for (const QString& folder : folders) {
    if (!QFileInfo(folder).isDir()) continue;
    any_folder = true;
    QDirIterator files(folder, {"liblive555_plugin*"}, QDir::Files, QDirIterator::Subdirectories);
    if (files.hasNext()) {
      if (found_at) *found_at = files.next();
      return true;
    }
  }
  if (!any_folder) return std::nullopt;
  return false;
}

}  // namespace corvexa::playback
