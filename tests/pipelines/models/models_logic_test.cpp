// Model references and their cache names, display names, fill colours, class
// values with their defaults and overrides, the threshold tolerance, label
// files, the chooser's lists and customised copies of common models.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>

#include "config/color_format.h"
#include "config/raw_config_parser_notifable.h"
#include "models_test_support.h"
#include "pipelines/models/blend_colors.h"
#include "pipelines/models/class_values.h"
#include "pipelines/models/model_config.h"
#include "pipelines/models/model_customization.h"
#include "pipelines/models/model_reference.h"

namespace corvexa::pipelines {
namespace {

using test::COMMON_PEOPLE;
using test::ModelsTest;
using test::OWN_PEOPLE;
using test::PIPELINE_FILE;

// -- references

struct ReferenceCase {
  // Becomes the test's name suffix through the lambda given to INSTANTIATE_TEST_SUITE_P, so
  // GoogleTest needs it to be unique within the suite and made of letters, digits and underscores.
  const char* name;
  QString reference;
  QString display_name;
  QString cache_name;  // for pipeline p1
  // True only for the row whose reference is relative and without "@". Common, absolute and empty
  // references are all expected to be read-only.
  bool editable;
};

class ReferenceTest : public ::testing::TestWithParam<ReferenceCase> {};

// Each row runs one reference through three independent functions, so a failure in one leaves the
// other two checks running.
TEST_P(ReferenceTest, ResolvesNameCacheNameAndEditability) {
  const ReferenceCase& row = GetParam();
  EXPECT_EQ(get_model_name(row.reference), row.display_name);
  // The second argument is the folder that relative references are resolved against. A common or
  // absolute reference must come out the same whatever folder is passed.
  EXPECT_EQ(model_cache_name(row.reference, "etc/ai/deepstream_multi/p1"), row.cache_name);
  EXPECT_EQ(is_editable_model_reference(row.reference), row.editable);
}

// The rows cover each form of reference. "@" is replaced by etc/ai/models/, a relative path is put
// under the pipeline folder, an absolute path stays as it is, and empty stays empty rather than
// becoming the bare folder. The display name drops the folders and the final .ini, then turns
// underscores and remaining dots into spaces: people_counter.v2.ini gives "people counter v2".
INSTANTIATE_TEST_SUITE_P(
    Models, ReferenceTest,
    ::testing::Values(ReferenceCase{"common_detector", "@detectors/people_counter.v2.ini",
                                    "people counter v2",
                                    "etc/ai/models/detectors/people_counter.v2.ini", false},
                      ReferenceCase{"common_classifier", "@classifiers/car_colour.ini",
                                    "car colour", "etc/ai/models/classifiers/car_colour.ini",
                                    false},
                      ReferenceCase{"pipeline_own", "detectors/x.ini", "x",
                                    "etc/ai/deepstream_multi/p1/detectors/x.ini", true},
                      ReferenceCase{"absolute", "/opt/ai/m/yolo_v5.ini", "yolo v5",
                                    "/opt/ai/m/yolo_v5.ini", false},
                      ReferenceCase{"empty", "", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelsTest, ResolvesForAnotherPipelineInItsFolder) {
  // Without a pipeline argument the manager's current pipeline is used, which is p1 in this
  // fixture.
  EXPECT_EQ(get_configuration_pipeline_model_config_name(*manager_, "detectors/x.ini"),
            "etc/ai/deepstream_multi/p1/detectors/x.ini");
  EXPECT_EQ(
      get_configuration_pipeline_model_config_name_for_pipeline(*manager_, "p2", "detectors/x.ini"),
      "etc/ai/deepstream_multi/p2/detectors/x.ini");
  // A common model is shared, so the pipeline id must have no effect on its path.
  EXPECT_EQ(get_configuration_pipeline_model_config_name_for_pipeline(*manager_, "p2",
                                                                      "@detectors/x.ini"),
            "etc/ai/models/detectors/x.ini");
}

TEST(ModelReference, RecognisesOwnModelsByFileNameIgnoringCase) {
  EXPECT_TRUE(is_corvexa_model("@detectors/CorvexaNet_v5.ini"));
  // The name appears here only in a folder, which must not count. The line above matches it in the
  // file name despite the capitals.
  EXPECT_FALSE(is_corvexa_model("corvexa/detectors/peoplenet.ini"));
  // Dropping the "@" is the whole conversion: the same relative path then resolves inside the
  // pipeline's folder instead of the common one.
  EXPECT_EQ(customized_model_reference("@detectors/x.ini"), "detectors/x.ini");
}

// -- fill colours

TEST(BlendColors, WritesEntriesInAscendingClassIdOrder) {
  // Class 3 goes in before class 1, so the ascending output can't be a by-product of insertion
  // order.
  BlendColors colours;
  colours.insert(3, QColor::fromRgbF(0, 0, 1, 1));
  colours.insert(1, QColor::fromRgbF(1, 0, 0, 0.5));
  EXPECT_EQ(format_blend_colors(colours), "1,1.00,0.00,0.00,0.50:3,0.00,0.00,1.00,1.00");
  EXPECT_EQ(parse_blend_colors(format_blend_colors(colours)).keys(), (QList<int>{1, 3}));
  EXPECT_EQ(format_blend_colors({}), "");
}

// Three entries are bad in different ways: "junk" has no fields, "x" is not a number, and class 4
// has one channel instead of four. Classes 2 and 0 sit on either side of them and must both
// survive.
TEST(BlendColors, SkipsEntriesWithoutIdOrColourAndKeepsTheRest) {
  const BlendColors colours =
      parse_blend_colors("2,0.00,1.00,0.00,1.00:junk:x,1,1,1,1:4,0.5:0,1.00,1.00,1.00,0.25");
  ASSERT_EQ(colours.keys(), (QList<int>{0, 2}));
  EXPECT_EQ(colours.value(2), QColor::fromRgbF(0, 1, 0, 1));
  // Compared with a tolerance because QColor keeps channels as integers, so 0.25 doesn't come back
  // exactly.
  EXPECT_NEAR(colours.value(0).alphaF(), 0.25, 0.01);
}

// -- class values

QStringList labels(int count) {
  // Names are c0, c1 and so on, so the name at an index also shows the class id. A count of zero
  // gives an empty list.
  QStringList names;
  for (int i = 0; i < count; ++i) names << QStringLiteral("c%1").arg(i);
  return names;
}

TEST_F(ModelsTest, ClassValuesTakeDefaultsOverridesAndFillColours) {
  // Each class tests one source: 0 has only defaults, 1 its own border, 2 its own threshold, and 3
  // a zero threshold plus a fill entry held in the property section.
  auto* model = manager_->load_configuration_from_str(
      OWN_PEOPLE,
      "[property]\nhw-blend-color-attr = 3,1.00,0.00,0.00,1.00\n"
      "[class-attrs-all]\npre-cluster-threshold = 0.4\n"
      "[class-attrs-1]\nborder-color = 0.00;1.00;0.00;1.00\n"
      "[class-attrs-2]\npre-cluster-threshold = 0.6\n"
      "[class-attrs-3]\npre-cluster-threshold = 0\n");
  const auto classes = read_class_values(*model, labels(4));
  ASSERT_EQ(classes.size(), 4);
  // No section gives class 0 a border, so this is the built-in fallback and not a value read from
  // class-attrs-all.
  const QColor grey = QColor::fromRgbF(0.8, 0.8, 0.8, 0.8);
  EXPECT_EQ(classes[0].threshold, 0.4);
  EXPECT_EQ(classes[0].border_color, grey);
  // Inheriting 0.4 from class-attrs-all doesn't count as customised; only settings for the class
  // itself do.
  EXPECT_FALSE(classes[0].customized);
  EXPECT_EQ(classes[1].border_color, QColor(Qt::green));
  EXPECT_TRUE(classes[1].customized);
  EXPECT_EQ(classes[2].threshold, 0.6);
  EXPECT_TRUE(classes[2].customized);
  // A zero threshold is no override; the fill colour alone customises.
  EXPECT_EQ(classes[3].threshold, 0.4);
  EXPECT_EQ(classes[3].blend_color, QColor(Qt::red));
  EXPECT_TRUE(classes[3].customized);
  EXPECT_EQ(classes[3].class_name, "c3");
}

TEST_F(ModelsTest, ClassValuesWithoutClassAttrsAllUseTheShownDefaults) {
  auto* model = manager_->load_configuration_from_str(OWN_PEOPLE, "[property]\ngpu-id = 0\n");
  // The label list decides how many classes are returned, so one label gives one entry even though
  // the model has no class sections.
  const auto classes = read_class_values(*model, labels(1));
  ASSERT_EQ(classes.size(), 1);
  EXPECT_EQ(classes[0].threshold, DEFAULT_THRESHOLD);
  // Borders are written with semicolons between channels, while fill entries use commas because
  // they also carry the class id.
  EXPECT_EQ(config::color_to_str(classes[0].border_color), "0.80;0.80;0.80;0.80");
}

struct ThresholdCase {
  const char* name;
  QString defaults;  // class-attrs-all's threshold; empty: absent
  QString own;       // class-attrs-0's threshold before; empty: absent
  // The threshold asked for, on a scale where one point is 0.01.
  double moved_to;
  QString stored;  // class-attrs-0's threshold after; empty: absent
  // Also true when an existing override is removed, so it can be true while stored is empty.
  bool changed;
};

// ModelsTest already brings in the GoogleTest base class, so only the parameter interface is
// added. TestWithParam would add that base a second time.
class ThresholdTest : public ModelsTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(ThresholdTest, StoresOnlyValuesMoreThanThreePointsFromTheDefault) {
  const ThresholdCase& row = GetParam();
  QString text = "[property]\n";
  // An empty field leaves the whole section out, which is different from a section with an empty
  // value.
  if (!row.defaults.isEmpty())
    text += "[class-attrs-all]\npre-cluster-threshold = " + row.defaults + "\n";
  if (!row.own.isEmpty()) text += "[class-attrs-0]\npre-cluster-threshold = " + row.own + "\n";
  auto* model = manager_->load_configuration_from_str(OWN_PEOPLE, text);

  const ClassEdit edit = store_class_threshold(*model, 0, row.moved_to);

  EXPECT_EQ(edit.changed, row.changed);
  // The null QString is the fallback for an absent key, and Qt treats it as equal to the empty
  // string in the row.
  EXPECT_EQ(model->get("class-attrs-0", "pre-cluster-threshold", QString()), row.stored);
  if (row.changed) {
    EXPECT_EQ(edit.sections, QStringList{"class-attrs-0"});
  }
}

// The limit is inclusive: 0.28 against 0.25 stays default. In doubles that difference comes out
// slightly above 0.03, so a bare greater-than test would wrongly store it. With no default in the
// file, 0.25 is used, so 0.27 is not stored. Moving an own 0.6 to 0.26 removes the key, which
// counts as a change.
INSTANTIATE_TEST_SUITE_P(
    Models, ThresholdTest,
    ::testing::Values(ThresholdCase{"nudge_up_stays_default", "0.25", "", 0.27, "", false},
                      ThresholdCase{"exactly_three_points_stays_default", "0.25", "", 0.28, "",
                                    false},
                      ThresholdCase{"five_points_up_is_stored", "0.25", "", 0.30, "0.3", true},
                      ThresholdCase{"below_is_stored", "0.25", "", 0.21, "0.21", true},
                      ThresholdCase{"absent_default_is_a_quarter", "", "", 0.27, "", false},
                      ThresholdCase{"other_default", "0.5", "", 0.3, "0.3", true},
                      ThresholdCase{"back_to_default_drops_own", "0.25", "0.6", 0.26, "", true},
                      ThresholdCase{"own_value_replaced", "0.25", "0.6", 0.7, "0.7", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelsTest, BorderAndFillEditsStoreAndClear) {
  auto* model = manager_->load_configuration_from_str(OWN_PEOPLE, "[property]\ngpu-id = 0\n");

  // The model starts without this section, so storing a border has to create it.
  EXPECT_EQ(store_class_border(*model, 2, QColor(255, 0, 0)).sections,
            QStringList{"class-attrs-2"});
  EXPECT_EQ(model->get("class-attrs-2", "border-color"), "1.00;0.00;0.00;1.00");
  // An invalid QColor means "remove", and the key itself goes rather than being left blank.
  store_class_border(*model, 2, QColor());
  EXPECT_FALSE(model->has_option("class-attrs-2", "border-color"));

  // All fills share one string in the property section, so storing class 1 next must rewrite that
  // string and keep class 3, in id order.
  store_class_blend(*model, 3, QColor::fromRgbF(0, 0, 1, 1));
  const ClassEdit edit = store_class_blend(*model, 1, QColor::fromRgbF(1, 0, 0, 0.5));
  EXPECT_EQ(edit.sections, QStringList{"property"});
  EXPECT_EQ(model->get("property", "hw-blend-color-attr"),
            "1,1.00,0.00,0.00,0.50:3,0.00,0.00,1.00,1.00");
  store_class_blend(*model, 3, QColor());
  EXPECT_EQ(model->get("property", "hw-blend-color-attr"), "1,1.00,0.00,0.00,0.50");
  // Rewriting the fill string must leave the section's other keys alone.
  EXPECT_EQ(model->get("property", "gpu-id"), "0");
}

TEST_F(ModelsTest, ClearingRemovesOwnSectionsAndFillEntriesOfTheGivenClassesOnly) {
  auto* model = manager_->load_configuration_from_str(
      OWN_PEOPLE,
      "[property]\nhw-blend-color-attr = 0,1,0,0,1:2,0,1,0,1\n"
      "[class-attrs-0]\nborder-color = 1;1;1;1\n[class-attrs-1]\npre-cluster-threshold = 0.5\n");

  // Class 0 has both a section and a fill entry, class 2 only a fill entry. Class 1 is not listed,
  // so its section must stay.
  const ClassEdit edit = clear_class_customization(*model, {0, 2});

  EXPECT_EQ(edit.sections, (QStringList{"class-attrs-0", "property"}));
  EXPECT_FALSE(model->has_section("class-attrs-0"));
  EXPECT_TRUE(model->has_section("class-attrs-1"));
  EXPECT_EQ(model->get("property", "hw-blend-color-attr"), "");
  // Class 4 has nothing stored, so clearing it reports no change.
  EXPECT_FALSE(clear_class_customization(*model, {4}).changed);
}

// -- label files

TEST_F(ModelsTest, PipelineLabelsComeFromThePgieModelsLabelFile) {
  // The labels are reached in steps: the pipeline's pgie section names the model, and the model
  // names its label file.
  put_people_pipeline();
  EXPECT_EQ(get_configuration_pipeline_pgie_model_labels(*manager_),
            (QStringList{"person", "bag", "face", "car", "bicycle"}));
}

struct LabelFailureCase {
  const char* name;
  QMap<QString, QByteArray> files;
};

class LabelFailureTest : public ModelsTest,
                         public ::testing::WithParamInterface<LabelFailureCase> {};

// Each case breaks that chain one step later than the one before, from no pipeline file to a model
// whose label file is missing. All of them must end in an empty list.
TEST_P(LabelFailureTest, GivesNoLabelsAndLeavesNoEmptyModelBehind) {
  put(GetParam().files);
  EXPECT_TRUE(get_configuration_pipeline_pgie_model_labels(*manager_).isEmpty());
  // Asking must not have made an empty model that the next save would upload.
  for (const QString& name : manager_->cached_names())
    EXPECT_TRUE(QFileInfo::exists(manager_->local_cache().absolute(name))) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Models, LabelFailureTest,
    ::testing::Values(
        LabelFailureCase{"no_pipeline_file", {}},
        LabelFailureCase{"no_model_named", {{PIPELINE_FILE, "[pgie]\nenabled = 1\n"}}},
        LabelFailureCase{"model_not_in_cache",
                         {{PIPELINE_FILE, "[pgie]\nconfig-file-path = detectors/people.ini\n"}}},
        LabelFailureCase{"no_labelfile_path",
                         {{PIPELINE_FILE, "[pgie]\nconfig-file-path = detectors/people.ini\n"},
                          {OWN_PEOPLE, "[property]\ngpu-id = 0\n"}}},
        LabelFailureCase{"label_file_missing",
                         {{PIPELINE_FILE, "[pgie]\nconfig-file-path = detectors/people.ini\n"},
                          {OWN_PEOPLE, test::model_file("/opt/ai/models/none.txt")}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelsTest, LabelsOfAnotherPipelineUseThatPipelinesFolder) {
  // The label file has Windows line endings and a blank last line, neither of which may show up in
  // the labels.
  put({{"etc/ai/deepstream_multi/p2/pipeline.ini",
        "[pgie]\nconfig-file-path = detectors/cars.ini\n"},
       {"etc/ai/deepstream_multi/p2/detectors/cars.ini", test::model_file("opt/ai/cars.txt")},
       {"opt/ai/cars.txt", "car\r\ntruck\r\n\r\n"}});
  EXPECT_EQ(get_configuration_pipeline_pgie_model_labels_for_pipeline(*manager_, "p2"),
            (QStringList{"car", "truck"}));
  // The current pipeline has no files here, so it must not pick up p2's labels.
  EXPECT_TRUE(get_configuration_pipeline_pgie_model_labels(*manager_).isEmpty());
}

// -- the chooser's lists

TEST_F(ModelsTest, ChoicesAreSortedAndIncludeUnsavedCopies) {
  // The files are listed out of order, and readme.txt must be left out because it is not an .ini
  // file.
  put({{"etc/ai/models/detectors/zeta.ini", "[property]\n"},
       {"etc/ai/models/detectors/alpha.ini", "[property]\n"},
       {"etc/ai/models/detectors/readme.txt", "x"},
       {"etc/ai/models/classifiers/colour.ini", "[property]\n"},
       {"etc/ai/deepstream_multi/p1/detectors/mine.ini", "[property]\n"}});
  // This copy is loaded from a string and never written to disk, so a listing based on files alone
  // would miss it.
  manager_->load_configuration_from_str("etc/ai/deepstream_multi/p1/detectors/copy.ini",
                                        "[property]\n");

  const ModelChoices detectors = model_choices(*manager_, false);
  EXPECT_EQ(detectors.common, (QStringList{"@detectors/alpha.ini", "@detectors/zeta.ini"}));
  EXPECT_EQ(detectors.customized, (QStringList{"detectors/copy.ini", "detectors/mine.ini"}));
  // The flag selects classifiers. The pipeline has only detectors of its own, so the customised
  // list is empty.
  const ModelChoices classifiers = model_choices(*manager_, true);
  EXPECT_EQ(classifiers.common, QStringList{"@classifiers/colour.ini"});
  EXPECT_TRUE(classifiers.customized.isEmpty());
}

// -- customising a common model

TEST_F(ModelsTest, CustomizingCopiesIntoThePipelineFolderAndPointsPgieAtTheCopy) {
  put_people_pipeline("@detectors/people.ini", "[class-attrs-all]\npre-cluster-threshold = 0.4\n");
  // The spy has to be connected before the call, or the signal would be missed.
  QSignalSpy changed(manager_.get(), &config::ConfigurationManager::configuration_changed);
  QObject origin;

  const auto reference = customize_common_model(*manager_, "@detectors/people.ini", &origin);

  // The result tests false on failure and otherwise holds the new reference, without the "@".
  ASSERT_EQ(reference, QString("detectors/people.ini"));
  auto* copy = document(OWN_PEOPLE);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->get("class-attrs-all", "pre-cluster-threshold"), "0.4");
  EXPECT_EQ(document(PIPELINE_FILE)->get("pgie", "config-file-path"), "detectors/people.ini");
  // Loading the copy must not add a second signal; only the pgie change is announced. Asserting
  // the count also protects the at(0) calls below.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(1).toString(), "pgie");
  // The caller's object is passed through unchanged as the signal's third argument, so a listener
  // can recognise changes it made itself.
  EXPECT_EQ(changed.at(0).at(2).value<QObject*>(), &origin);
  // The next save of the pipeline carries the copy as a file of its own.
  EXPECT_TRUE(manager_->get_configuration_pipeline_upload_filenames().contains(OWN_PEOPLE));
  const auto upload = manager_->assemble_upload_files({OWN_PEOPLE});
  ASSERT_EQ(upload.size(), 1);
  // Saved text has no spaces around the equals sign, unlike the text that was loaded.
  EXPECT_TRUE(upload.first().second.contains("pre-cluster-threshold=0.4"));
}

TEST_F(ModelsTest, CustomizingAgainKeepsTheCopysEdits) {
  put_people_pipeline();
  ASSERT_TRUE(customize_common_model(*manager_, "@detectors/people.ini", nullptr));
  document(OWN_PEOPLE)->add_section("class-attrs-2");
  document(OWN_PEOPLE)->set("class-attrs-2", "pre-cluster-threshold", "0.9");

  // The copy already exists, so this call must succeed and reuse it. Copying the common model
  // again would lose the 0.9 set above.
  ASSERT_TRUE(customize_common_model(*manager_, "@detectors/people.ini", nullptr));

  EXPECT_EQ(document(OWN_PEOPLE)->get("class-attrs-2", "pre-cluster-threshold"), "0.9");
}

TEST_F(ModelsTest, OnlyReadableCommonModelsAreCustomized) {
  put_people_pipeline();
  // Without the "@" this is already a pipeline's own model, so there is nothing to customise.
  EXPECT_FALSE(customize_common_model(*manager_, "detectors/people.ini", nullptr));
  EXPECT_FALSE(customize_common_model(*manager_, "@detectors/missing.ini", nullptr));
  // A refused call must leave the pipeline pointing at the model it had.
  EXPECT_EQ(document(PIPELINE_FILE)->get("pgie", "config-file-path"), "@detectors/people.ini");
  EXPECT_FALSE(
      manager_->cached_names().contains("etc/ai/deepstream_multi/p1/detectors/missing.ini"));
}

}  // namespace
}  // namespace corvexa::pipelines
