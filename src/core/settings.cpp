/*
 * Turns the JSON files of the settings folder into Qt JSON values and back. Paths start from
 * get_settings_dir, which checks the folder on each call; reads go through read_json_file and
 * writes through write_whole_file, and failures surface as SettingsError. UI and layout lookups by
 * key are served from the shared object behind caches(), while the general settings and the
 * registry are read from disk each time. The plain registry functions take the RegistryLock
 * themselves, and the unlocked pair relies on the caller holding it.
 */
#include "core/settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <mutex>
#include <optional>

#include "core/json_format.h"
#include "core/registry_lock.h"

namespace corvexa {
namespace {

constexpr const char* SETTINGS_FOLDER = ".corvexa-gui";
constexpr const char* UI_FILE = "config_ui.json";
constexpr const char* LAYOUT_FILE = "config_layout.json";
constexpr const char* GENERAL_FILE = "config.json";
constexpr const char* REGISTRY_FILE = "database.json";

// Read once per run: a change in the file takes effect at the next start.
struct Caches {
  QJsonObject ui;
  QJsonObject layout;
  // These are optional so that "not read yet" differs from a real value such as false.
  std::optional<int> font_size;
  std::optional<QString> font_style;
  std::optional<bool> expert_mode;
};

Caches& caches() {
  static Caches instance;
  return instance;
}

// Reads a JSON file; a missing file gives `missing`. A file that exists but
// cannot be read or parsed is an error naming the file.
QJsonValue read_json_file(const QString& path, const QJsonValue& missing) {
  QFile file(path);
  if (!file.exists()) return missing;
  if (!file.open(QIODevice::ReadOnly)) throw SettingsError(path, file.errorString());
  QJsonValue value;
  QString error;
  if (!parse_json(file.readAll(), value, error)) throw SettingsError(path, error);
  return value;
}

void write_json_file(const QString& path, const QJsonValue& value) {
  write_whole_file(path, to_settings_json(value));
}

QJsonObject read_object(const QString& file_name) {
  const QString path = get_settings_path(file_name);
  const QJsonValue value = read_json_file(path, QJsonObject());
  // A missing file has already become an empty object, so this rejects only files whose top level
  // is something else, such as an array.
  if (!value.isObject()) throw SettingsError(path, QStringLiteral("expected a JSON object"));
  return value.toObject();
}

QJsonObject& loaded(QJsonObject& cache, const char* file_name) {
  // An empty object stands for "not read yet", so a missing file or one holding {} is read again
  // on each call until it has a key. The result refers to the cache itself, and an insert through
  // it changes what later lookups see.
  if (cache.isEmpty()) cache = read_object(file_name);
  return cache;
}

}  // namespace

SettingsError::SettingsError(const QString& file, const QString& problem)
    : std::runtime_error(QStringLiteral("%1: %2").arg(file, problem).toStdString()),
      file_(file),
      problem_(problem) {}

QString get_settings_dir() {
  const QString home = qEnvironmentVariable("HOME", QDir::homePath());
  const QString path = QDir(home).filePath(SETTINGS_FOLDER);
  QFileInfo info(path);
  if (!info.isDir()) {
    if (!QDir().mkpath(path))
      throw SettingsError(path, QStringLiteral("the settings folder cannot be created"));
    // Set only on a folder just created; the mode of an existing one is left alone here and
    // tightened by make_settings_folder_private.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QFileInfo remembers what it found before the folder existed. Without the refresh, the check
    // below could still see it as missing and throw.
    info.refresh();
  }
  if (!info.isWritable())
    throw SettingsError(path, QStringLiteral("the settings folder is not writable"));
  return path;
}

QString get_settings_path(const QString& file_name) {
  return QDir(get_settings_dir()).filePath(file_name);
}

static QString get_sub_dir(const char* name) {
  const QString path = get_settings_path(name);
  if (QFileInfo(path).isDir()) return path;
  if (!QDir().mkpath(path))
    throw SettingsError(path, QStringLiteral("the folder cannot be created"));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

QString get_logs_dir() { return get_sub_dir("logs"); }
QString get_layouts_dir() { return get_sub_dir("layouts"); }
QString get_images_dir() { return get_sub_dir("image_tool"); }

QJsonObject get_settings_ui() { return read_object(UI_FILE); }

void save_settings_ui(const QJsonObject& settings) {
  write_json_file(get_settings_path(UI_FILE), settings);
  // Later lookups see the saved object, but a font size, font style or expert mode already derived
  // keeps its value until reset_settings_caches.
  caches().ui = read_object(UI_FILE);
}

QJsonValue get_settings_ui_value(const QString& key, const QJsonValue& default_value) {
  // An empty key gives null, not default_value. The default covers only absent keys: one stored as
  // null comes back as null.
  if (key.isEmpty()) return QJsonValue();
  const QJsonObject& ui = loaded(caches().ui, UI_FILE);
  const auto it = ui.constFind(key);
  return it == ui.constEnd() ? default_value : it.value();
}

void set_settings_ui_value(const QString& key, const QJsonValue& value) {
  if (key.isEmpty()) return;
  QJsonObject& ui = loaded(caches().ui, UI_FILE);
  ui.insert(key, value);
  // The whole cached object is written, not just this key, so the other keys go out as they were
  // cached.
  write_json_file(get_settings_path(UI_FILE), ui);
}

QJsonObject get_settings_layout() { return read_object(LAYOUT_FILE); }

QJsonValue get_settings_layout_value(const QString& key, const QJsonValue& default_value) {
  if (key.isEmpty()) return QJsonValue();
  const QJsonObject& layout = loaded(caches().layout, LAYOUT_FILE);
  const auto it = layout.constFind(key);
  return it == layout.constEnd() ? default_value : it.value();
}

QJsonObject get_settings() { return read_object(GENERAL_FILE); }

void save_settings(const QJsonObject& settings) {
  write_json_file(get_settings_path(GENERAL_FILE), settings);
}

QString get_database_path() { return get_settings_path(REGISTRY_FILE); }

QJsonArray read_database_unlocked(const QString& path) {
  const QJsonValue value = read_json_file(path, QJsonArray());
  if (!value.isArray()) throw SettingsError(path, QStringLiteral("expected a JSON array"));
  return value.toArray();
}

void write_database_unlocked(const QString& path, const QJsonArray& records) {
  write_whole_file(path, to_settings_json(records));
}

QJsonArray get_database() {
  const QString path = get_database_path();
  // The lock lives until the function returns, so it covers the whole read. The path is worked out
  // beforehand.
  RegistryLock lock(path);
  return read_database_unlocked(path);
}

void save_database(const QJsonArray& records) {
  const QString path = get_database_path();
  // The text is built before the lock is taken, so other threads and consoles wait only for the
  // file write.
  const QByteArray text = to_settings_json(records);
  RegistryLock lock(path);
  write_whole_file(path, text);
}

void write_whole_file(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // Unbuffered: a full disk shows up at the write that hit it, not at a flush
  // whose short count nobody sees.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw SettingsError(path, file.errorString());
  // Applied to the temporary file before it has any content, so the data is at no time readable by
  // others.
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  qint64 done = 0;
  while (done < bytes.size()) {
    // A short count with no error is how a nearly full disk answers; the
    // write of the rest then fails and names the reason.
    const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
    // Zero counts as failure as well, or the loop could spin without progress. A short count goes
    // on: if 60 of 100 bytes were written, the next call starts at offset 60 with 40 left.
    if (written <= 0) {
      const QString reason = file.errorString();
      file.cancelWriting();
      throw SettingsError(path, reason);
    }
    done += written;
  }
  if (!file.commit()) throw SettingsError(path, file.errorString());
}

void make_settings_folder_private() {
  const QString root = get_settings_dir();
  const auto owner_only = QFile::ReadOwner | QFile::WriteOwner;
  QFile::setPermissions(root, owner_only | QFile::ExeOwner);
  QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QFileInfo entry(entries.next());
    // Changing permissions follows a link, so this could otherwise alter a file outside the
    // settings folder.
    if (entry.isSymLink()) continue;
    // Folders keep the owner's execute bit, without which they could not be entered; files lose
    // it.
    QFile::setPermissions(entry.filePath(),
                          entry.isDir() ? owner_only | QFile::ExeOwner : owner_only);
  }
}

int get_default_font_size() {
  std::optional<int>& cached = caches().font_size;
  if (!cached) {
    const QJsonValue value = get_settings_ui_value("font_size", 10);
    // The preferences dialog stores the size as text; older files hold a number.
    bool ok = false;
    // The text "12" gives 12 and the text "big" gives 10. A number must be whole and above zero:
    // for 10.5, toInt(0) returns 0, which becomes 10.
    const int size = value.isString() ? value.toString().toInt(&ok) : value.toInt(0);
    cached = value.isString() ? (ok ? size : 10) : (size > 0 ? size : 10);
  }
  return *cached;
}

QString get_default_font_style() {
  std::optional<QString>& cached = caches().font_style;
  // The first "Regular" covers a missing key, the second a stored value that is not text.
  if (!cached) cached = get_settings_ui_value("font_style", "Regular").toString("Regular");
  return *cached;
}

bool is_expert_mode() {
  std::optional<bool>& cached = caches().expert_mode;
  // Only a JSON boolean counts, so the text "true" gives false.
  if (!cached) cached = get_settings_ui_value("expert_mode", false).toBool(false);
  return *cached;
}

void reset_settings_caches() { caches() = Caches(); }

}  // namespace corvexa
