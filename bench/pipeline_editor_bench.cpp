// The pipeline editor on a large pipeline: 64 inputs, 16 classifiers, and
// analytics for every input (8 regions and 4 counting lines each). Times, on
// a filled cache (no device, so no transfer is in it): the load (the cache
// announced, the documents opened, the rules applied, the overview, the
// settings tabs and the replication built) and an input change (the inputs
// stored in the reverse order, so every stream moves: the analytics
// re-replicated to the new positions, every view refreshed). Prints the medians against the
// target of 200 ms each. Runs offscreen.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "config/configuration_manager.h"
#include "pipelines/editor/pipeline_management.h"
#include "pipelines/editor/pipeline_management_editor_widget.h"
#include "pipelines/tabs/pipeline_inputs_tab.h"
#include "pipelines/tabs/pipeline_right_tabs_widget.h"
#include "pipelines/tabs/selected_inputs_list.h"
#include "shell/app_services.h"

namespace {

using namespace corvexa::pipelines;

constexpr int STREAMS = 64;
constexpr int CLASSIFIERS = 16;
// Round 0 is not recorded, so the main loop builds ten windows and keeps nine timings. An odd
// count lets median() return a true middle value.
constexpr int ROUNDS = 9;
constexpr double TARGET_MS = 200;
// Relative to the cache root. fill_cache() turns it into a disk path, and main() uses the same
// string to ask the manager for the stored document.
const QString FOLDER = QStringLiteral("etc/ai/deepstream_multi/big");

// Gives stream1 to stream64, or stream64 down to stream1 when reversed. The files, the input
// change and the final check all take the order from here, so they agree on the spelling of the
// ids.
QStringList stream_ids(bool reversed) {
  QStringList ids;
  for (int i = 1; i <= STREAMS; ++i) ids << QStringLiteral("stream%1").arg(i);
  if (reversed) std::reverse(ids.begin(), ids.end());
  return ids;
}

QString pipeline_file() {
  QString text =
      "[application]\nuser-given-name = Big\n[source]\nsources = " + stream_ids(false).join(',') +
      "\n[pgie]\nenabled = 1\nconfig-file-path = @detectors/people.ini\n";
  // arg() replaces every %1 at once, so n = 3 names both the section sgie3 and its file kind3.ini.
  // fill_cache() must write a file for each of these names.
  for (int n = 1; n <= CLASSIFIERS; ++n)
    text += QStringLiteral(
                "[sgie%1]\nenable = 1\nconfig-file-path = @classifiers/kind%1.ini\n"
                "operate-on-class-ids = 0:2\n")
                .arg(n);
  return text;
}

// Sections are named after the stream id, not its position, for example
// EDITOR_roi-filtering-stream-stream1.
QString analytics_file() {
  QString text = "[property]\nenable = 1\nconfig-width = 1920\nconfig-height = 1080\n";
  for (const QString& id : stream_ids(false)) {
    text += QStringLiteral("[EDITOR_roi-filtering-stream-%1]\nenable = 1\n").arg(id);
    // Each region is a rectangle 150 wide and 200 high, with a gap of 50 to the next. Region 0
    // spans x 100 to 250 and region 7 spans 1500 to 1650, inside the configured width of 1920.
    for (int r = 0; r < 8; ++r)
      text += QStringLiteral("roi-area%1 = %2;100;%3;100;%3;300;%2;300\n")
                  .arg(QString::number(r), QString::number(100 + 200 * r),
                       QString::number(250 + 200 * r));
    text += QStringLiteral("[EDITOR_line-crossing-stream-%1]\nenable = 1\n").arg(id);
    // Four points per line: the first two are a vertical stroke from y 500 to 600, the last two a
    // horizontal one through y 550. For l = 3 these lie at x 1500 and x 1450 to 1550, still within
    // the frame.
    for (int l = 0; l < 4; ++l)
      text += QStringLiteral("line-crossing-line%1 = %2;500;%2;600;%3;550;%4;550\n")
                  .arg(QString::number(l), QString::number(300 + 400 * l),
                       QString::number(250 + 400 * l), QString::number(350 + 400 * l));
  }
  return text;
}

// Replaces any earlier content. The result of mkpath() is not checked, because a missing folder
// makes open() fail and so returns false.
bool write(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// What a download leaves in the window's cache.
bool fill_cache(const corvexa::config::ConfigurationManager& manager) {
  auto path = [&](const QString& name) { return manager.local_cache().absolute(name); };
  // The chain stops at the first failed write, and the loops below skip their writes once ok is
  // false. The label path inside people.ini is absolute, while its cache copy is written under the
  // same path without the leading slash.
  bool ok = write(path(FOLDER + "/pipeline.ini"), pipeline_file()) &&
            write(path(FOLDER + "/analytics.ini"), analytics_file()) &&
            write(path("etc/ai/models/detectors/people.ini"),
                  "[property]\nlabelfile-path = /opt/ai/models/people/labels.txt\n") &&
            write(path("opt/ai/models/people/labels.txt"), "person\nbag\ncar\nbicycle\n");
  for (int n = 1; n <= CLASSIFIERS; ++n)
    ok = ok && write(path(QStringLiteral("etc/ai/models/classifiers/kind%1.ini").arg(n)),
                     "[property]\nlabelfile-path = /opt/ai/models/kinds/labels.txt\n");
  for (const QString& id : stream_ids(false))
    ok = ok && write(path("etc/ai/streams/" + id),
                     "[DEFAULT]\nenable = 1\nname = Camera " + id + "\ntype = 0\n");
  return ok;
}

double ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// Takes a copy, so sorting leaves the caller's timings in their order. The list must not be empty;
// nine values give index 4.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin on construction. A platform
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  QApplication app(argc, argv);
  QLoggingCategory::setFilterRules(QStringLiteral("app.*.debug=false\napp.*.info=false"));
  const QJsonObject record{
      {"id", "dev1"}, {"name", "Bench"}, {"type", "pipeline"}, {"pipeline", "big"}};
  std::vector<double> loads, changes;
  for (int round = 0; round <= ROUNDS; ++round) {  // round 0 warms up
    PipelineEditorOptions options;
    options.right_panel = make_pipeline_right_tabs;
    options.dialogs.collisions = [](QWidget*, const QJsonObject&) {};
    auto window = std::make_unique<PipelineManagement>(record, nullptr, QString(),
                                                       corvexa::shell::AppServices{}, options);
    window->resize(1600, 900);
    window->show();
    // Runs before the timer starts, so writing the files is not measured. It also puts the inputs
    // back in forward order each round, which makes the reversal below a real change.
    if (!fill_cache(*window->manager())) {
      std::fprintf(stderr, "cannot fill the cache\n");
      return 1;
    }
    QElapsedTimer timer;
    timer.start();
    // Emitted by hand in place of a finished download. Directly connected slots run inside the
    // emit, and processEvents() then handles what they queued, so both count towards the load.
    Q_EMIT window->manager()->local_cache_reloaded(QStringLiteral("remote"));
    QCoreApplication::processEvents();
    const double load = ms(timer);
    auto* tabs = qobject_cast<PipelineRightTabsWidget*>(window->editor()->right_panel());
    if (!tabs) return 1;
    // Restarted after the cast and its check, so the second figure covers only the stored
    // selection and the events that follow it.
    timer.restart();
    tabs->inputs_tab()->selected_inputs()->store_selection(stream_ids(true));
    QCoreApplication::processEvents();
    const double change = ms(timer);
    // Read after the timing is taken. Without this check, a selection that was never stored would
    // pass as a very fast input change.
    const QString stored =
        window->manager()->get_configuration(FOLDER + "/pipeline.ini")->get("source", "sources");
    if (stored != stream_ids(true).join(',')) {
      std::fprintf(stderr, "the inputs were not stored: %s\n", qPrintable(stored.left(40)));
      return 1;
    }
    // Called while the window still exists; the unique_ptr destroys it at the end of the round.
    window->stop();
    if (round > 0) {
      loads.push_back(load);
      changes.push_back(change);
    }
  }
  // Both medians must be strictly below the target to print "met". A missed target still exits
  // with 0; only a failed run returns 1.
  std::printf(
      "pipeline editor with %d inputs, %d classifiers and analytics of 8 regions and 4 "
      "lines per input, medians of %d rounds: load %.1f ms, input change %.1f ms; "
      "target under %.0f ms each: %s\n",
      STREAMS, CLASSIFIERS, ROUNDS, median(loads), median(changes), TARGET_MS,
      median(loads) < TARGET_MS && median(changes) < TARGET_MS ? "met" : "NOT met");
  return 0;
}
