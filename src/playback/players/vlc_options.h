#pragma once
// The libVLC option lists a player is made with: the built-in lists or the
// files in the settings folder that replace them, the log options, the live
// options for RTSP, and the options of each media.
// Pure functions of their arguments and the files they name; any thread.

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace corvexa::playback {

// An option file exists but cannot be read; the open that needed it is
// abandoned.
class OptionFileError : public std::runtime_error {
public:
  OptionFileError(const QString& path, const QString& reason);
  QString path() const { return path_; }

private:
  QString path_;
};

// The file's options, one per line in file order, when the file exists (it
// replaces the built-in list, never extends it); a copy of `builtin`
// otherwise. Surrounding blanks and empty lines are dropped.
QStringList read_option_list(const QString& path, const QStringList& builtin);

// The `log` setting as libVLC's verbosity: INFO 0, ERROR 1, DEBUG 3, else -1.
int vlc_log_verbosity(const QString& level);

// Whether the address begins with "rtsp" in any letter case.
bool is_rtsp_url(const QString& url);

struct InstanceOptions {
  QStringList options;
  bool live = false;
};

// The options of a new libVLC instance for a first open of `url`: the
// initial list, the log options, and for RTSP the live list followed by
// "--drop-late-frames". When libVLC has no RTSP client of its own the
// options of that client (the "--rtsp-" family, from whichever list) are
// left out, because libVLC refuses to start with an option it does not
// know; the bridge that plays RTSP then always uses TCP and its own buffer.
InstanceOptions build_instance_options(const QString& settings_dir, const QString& log_level,
                                       const QString& url, bool libvlc_plays_rtsp);

// The options of each media: the media list (file or built-in) and, with
// hardware decoding switched off, ":avcodec-hw=none".
QStringList build_media_options(const QString& settings_dir, bool disable_hw_acceleration);

}  // namespace corvexa::playback
