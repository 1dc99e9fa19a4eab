/*
 * Reads streams and pipelines out of INI files and folders in the device tree. streams() takes one
 * entry per file, pipelines() one per folder, and read_pipeline() combines the pipeline's own
 * file, its analytics rules and the label file that its model names. Nothing is cached and no
 * reader reports an error: an unreadable file counts as empty, so names fall back to ids and lists
 * stay empty.
 */
#include "device_catalog.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>

#include "device_tree.h"

namespace corvexa::devsim {

namespace {

using Ini = QMap<QString, QMap<QString, QString>>;

Ini parse_ini(const QByteArray& data) {
  Ini ini;
  // Keys ahead of the first section header land in DEFAULT, where stream_name() looks.
  QString section = "DEFAULT";
  for (QString line : QString::fromUtf8(data).split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
    if (line.startsWith('[') && line.endsWith(']')) {
      section = line.mid(1, line.size() - 2).trimmed();
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    // Only the first = splits, so Name = a=b gives the key name with the value a=b. A line without
    // a key is dropped, and a key repeated in its section keeps the last value.
    if (eq > 0) ini[section][line.left(eq).trimmed().toLower()] = line.mid(eq + 1).trimmed();
  }
  return ini;
}

// Collects what follows key_prefix in the keys of the matching sections, once each: with roi-door
// in both roi-filtering-stream-0 and roi-filtering-stream-1, the result holds door once. The order
// is that of the sorted maps, not of the file.
QStringList rule_names(const Ini& ini, const QString& section_prefix, const QString& key_prefix) {
  QStringList names;
  for (auto section = ini.begin(); section != ini.end(); ++section) {
    if (!section.key().startsWith(section_prefix)) continue;
    for (const QString& key : section->keys()) {
      if (key.startsWith(key_prefix) && !names.contains(key.mid(key_prefix.size())))
        names << key.mid(key_prefix.size());
    }
  }
  return names;
}

bool is_stream_file(const QString& name) { return !name.contains('.'); }

}  // namespace

DeviceCatalog::DeviceCatalog(const DeviceTree& tree) : tree_(tree) {}

std::vector<DeviceCatalog::Stream> DeviceCatalog::streams() const {
  std::vector<Stream> result;
  const auto folder = tree_.resolve(kStreamsFolder);
  if (!folder) return result;
  for (const QString& id : QDir(*folder).entryList(QDir::Files, QDir::Name)) {
    if (is_stream_file(id)) result.push_back({id, stream_name(id)});
  }
  return result;
}

QString DeviceCatalog::stream_name(const QString& id) const {
  const Ini ini = parse_ini(tree_.read(QString(kStreamsFolder) + '/' + id).value_or(""));
  return ini.value("DEFAULT").value("name", id);
}

std::vector<DeviceCatalog::Pipeline> DeviceCatalog::pipelines() const {
  std::vector<Pipeline> result;
  const auto folder = tree_.resolve(kPipelinesFolder);
  if (!folder) return result;
  for (const QString& id : QDir(*folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    if (tree_.exists_file(QString("%1/%2/pipeline.ini").arg(kPipelinesFolder, id)))
      result.push_back(read_pipeline(id));
  }
  return result;
}

DeviceCatalog::Pipeline DeviceCatalog::read_pipeline(const QString& id) const {
  const QString folder = QString(kPipelinesFolder) + '/' + id;
  const Ini pipeline = parse_ini(tree_.read(folder + "/pipeline.ini").value_or(""));
  const Ini analytics = parse_ini(tree_.read(folder + "/analytics.ini").value_or(""));
  Pipeline p;
  p.id = id;
  p.name = pipeline.value("application").value("user-given-name", id);
  for (const QString& s :
       pipeline.value("source").value("sources").split(QRegularExpression("[;,\n]"))) {
    // A value such as cam1;cam2; splits into cam1, cam2 and an empty piece, which is dropped.
    if (!s.trimmed().isEmpty()) p.sources << s.trimmed();
  }
  p.rois = rule_names(analytics, "roi-filtering-stream-", "roi-");
  p.lines = rule_names(analytics, "line-crossing-stream-", "line-crossing-");
  p.directions = rule_names(analytics, "direction-detection-stream-", "direction-");
  p.classes = read_labels(folder, pipeline.value("pgie").value("config-file-path"));
  return p;
}

QStringList DeviceCatalog::read_labels(const QString& pipeline_folder,
                                       const QString& model_ref) const {
  if (model_ref.isEmpty()) return {};
  // A leading @ stands for the shared model folder, so @det/a.ini becomes etc/ai/models/det/a.ini;
  // a path from / is passed on as it stands, and anything else is relative to the pipeline's
  // folder.
  const QString model = model_ref.startsWith('@')   ? "etc/ai/models/" + model_ref.mid(1)
                        : model_ref.startsWith('/') ? model_ref
                                                    : pipeline_folder + '/' + model_ref;
  const Ini ini = parse_ini(tree_.read(model).value_or(""));
  const QString labels = ini.value("property").value("labelfile-path");
  QStringList classes;
  for (const QString& line : QString::fromUtf8(tree_.read(labels).value_or("")).split('\n')) {
    if (!line.trimmed().isEmpty()) classes << line.trimmed();
  }
  return classes;
}

}  // namespace corvexa::devsim
