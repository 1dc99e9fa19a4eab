/*
 * Searches the plugin folders on disk for the live555 module and remembers the result. A query
 * resolves the libVLC folder, compares it with the folder looked in last, and on a difference
 * builds the folder list, scans it and logs the outcome. The answer has three states, because
 * finding no plugin folder differs from finding folders without the module.
 */
#include "playback/vlc_modules.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <mutex>

namespace corvexa::playback {

namespace {

// The players' own category: these lines belong with theirs.
Q_LOGGING_CATEGORY(lc_vlc_modules, "app.playback.players")

std::optional<bool> look_up(const QString& libvlc_folder) {
  const QStringList folders = libvlc_plugin_folders(libvlc_folder);
  QString module;
  const std::optional<bool> present = live555_module_in(folders, &module);
  // Nothing is logged here, as without a folder neither message would be true.
  if (!present) return std::nullopt;
  if (*present)
    qCInfo(lc_vlc_modules).noquote()
        << QStringLiteral("libVLC plays RTSP itself (live555 module %1)").arg(module);
  else
    qCInfo(lc_vlc_modules).noquote()
        << QStringLiteral(
               "libVLC has no RTSP client (no live555 module in %1); RTSP is fed to it through "
               "the libavformat bridge")
               .arg(folders.join(", "));
  return present;
}

}  // namespace

QStringList libvlc_plugin_folders(const QString& libvlc_folder) {
  QStringList folders;
  const QString from_environment = qEnvironmentVariable("VLC_PLUGIN_PATH");
  // Empty parts are skipped, so an unset variable adds no folder and "/a::/b" gives "/a" and "/b"
  // where the list separator is a colon.
  for (const QString& folder : from_environment.split(QDir::listSeparator(), Qt::SkipEmptyParts))
    folders << folder;
  if (!libvlc_folder.isEmpty())
    folders << QDir(libvlc_folder).filePath("vlc/plugins")
            << QDir(libvlc_folder).filePath("plugins");
  return folders;
}

std::optional<bool> live555_module_in(const QStringList& folders, QString* found_at) {
  bool any_folder = false;
  for (const QString& folder : folders) {
    if (!QFileInfo(folder).isDir()) continue;
    // One existing folder is enough to turn the final answer from unknown into a definite no.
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

QString built_libvlc_folder() {
#if defined(Q_OS_WIN)
  // Shipped beside the executable there.
  return QCoreApplication::applicationDirPath();
#else
  return QStringLiteral(CORVEXA_LIBVLC_LIBDIR);
#endif
}

std::optional<bool> rtsp_module_present(const QString& libvlc_folder) {
  static std::mutex mutex;
  static QString looked_in;
  static std::optional<bool> answer;
  static bool looked = false;
  // Held during the search too, so threads asking together wait for one scan and one log line.
  std::lock_guard guard(mutex);
  // The canonical path makes different spellings of one folder compare equal. A folder that does
  // not exist gives an empty text, equal to the initial looked_in, which is why the separate
  // looked flag is needed.
  const QString folder = QFileInfo(libvlc_folder).canonicalFilePath();
  if (!looked || folder != looked_in) {
    answer = look_up(libvlc_folder);
    looked_in = folder;
    looked = true;
  }
  return answer;
}

}  // namespace corvexa::playback
