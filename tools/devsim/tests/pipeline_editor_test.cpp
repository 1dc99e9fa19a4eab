// What the pipeline editor finds on a seeded device and how a pipeline's
// service answers its actions.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <thread>

#include "devsim_fixture.h"

namespace {

// An INI file as the device's services read it: sections in file order, keys
// in section order, names folded to lower case.
class Ini {
public:
  using Section = QList<QPair<QString, QString>>;

  // Keys are stored under the header last seen. Those before the first header go under DEFAULT,
  // which sections() does not list unless the file names it itself. Section names keep their case;
  // only keys are folded.
  explicit Ini(const QString& text) {
    QString current = "DEFAULT";
    for (QString line : text.split('\n')) {
      line = line.trimmed();
      if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
      if (line.startsWith('[') && line.endsWith(']')) {
        current = line.mid(1, line.size() - 2).trimmed();
        // A header that occurs twice is listed once, and the keys below its second occurrence are
        // appended to the same section.
        if (!names_.contains(current)) names_ << current;
        continue;
      }
      const qsizetype eq = line.indexOf('=');
      // Only the first '=' splits, so "a = b=c" stores "b=c" under "a". A line with no '=' or with
      // nothing before it is dropped.
      if (eq > 0)
        sections_[current].append({line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed()});
    }
  }

  const QStringList& sections() const { return names_; }
  Section section(const QString& name) const { return sections_.value(name); }
  // The key must be given in lower case, since stored keys are folded and the comparison is exact.
  // The first of duplicate keys wins, and a missing key reads like an empty value to callers that
  // test isEmpty().
  QString value(const QString& section, const QString& key) const {
    for (const auto& [k, v] : sections_.value(section))
      if (k == key) return v;
    return {};
  }

private:
  // Kept beside the map because QMap iterates in key order and would lose the order of the file.
  QStringList names_;
  QMap<QString, Section> sections_;
};

// The separators are a regular expression: "[;,\n]" splits at any one of the three characters.
// Empty pieces go before trimming, so "0;1;" gives two items, while a piece of blanks alone would
// stay as an empty string.
QStringList split_list(const QString& text, const char* separators) {
  QStringList items;
  for (const QString& item : text.split(QRegularExpression(separators), Qt::SkipEmptyParts))
    items << item.trimmed();
  return items;
}

class PipelineEditorTest : public DevsimTest {
protected:
  // A body without "_items" gives an undefined value, which the callers' toObject() or toArray()
  // turns into an empty one. A refused request therefore shows up as missing entries in the test
  // that asked.
  static QJsonValue items(const httplib::Result& result) {
    return json(result).object().value("_items");
  }

  // The pattern becomes part of the request path. The paths that come back start at the device
  // root, so they can be handed to root_file() as they are.
  static QStringList listed_files(const QString& pattern) {
    const auto result = client("oper").Get(("/api/conf/" + pattern + "/list").toStdString());
    QStringList files;
    for (const auto& file : items(result).toObject().value("files").toArray())
      files << file.toString();
    return files;
  }

  // The model file a pipeline's reference names, from the device root.
  static QString resolve(const QString& pipeline, const QString& reference) {
    // For the pipeline entrance, "@detectors/vehicles.ini" gives
    // "etc/ai/models/detectors/vehicles.ini", "/etc/x.ini" gives "etc/x.ini", and
    // "detectors/entrance_people.ini" is looked up in the pipeline's own folder.
    if (reference.startsWith('@')) return "etc/ai/models/" + reference.mid(1);
    if (reference.startsWith('/')) return reference.mid(1);
    return QString("etc/ai/deepstream_multi/%1/%2").arg(pipeline, reference);
  }

  // Reads the model file first and then the label file it names, one label to a line. The result
  // is empty both when the key is missing and when the label file yields no lines, so a caller
  // that must tell these apart checks the key itself.
  static QStringList labels_of(const QString& model_file) {
    const QString path = Ini(root_file(model_file)).value("property", "labelfile-path");
    if (path.isEmpty()) return {};
    // The leading slash goes because root_file() is given paths relative to the device root.
    // Skipping empty parts keeps a final newline from counting as one more class.
    return root_file(path.mid(path.startsWith('/') ? 1 : 0)).split('\n', Qt::SkipEmptyParts);
  }

  static QString pipeline_status(const QString& pipeline) {
    const QJsonArray list = items(client("guest").Get("/api/pipelines/")).toArray();
    for (const auto& item : list)
      if (item.toObject().value("pipeline") == pipeline)
        return item.toObject().value("status").toString();
    // A word the tests expect nowhere, so a pipeline missing from the list fails a status
    // comparison with a readable value.
    return "absent";
  }

  // Waits out a restart an earlier test may have begun; true once it runs.
  static bool wait_until_running(const QString& pipeline) {
    QElapsedTimer waited;
    waited.start();
    while (pipeline_status(pipeline) != "running" && waited.elapsed() < 10'000)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Asks once more after the loop, so a pipeline that came up during the last sleep still
    // counts.
    return pipeline_status(pipeline) == "running";
  }

  static QString is_active(const std::string& service) {
    const auto result = client("oper").Get("/api/services/" + service + "/is-active");
    return items(result).toObject().value("out").toArray().at(0).toString();
  }

  // The assertions end only this helper, not the calling test. After a refused action the caller
  // goes on, and its own status checks are likely to fail as well.
  static void act(const std::string& service, const std::string& action) {
    const auto result =
        client("oper").Post("/api/services/" + service + "/" + action, "", "text/plain");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
  }
};

TEST_F(PipelineEditorTest, ChoosersFindCommonAndCustomisedModels) {
  const QStringList common = listed_files("etc/ai/models/**/*.ini");
  for (const char* model :
       {"etc/ai/models/detectors/people_vehicles.ini", "etc/ai/models/detectors/vehicles.ini",
        "etc/ai/models/detectors/face_detector.v1.ini",
        "etc/ai/models/classifiers/vehicle_color.ini",
        "etc/ai/models/classifiers/vehicle_type.ini"})
    EXPECT_TRUE(common.contains(model)) << model;
  const QStringList own = listed_files("etc/ai/deepstream_multi/**/*.ini");
  for (const char* model : {"etc/ai/deepstream_multi/entrance/detectors/entrance_people.ini",
                            "etc/ai/deepstream_multi/entrance/classifiers/bag_type.ini",
                            "etc/ai/deepstream_multi/parking/detectors/people_vehicles.ini"})
    EXPECT_TRUE(own.contains(model)) << model;
}

// Every model the choosers offer reads as the model editor expects, and
// exactly one lacks its label file.
TEST_F(PipelineEditorTest, EveryModelHasConsistentClassesButOneLacksItsLabels) {
  QStringList models = listed_files("etc/ai/models/**/*.ini");
  // The pipelines' folders also hold pipeline.ini and analytics.ini, which are not models, so only
  // files below a detectors or classifiers folder are taken.
  for (const QString& file : listed_files("etc/ai/deepstream_multi/**/*.ini"))
    if (file.contains("/detectors/") || file.contains("/classifiers/")) models << file;
  // Five common and three customised models are named in the chooser test above. The minimum also
  // keeps an empty listing from passing the loop unchecked.
  ASSERT_GE(models.size(), 8);
  QStringList without_labels;
  for (const QString& model : models) {
    const Ini ini(root_file(model));
    // With the key known to be set, an empty label list below can only come from the label file
    // itself.
    ASSERT_FALSE(ini.value("property", "labelfile-path").isEmpty()) << model.toStdString();
    const QStringList labels = labels_of(model);
    if (labels.isEmpty()) {
      without_labels << model;
      continue;
    }
    // Classifiers need only their labels here; the class count, colours and per-class sections are
    // checked for detectors.
    if (model.contains("/classifiers/")) continue;
    const qsizetype classes = labels.size();
    EXPECT_EQ(ini.value("property", "num-detected-classes").toInt(), classes)
        << model.toStdString();
    // Starting at -1 admits class 0 as the first entry. As each id must be greater than the last,
    // a repeated id fails just like one out of order.
    int previous = -1;
    for (const QString& entry : split_list(ini.value("property", "hw-blend-color-attr"), ":")) {
      const QStringList parts = entry.split(',');
      ASSERT_EQ(parts.size(), 5) << entry.toStdString();
      const int id = parts[0].toInt();
      EXPECT_GT(id, previous) << "ascending class ids in " << model.toStdString();
      EXPECT_LT(id, classes) << model.toStdString();
      previous = id;
    }
    for (const QString& section : ini.sections()) {
      // The prefix is 12 characters long, so mid(12) leaves the id: "class-attrs-3" gives 3, which
      // needs at least four labels. The "all" section carries no id and is left out.
      if (!section.startsWith("class-attrs-") || section == "class-attrs-all") continue;
      EXPECT_LT(section.mid(12).toInt(), classes)
          << model.toStdString() << " " << section.toStdString();
    }
  }
  // Comparing the whole list fails both when another model loses its labels and when this one
  // gains them.
  EXPECT_EQ(without_labels, QStringList{"etc/ai/models/detectors/face_detector.v1.ini"});
}

struct PipelineCase {
  const char* pipeline;
  const char* sources;
  const char* detector_classes;  // the primary detector's labels, joined by ","
  const char* classifiers;       // existing sgie sections, joined by ","
};

// The order of the labels matters, as a class id is a position in that list: for parking, person
// is 0 and truck is 3. Classifier sections may leave gaps in their numbers, as sgie1 and sgie3 do.
const PipelineCase kPipelineCases[] = {
    {"entrance", "stream1,stream2", "person,bag", "sgie1"},
    {"parking", "stream3", "person,car,bicycle,truck", "sgie1,sgie3"},
};

class SeededPipelineTest : public PipelineEditorTest,
                           public ::testing::WithParamInterface<PipelineCase> {};

TEST_P(SeededPipelineTest, PipelineFileNamesModelsThatExist) {
  const PipelineCase& c = GetParam();
  const QString folder = QString("etc/ai/deepstream_multi/%1/").arg(c.pipeline);
  const Ini pipeline(root_file(folder + "pipeline.ini"));
  EXPECT_EQ(split_list(pipeline.value("source", "sources"), "[;,\n]").join(','), c.sources);
  EXPECT_EQ(pipeline.value("analytics", "config-file-path"), "analytics.ini");
  const QString detector = resolve(c.pipeline, pipeline.value("pgie", "config-file-path"));
  const QStringList classes = labels_of(detector);
  EXPECT_EQ(classes.join(','), c.detector_classes) << detector.toStdString();

  QStringList classifiers;
  for (const QString& section : pipeline.sections()) {
    if (!section.startsWith("sgie")) continue;
    classifiers << section;
    const QString model = resolve(c.pipeline, pipeline.value(section, "config-file-path"));
    EXPECT_FALSE(labels_of(model).isEmpty()) << model.toStdString();
    // These ids refer to the primary detector's classes, not to the classifier's own labels, hence
    // the bound. A section without the key gives an empty list and passes.
    for (const QString& id : split_list(pipeline.value(section, "operate-on-class-ids"), ":"))
      EXPECT_LT(id.toInt(), classes.size()) << section.toStdString();
  }
  EXPECT_EQ(classifiers.join(','), c.classifiers);
}

// The device's sections must be exact copies of the editor's sections of the
// stream at that position, or the editor would rewrite them on first load.
TEST_P(SeededPipelineTest, AnalyticsDeviceSectionsCopyTheEditorSections) {
  const PipelineCase& c = GetParam();
  const QString folder = QString("etc/ai/deepstream_multi/%1/").arg(c.pipeline);
  const Ini analytics(root_file(folder + "analytics.ini"));
  const QStringList sources = QString(c.sources).split(',');
  const qsizetype classes = QString(c.detector_classes).split(',').size();
  EXPECT_EQ(analytics.value("property", "enable"), "1");
  int device_sections = 0;
  for (const QString& section : analytics.sections()) {
    if (section == "property") continue;
    // Stands before the EDITOR_ check so that the class ids of both kinds of section are tested.
    for (const QString& id : split_list(analytics.value(section, "class-id"), ";"))
      EXPECT_LT(id.toInt(), classes) << section.toStdString();
    if (section.startsWith("EDITOR_")) continue;
    ++device_sections;
    // The number after the last dash is a position in the pipeline's sources. For entrance,
    // "overcrowding-stream-1" has position 1, which is stream2, so its counterpart is
    // "EDITOR_overcrowding-stream-stream2".
    const qsizetype dash = section.lastIndexOf('-');
    const int position = section.mid(dash + 1).toInt();
    // Must stop the test here, because the position is used as an index on the next line.
    ASSERT_LT(position, sources.size()) << section.toStdString();
    const QString editor = "EDITOR_" + section.left(dash) + "-" + sources[position];
    // Sections compare as lists of pairs, so the keys must also come in the same order. A missing
    // editor section reads as an empty list and differs from any device section that has keys.
    EXPECT_EQ(analytics.section(section), analytics.section(editor)) << section.toStdString();
  }
  EXPECT_GE(device_sections, 2);
}

// The pipeline's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pipelines, SeededPipelineTest, ::testing::ValuesIn(kPipelineCases),
                         [](const auto& info) { return std::string(info.param.pipeline); });

TEST_F(PipelineEditorTest, AnUnselectedStreamKeepsItsEditorSectionOnly) {
  const Ini analytics(root_file("etc/ai/deepstream_multi/entrance/analytics.ini"));
  // The entrance pipeline selects stream1 and stream2 only. The settings for stream3 must survive
  // in the editor's section while the device gets none.
  EXPECT_FALSE(analytics.value("EDITOR_overcrowding-stream-stream3", "roi-ramp").isEmpty());
  for (const QString& section : analytics.sections())
    EXPECT_FALSE(section.startsWith("overcrowding-stream-")) << section.toStdString();
}

// Save and restart: the editor's status polls see the pipeline come up again.
TEST_F(PipelineEditorTest, RestartedPipelineIsStartingUntilItRunsAgain) {
  ASSERT_TRUE(wait_until_running("parking"));
  // The other pipeline must have settled too, or a restart left over from another test would fail
  // the check that it is untouched.
  ASSERT_TRUE(wait_until_running("entrance"));
  act("ai-deepstream@parking", "restart");
  // From here to the check of the other pipeline, the requests must all be answered while the
  // restart is still under way. A slow step added between them could find the pipeline running
  // again.
  EXPECT_EQ(pipeline_status("parking"), "starting");
  EXPECT_EQ(is_active("ai-deepstream@parking"), "activating");
  EXPECT_EQ(items(client("admin").Get("/api/services/list"))
                .toObject()
                .value("ai-deepstream@parking")
                .toString(),
            "activating");
  const auto status = client("oper").Get("/api/services/ai-deepstream@parking/status");
  EXPECT_NE(status->body.find("Active: activating (start)"), std::string::npos) << status->body;
  EXPECT_EQ(pipeline_status("entrance"), "running") << "the other pipeline is not touched";

  EXPECT_TRUE(wait_until_running("parking"));
  EXPECT_EQ(is_active("ai-deepstream@parking"), "active");
}

TEST_F(PipelineEditorTest, StopAndStartTakeEffectAtOnce) {
  struct Step {
    const char* action;
    const char* status;
    const char* active;
  };
  // The second stop arrives while the restart is still activating and must win over it. The last
  // start leaves the pipeline running for whichever test comes next.
  for (const Step& step :
       {Step{"stop", "stopped", "inactive"}, Step{"start", "running", "active"},
        Step{"restart", "starting", "activating"}, Step{"stop", "stopped", "inactive"},
        Step{"start", "running", "active"}}) {
    act("ai-deepstream@entrance", step.action);
    // There is no waiting between the action and this check, so the new state must be visible as
    // soon as the action has been answered.
    EXPECT_EQ(pipeline_status("entrance"), step.status) << step.action;
    EXPECT_EQ(is_active("ai-deepstream@entrance"), step.active) << step.action;
  }
}

TEST_F(PipelineEditorTest, AdministratorsRestartIsSeenTheSameWay) {
  const auto result =
      client("admin").Put("/api/services/ai-deepstream@entrance/restart", "", "text/plain");
  ASSERT_TRUE(result);
  EXPECT_EQ(items(result).toObject().value("cmd").toString(),
            "systemctl restart ai-deepstream@entrance");
  EXPECT_EQ(pipeline_status("entrance"), "starting");
  // Waiting here also keeps the restart from reaching into a later test.
  EXPECT_TRUE(wait_until_running("entrance"));
}

}  // namespace
