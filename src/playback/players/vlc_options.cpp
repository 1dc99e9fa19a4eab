/*
 * Assembles the option strings handed to libVLC, one set for the instance and one for each media.
 * Both builders start from read_option_list and then append what the settings and the address call
 * for. An option file that exists but cannot be opened ends either builder with an
 * OptionFileError, which the caller has to catch. Files are read again on each call, so an edit
 * counts from the next call on.
 */
#include "playback/players/vlc_options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "playback/players/player_constants.h"
#include "playback/players/players_logging.h"

namespace corvexa::playback {

namespace {

QString in_folder(const QString& folder, const char* file_name) {
  return QDir(folder).filePath(QString::fromLatin1(file_name));
}

// Matches both the plain and the negated form: "--rtsp-tcp" and "--no-rtsp-tcp" match,
// "--network-caching=300" does not.
bool is_libvlc_rtsp_client_option(const QString& option) {
  return option.startsWith(QLatin1String("--rtsp-")) ||
         option.startsWith(QLatin1String("--no-rtsp-"));
}

}  // namespace

OptionFileError::OptionFileError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("cannot read the libVLC option file %1: %2")
                             .arg(path, reason)
                             .toStdString()),
      path_(path) {}

QStringList read_option_list(const QString& path, const QStringList& builtin) {
  // Only a missing file selects the built-in list. An existing empty file gives an empty list.
  if (!QFileInfo::exists(path)) {
    qCDebug(LOG_PLAYERS) << "Using build-in vlc options";
    return builtin;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw OptionFileError(path, file.errorString());
  qCDebug(LOG_PLAYERS).noquote() << "Using vlc options from" << path;
  QStringList options;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    // Trimming also takes the carriage return off files with Windows line ends: "--no-audio\r\n\n
    // --no-osd" gives the two options "--no-audio" and "--no-osd".
    const QString option = line.trimmed();
    if (!option.isEmpty()) options << option;
  }
  return options;
}

int vlc_log_verbosity(const QString& level) {
  if (level == QLatin1String("INFO")) return 0;
  if (level == QLatin1String("ERROR")) return 1;
  if (level == QLatin1String("DEBUG")) return 3;
  return -1;
}

bool is_rtsp_url(const QString& url) {
  return url.startsWith(QLatin1String("rtsp"), Qt::CaseInsensitive);
}

InstanceOptions build_instance_options(const QString& settings_dir, const QString& log_level,
                                       const QString& url, bool libvlc_plays_rtsp) {
  InstanceOptions result;
  result.options =
      read_option_list(in_folder(settings_dir, VLC_OPTIONS_INITIAL_FILENAME), VLC_OPTIONS_INITIAL);
  result.options << QStringLiteral("--logfile=%1").arg(QDir(settings_dir).filePath("logs/vlc.log"))
                 << QStringLiteral("--file-logging") << QStringLiteral("--logmode=text");
  const int verbosity = vlc_log_verbosity(log_level);
  result.options << QStringLiteral("--log-verbose=%1").arg(verbosity);
  // DEBUG raises the verbosity of libVLC itself as well as that of the log file.
  if (verbosity == 3) result.options << QStringLiteral("-vvv");
  if (is_rtsp_url(url)) {
    result.options << read_option_list(in_folder(settings_dir, VLC_OPTIONS_LIVE_FILENAME),
                                       VLC_OPTIONS_LIVE)
                   << QStringLiteral("--drop-late-frames");
    result.live = true;
  }
  // Has to stay after the last append, so that options from the initial and the live list,
  // built-in or from a file, pass through the filter.
  if (!libvlc_plays_rtsp) {
    const qsizetype removed = result.options.removeIf(is_libvlc_rtsp_client_option);
    if (removed > 0)
      qCDebug(LOG_PLAYERS) << "Left out" << removed
                           << "options of libVLC's RTSP client, which this libVLC lacks";
  }
  return result;
}

QStringList build_media_options(const QString& settings_dir, bool disable_hw_acceleration) {
  QStringList options =
      read_option_list(in_folder(settings_dir, VLC_OPTIONS_MEDIA_FILENAME), MEDIA_OPTIONS);
  if (disable_hw_acceleration) {
    qCDebug(LOG_PLAYERS) << "Disabled hw acceleration";
    options << QStringLiteral(":avcodec-hw=none");
  }
  return options;
}

}  // namespace corvexa::playback
