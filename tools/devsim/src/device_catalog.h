#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace corvexa::devsim {

class DeviceTree;

// What the configuration tree says the device runs: inputs, pipelines and the
// regions, lines and classes of each pipeline. Read again on demand, so data
// published by the feeders follows the files the console uploads.
class DeviceCatalog {
public:
  struct Stream {
    QString id;
    QString name;
  };
  struct Pipeline {
    QString id;
    QString name;
    QStringList sources;
    QStringList rois;
    QStringList lines;
    QStringList directions;
    QStringList classes;
  };

  explicit DeviceCatalog(const DeviceTree& tree);

  std::vector<Stream> streams() const;
  std::vector<Pipeline> pipelines() const;
  QString stream_name(const QString& id) const;

  static constexpr const char* kStreamsFolder = "etc/ai/streams";
  static constexpr const char* kPipelinesFolder = "etc/ai/deepstream_multi";

private:
  Pipeline read_pipeline(const QString& id) const;
  QStringList read_labels(const QString& pipeline_folder, const QString& model_ref) const;

  const DeviceTree& tree_;
};

}  // namespace corvexa::devsim
