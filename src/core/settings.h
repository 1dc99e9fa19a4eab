#pragma once
// The settings folder and the JSON files kept in it: UI settings, layout
// settings, general settings and the device registry (database.json).
//
// Threads: the UI and layout caches belong to the event-loop thread (their
// first read happens before the loop starts). The registry is never cached and
// may be read and written from any thread; one process-wide lock makes every
// read and every write whole.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <stdexcept>

namespace corvexa {

// Raised when a settings or registry file exists but cannot be parsed or written.
class SettingsError : public std::runtime_error {
public:
  SettingsError(const QString& file, const QString& problem);
  QString file() const { return file_; }
  QString problem() const { return problem_; }

private:
  QString file_;
  QString problem_;
};

// "~/.corvexa-gui", created (mode 0700, with parents) on every call; the home
// folder comes from $HOME. Throws SettingsError when it cannot be created.
QString get_settings_dir();
QString get_settings_path(const QString& file_name);
QString get_logs_dir();
QString get_layouts_dir();
QString get_images_dir();

QJsonObject get_settings_ui();
void save_settings_ui(const QJsonObject& settings);
QJsonValue get_settings_ui_value(const QString& key,
                                 const QJsonValue& default_value = QJsonValue());
void set_settings_ui_value(const QString& key, const QJsonValue& value);

QJsonObject get_settings_layout();
QJsonValue get_settings_layout_value(const QString& key,
                                     const QJsonValue& default_value = QJsonValue());

QJsonObject get_settings();
void save_settings(const QJsonObject& settings);

// The registry file itself. Only the device registry object (and tests that
// prepare a file) call these; both take the registry lock, which also holds
// between console processes sharing the settings folder.
QString get_database_path();
QJsonArray get_database();
void save_database(const QJsonArray& records);
// The same without taking the lock, for callers that already hold it.
QJsonArray read_database_unlocked(const QString& path);
void write_database_unlocked(const QString& path, const QJsonArray& records);

// Replaces the file as a whole (temporary file and rename), mode 0600. Any
// failure (a full disk included) leaves the old file as it was and throws
// SettingsError with the system's reason in words.
void write_whole_file(const QString& path, const QByteArray& bytes);

// The settings folder and everything in it readable by its owner only
// (folders 0700, files 0600), whatever an older version or the user left.
void make_settings_folder_private();

// Values read from the UI settings once per run (a change in the file takes
// effect at the next start).
int get_default_font_size();
QString get_default_font_style();
bool is_expert_mode();

// Forgets the UI and layout caches and the values derived from them (font
// size and style, expert mode), as a fresh process would. For tests.
void reset_settings_caches();

// Record kinds of the registry.
inline constexpr const char* GROUP = "group";
inline constexpr const char* DEVICE = "device";

}  // namespace corvexa
