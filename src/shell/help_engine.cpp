#include "shell/help_engine.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHelpEngine>
#include <QLoggingCategory>
#include <QPointer>

#include "core/settings.h"

namespace corvexa::shell {

namespace {

Q_LOGGING_CATEGORY(lc_help, "app.shell.help")

constexpr const char* COLLECTION_FILE = "qthelp.qhc";

QPointer<QHelpEngine>& main_engine() {
  static QPointer<QHelpEngine> engine;
  return engine;
}

// Sorted, so that of two files with one namespace the same one wins every start.
QStringList collection_files(const QStringList& folders) {
  QStringList files;
  for (const QString& folder : folders) {
    QDirIterator found(folder, {"*.qch"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList in_folder;
    // The collection keeps paths relative to its own folder, which a path
    // relative to the working folder would not survive.
    while (found.hasNext()) in_folder.append(QFileInfo(found.next()).absoluteFilePath());
    in_folder.sort();
    files.append(in_folder);
  }
  return files;
}

void register_collections(QHelpEngine& engine, const QStringList& folders) {
  for (const QString& file : collection_files(folders)) {
    const QString name = QHelpEngineCore::namespaceName(file);
    if (!name.isEmpty() && engine.registeredDocumentations().contains(name)) continue;
    qCInfo(lc_help).noquote() << "Registering help documentation" << name;
    if (!engine.registerDocumentation(file))
      qCWarning(lc_help).noquote() << QStringLiteral("Help registration %1 failed!").arg(file);
  }
}

}  // namespace

QUrl help_source(const QString& key) {
  QUrl url;
  url.setScheme("qthelp");
  url.setHost(HELP_NAMESPACE);
  url.setPath(QStringLiteral("/doc/%1.html").arg(key));
  return url;
}

QStringList default_help_folders() { return {"app/help", "help"}; }

QHelpEngine* create_help_engine(const QString& instance_name, QObject* parent,
                                const QStringList& folders) {
  // A cache left by an earlier run may name collections that moved or
  // changed; starting empty makes what is registered exactly what is found.
  QDir cache(get_settings_path("help_cache_" + instance_name));
  if (cache.exists() && !cache.removeRecursively())
    qCWarning(lc_help).noquote() << "Cannot remove the help cache" << cache.path();
  if (!cache.mkpath("."))
    qCWarning(lc_help).noquote() << "Cannot create the help cache" << cache.path();

  auto* engine = new QHelpEngine(cache.filePath(COLLECTION_FILE), parent);
  // Registration needs a writable collection; the engine opens it read-only
  // unless told otherwise before setupData().
  engine->setReadOnly(false);
  if (!engine->setupData())
    qCWarning(lc_help).noquote() << "Help engine" << instance_name
                                 << "set-up failed:" << engine->error();
  register_collections(*engine, folders);
  if (instance_name == HELP_ENGINE_MAIN) main_engine() = engine;
  return engine;
}

QHelpEngine* main_help_engine() { return main_engine().data(); }

bool is_web_address(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == "http" || scheme == "https";
}

}  // namespace corvexa::shell
