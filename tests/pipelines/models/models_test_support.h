#pragma once
// What the model tests share: a pipeline window's configuration manager for
// device dev1 and pipeline p1 whose cache the test fills as a download would,
// a stand-in for the pipeline editor that records the tabs it was asked for,
// and a few model and label files.

#include <gtest/gtest.h>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <ostream>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "pipelines/models/model_editor_host.h"

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '[' << texts.join(", ").toStdString() << ']';
}

namespace corvexa::pipelines::test {

inline const QString PIPELINE_FILE = "etc/ai/deepstream_multi/p1/pipeline.ini";
inline const QString COMMON_PEOPLE = "etc/ai/models/detectors/people.ini";
inline const QString OWN_PEOPLE = "etc/ai/deepstream_multi/p1/detectors/people.ini";
inline const QString PEOPLE_LABELS = "opt/ai/models/people/labels.txt";
inline const QString FIVE_LABELS = "person\nbag\nface\ncar\nbicycle\n";

// A detector model naming its label file, with extra INI text appended.
QByteArray model_file(const QString& label_path, const QString& extra = {});

struct RecordingHost : ModelEditorHost {
  void show_left_tab(config::PipelineLeftTabs type, const QVariantMap& attributes) override {
    tabs << qMakePair(type, attributes.value(MODEL_NAME_ATTR).toString());
  }
  QList<QPair<config::PipelineLeftTabs, QString>> tabs;
};

class ModelsTest : public ::testing::Test {
protected:
  ModelsTest();
  // Writes the files into the cache folder.
  void put(const QMap<QString, QByteArray>& files);
  // The common people detector with five labels and a pipeline using it.
  void put_people_pipeline(const QString& reference = "@detectors/people.ini",
                           const QString& model_extra = {});
  config::RawConfigParserNotifable* document(const QString& name) {
    return manager_->get_configuration(name);
  }

  std::unique_ptr<config::ConfigurationManager> manager_;
};

}  // namespace corvexa::pipelines::test
