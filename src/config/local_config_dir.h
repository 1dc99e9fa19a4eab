#pragma once
// The private cache folder of one configuration window on one device:
// <settings folder>/configs/<device id>/<tool>[_<instance>]/remote. Files lie in
// it at their relative device path.
//
// Threads: used on the event-loop thread only.

#include <QString>
#include <functional>

namespace corvexa::config {

inline constexpr const char* CONFIGS_DIR = "configs";
inline constexpr const char* CACHE_CONFIG_DIR = "remote";

class LocalConfigDir {
public:
  // Seconds since 1970 (UTC); names the fallback folder when a clear fails.
  using Clock = std::function<qint64()>;

  // Creates the folder and its parents. Throws std::runtime_error naming the
  // folder when it cannot be created.
  LocalConfigDir(const QString& device_id, const QString& config_tool_name,
                 const QString& instance = QString(), Clock clock = {});

  // Removes the folder with everything in it and creates it again, empty.
  // When the removal fails (a file held by another program), logs it and moves
  // for good to "<old path>_<seconds>", created empty. Returns false only when
  // no empty folder could be had at all.
  bool clear();

  // The local path of a relative device path ("/etc/ai/x" and "etc/ai/x" alike).
  QString absolute(const QString& relative) const;

  QString device_id;
  QString config_tool_name;
  QString real_path;

private:
  Clock clock_;
};

// "/etc/ai/streams" and "etc\ai\streams" as "etc/ai/streams".
QString relative_device_path(QString path);

}  // namespace corvexa::config
