#include "basic_mode_test_support.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTest>

#include "eventbus/basic/item_choice_part.h"
#include "eventbus/basic/pipeline_choice_part.h"
#include "support/temp_home.h"

namespace corvexa::eventbus::test {

namespace {

const char* const PEOPLE_MODEL =
    "[property]\ngpu-id = 0\nlabelfile-path = /opt/ai/models/people/labels.txt\n";
const char* const LABELS = "person\nbag\ncar\n";

// Regions door and gate on the first stream (car and person allowed), yard
// on the second (bag), and the editor's own copy, which the device never
// sees and the builder must not offer.
const char* const P1_ANALYTICS =
    "[property]\nenable = 1\n"
    "[roi-filtering-stream-0]\nenable = 1\nclass-id = 2;0\nroi-door = 1;1;5;1;5;5\n"
    "roi-gate = 2;2;6;2;6;6\n"
    "[roi-filtering-stream-1]\nenable = 1\nclass-id = 1\nroi-yard = 1;1;4;1;4;4\n"
    "[EDITOR_roi-filtering-stream-stream1]\nroi-shadow = 1;1;2;2;3;3\n"
    "[line-crossing-stream-0]\nenable = 1\nline-crossing-entry = 1;1;2;2;3;3;4;4\n"
    "[direction-detection-stream-0]\nenable = 1\ndirection-north = 1;1;2;2\n"
    "direction-south = 2;2;1;1\n";
const char* const P2_ANALYTICS =
    "[roi-filtering-stream-0]\nenable = 1\nclass-id = -1\nroi-dock = 1;1;5;1;5;5\n";

QByteArray pipeline_file(const char* sources, bool with_detector) {
  QByteArray text = QByteArray("[source]\nsources = ") + sources + "\n";
  if (with_detector) text += "[pgie]\nenabled = 1\nconfig-file-path = @detectors/people.ini\n";
  return text;
}

}  // namespace

BasicModeCache::BasicModeCache()
    : manager_(std::make_unique<config::ConfigurationManager>(QJsonObject{{"id", "dev1"}}, nullptr,
                                                              "eventbus_v1", nullptr)) {
  write("etc/ai/models/detectors/people.ini", PEOPLE_MODEL);
  write("opt/ai/models/people/labels.txt", LABELS);
  write("etc/ai/streams/stream1", "[DEFAULT]\nname = Front door\nenable = 1\n");
  write("etc/ai/deepstream_multi/p1/pipeline.ini", pipeline_file("stream1, stream2", true));
  write("etc/ai/deepstream_multi/p1/analytics.ini", P1_ANALYTICS);
  write("etc/ai/deepstream_multi/p2/pipeline.ini", pipeline_file("stream1", true));
  write("etc/ai/deepstream_multi/p2/analytics.ini", P2_ANALYTICS);
  write("etc/ai/deepstream_multi/p3/pipeline.ini", pipeline_file("", false));
}

void BasicModeCache::write(const QString& name, const QByteArray& content) const {
  corvexa::test::write_file(manager_->local_cache().absolute(name), content);
}

std::unique_ptr<BasicModeWidget> BasicModeCache::builder() const {
  return std::make_unique<BasicModeWidget>(nullptr, manager_.get(),
                                           BasicModeOptions{std::chrono::milliseconds(0)});
}

void settle() {
  for (int turn = 0; turn < 3; ++turn) {
    QCoreApplication::processEvents();
    QTest::qWait(1);
  }
}

BasicPage* open_page(BasicModeWidget& builder, const QString& event_type, const QString& pipeline) {
  builder.show_page(event_type);
  BasicPage* page = builder.current_page();
  if (page && !pipeline.isEmpty() && page->pipeline_part()) page->pipeline_part()->choose(pipeline);
  settle();
  return page;
}

void pick(ItemChoicePart* part, const QStringList& chosen) {
  if (chosen.isEmpty()) return;
  if (part->any()) part->any_box()->click();
  for (QCheckBox* box : part->boxes())
    if (box->isChecked() != chosen.contains(box->text())) box->click();
  settle();
}

QStringList labels(const ItemChoicePart* part) {
  QStringList shown;
  for (const QCheckBox* box : part->boxes()) shown << box->text();
  return shown;
}

QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

QString compact(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace corvexa::eventbus::test
