// The model and class widgets over a cache the tests fill, with a stand-in
// pipeline editor: the class chooser, the model chooser and selection box,
// the model tile, and the model editor with its class tiles.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "config/color_button_active.h"
#include "config/color_format.h"
#include "config/raw_config_parser_notifable.h"
#include "config/slider_active.h"
#include "models_test_support.h"
#include "pipelines/models/class_color_button.h"
#include "pipelines/models/classes_customization_container.h"
#include "pipelines/models/classes_select_widget.h"
#include "pipelines/models/detection_class_edit_widget.h"
#include "pipelines/models/detection_class_small_widget.h"
#include "pipelines/models/detection_model_editor_widget.h"
#include "pipelines/models/model_select_widget.h"
#include "pipelines/models/model_small_widget.h"
#include "pipelines/models/pipeline_model_selection.h"

namespace corvexa::pipelines {
namespace {

using test::COMMON_PEOPLE;
using test::OWN_PEOPLE;
using test::PIPELINE_FILE;
using test::RecordingHost;

// The press and release go to this widget itself, at its centre in its own coordinates, whatever
// child widget lies there. A test that depends on a child passing the press on must click through
// the window instead.
void click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

class WidgetsTest : public test::ModelsTest {
protected:
  // Lists a section as key=value texts in the parser's order. A missing document, a missing
  // section and a section without options all give an empty list, so an empty result does not
  // prove that the section is gone; has_section tells that.
  QStringList model_keys(const QString& name, const QString& section) {
    auto* model = document(name);
    QStringList keys;
    if (model && model->has_section(section))
      for (const QString& key : model->options(section))
        keys << key + "=" + model->get(section, key);
    return keys;
  }
  // An editor of the pipeline's own copy of the people detector.
  std::unique_ptr<DetectionModelEditorWidget> own_editor(const QString& model_extra = {}) {
    // The reference without @ leads to the file in the pipeline's own folder, which is what makes
    // the editor editable. model_extra is appended while [property] is still open, so keys ahead
    // of its first section header belong to [property].
    put({{OWN_PEOPLE, test::model_file("/" + test::PEOPLE_LABELS, model_extra)},
         {test::PEOPLE_LABELS, test::FIVE_LABELS.toUtf8()},
         {PIPELINE_FILE, "[pgie]\nconfig-file-path = detectors/people.ini\n"}});
    // The editor is given plain pointers to host_ and manager_, so a test must drop it before the
    // fixture ends, as a local variable does.
    return std::make_unique<DetectionModelEditorWidget>(nullptr, &host_, manager_.get(),
                                                        "detectors/people.ini");
  }
  RecordingHost host_;
};

// -- class chooser

struct ChooserCase {
  const char* name;
  QStringList ids;
  QStringList selected;
};

// WidgetsTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ClassChooserTest : public WidgetsTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(ClassChooserTest, ShowsOneTilePerLabelAndSelectsTheGivenIds) {
  put_people_pipeline();
  ClassesSelectWidget chooser;
  QSignalSpy spy(&chooser, &ClassesSelectWidget::selection_changed);

  chooser.reload_ui(manager_.get(), GetParam().ids);

  ASSERT_EQ(chooser.tiles().size(), 5);
  // A class id is the zero-based line of the label file: bicycle is the fifth line and gets id 4.
  EXPECT_EQ(chooser.tiles().at(4)->class_id(), "4");
  EXPECT_EQ(chooser.tiles().at(4)->class_name(), "bicycle");
  EXPECT_EQ(chooser.get_selected_ids_list(), GetParam().selected);
  EXPECT_EQ(chooser.is_all_selected(), GetParam().selected.size() == 5);
  EXPECT_EQ(spy.count(), 0);
}

// -1 means all classes only when it stands alone. In {-1, 2} it is an id without a tile and drops
// out, leaving 2, and {3, 1} comes back as {1, 3} because the result follows the tiles.
INSTANTIATE_TEST_SUITE_P(
    Models, ClassChooserTest,
    ::testing::Values(ChooserCase{"minus_one_selects_all", {"-1"}, {"0", "1", "2", "3", "4"}},
                      ChooserCase{"given_ids_in_display_order", {"3", "1"}, {"1", "3"}},
                      ChooserCase{"minus_one_among_others_is_an_id", {"-1", "2"}, {"2"}},
                      ChooserCase{"none", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetsTest, ClassChooserClicksToggleAndAllOrNoneAnnounceOnce) {
  put_people_pipeline();
  ClassesSelectWidget chooser;
  chooser.resize(400, 200);
  chooser.show();
  chooser.reload_ui(manager_.get(), {"0"});
  QSignalSpy spy(&chooser, &ClassesSelectWidget::selection_changed);

  click(chooser.tiles().at(2));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toStringList(), (QStringList{"0", "2"}));
  click(chooser.tiles().at(0));
  EXPECT_EQ(spy.at(1).at(0).toStringList(), QStringList{"2"});

  // Four of the five tiles change here, since only 2 was selected, yet the count goes from 2 to 3:
  // one announcement for the whole change. Clearing the five tiles adds just one more.
  click(chooser.all_button());
  ASSERT_EQ(spy.count(), 3);
  EXPECT_TRUE(chooser.is_all_selected());
  chooser.select_none();
  ASSERT_EQ(spy.count(), 4);
  EXPECT_TRUE(spy.at(3).at(0).toStringList().isEmpty());
}

// No labelfile-path means no tiles, and with -1 given is_all_selected still holds. Code that asks
// it must therefore not conclude that there are classes to work on.
TEST_F(WidgetsTest, ClassChooserWithoutLabelsIsEmptyAndAllSelected) {
  put({{PIPELINE_FILE, "[pgie]\nconfig-file-path = @detectors/people.ini\n"},
       {COMMON_PEOPLE, "[property]\ngpu-id = 0\n"}});
  ClassesSelectWidget chooser;
  chooser.reload_ui(manager_.get(), {"-1"});
  EXPECT_TRUE(chooser.tiles().isEmpty());
  EXPECT_TRUE(chooser.is_all_selected());
}

// -- model tile, chooser and selection box

TEST_F(WidgetsTest, ModelTileDescribesTheModelAndOpensItsEditorTab) {
  // The tiles get no manager and the test writes no model files, so the texts depend on the
  // reference. The third argument decides whether clicks open an editor tab; chooser_tile below
  // passes false.
  ModelSmallWidget ours("@detectors/corvexa_yolo.ini", config::ModelType::DETECTION, true, &host_);
  EXPECT_EQ(ours.description_label()->text(), "Yolov5 custom optimized model\n23 classes");
  ModelSmallWidget other("@detectors/peoplenet.ini", config::ModelType::DETECTION, true, &host_);
  EXPECT_EQ(other.description_label()->text(), "NVIDIA trained model");
  EXPECT_TRUE(other.name_label()->text().contains("peoplenet"));
  other.resize(300, 80);
  other.show();

  click(&other);
  click(other.config_button());
  ModelSmallWidget classifier("@classifiers/c.ini", config::ModelType::CLASSIFICATION, true,
                              &host_);
  click(classifier.config_button());
  ModelSmallWidget chooser_tile("@detectors/x.ini", config::ModelType::DETECTION, false, &host_);
  click(chooser_tile.config_button());

  // Three of the four clicks count: the body and the button of other open the same detection tab,
  // the classifier's button opens a classification tab, and chooser_tile's button opens none.
  ASSERT_EQ(host_.tabs.size(), 3);
  EXPECT_EQ(host_.tabs.at(0), qMakePair(config::PipelineLeftTabs::DETECTION_MODEL,
                                        QString("@detectors/peoplenet.ini")));
  EXPECT_EQ(host_.tabs.at(1), host_.tabs.at(0));
  EXPECT_EQ(host_.tabs.at(2).first, config::PipelineLeftTabs::CLASSIFICATION_MODEL);
}

class SelectionTest : public WidgetsTest {
protected:
  void SetUp() override {
    put_people_pipeline();
    put({{"etc/ai/models/detectors/cars.ini", "[property]\n"},
         {"etc/ai/deepstream_multi/p1/detectors/mine.ini", "[property]\n"}});
    // Must exist before the two calls below, so that it hears what they announce.
    box_ = std::make_unique<PipelineModelSelection>(nullptr, &host_, manager_.get(), "pgie");
    manager_->re_notify_on_all_cached_configurations();
    document(PIPELINE_FILE);  // loads and announces it
  }
  QString stored() { return document(PIPELINE_FILE)->get("pgie", "config-file-path"); }
  std::unique_ptr<PipelineModelSelection> box_;
};

TEST_F(SelectionTest, ChooserOffersSortedModelsWithTheCurrentOneSelected) {
  ModelSelectWidget* chooser = box_->chooser();
  QStringList common;
  for (auto* tile : chooser->common_tiles()) common << tile->model_path_name();
  EXPECT_EQ(common, (QStringList{"@detectors/cars.ini", "@detectors/people.ini"}));
  ASSERT_EQ(chooser->customized_tiles().size(), 1);
  EXPECT_EQ(chooser->selected_reference(), QString("@detectors/people.ini"));
  EXPECT_EQ(box_->model_tile()->model_path_name(), "@detectors/people.ini");
}

TEST_F(SelectionTest, ClickingSelectsOneTileAcrossBothTabs) {
  ModelSelectWidget* chooser = box_->chooser();
  chooser->customized_tiles().at(0)->resize(300, 80);
  chooser->customized_tiles().at(0)->show();
  click(chooser->customized_tiles().at(0));
  EXPECT_EQ(chooser->selected_reference(), QString("detectors/mine.ini"));
  // people.ini in the common tab was selected at first; choosing a tile in the other tab has to
  // deselect it, since one reference is stored.
  for (auto* tile : chooser->common_tiles()) EXPECT_FALSE(tile->is_selected());
  EXPECT_TRUE(host_.tabs.isEmpty());  // chooser tiles only select
}

// The spy sees both clicks but one announcement, so selecting a tile alone stores nothing and OK
// does the storing. Argument 1 of the signal is the section.
TEST_F(SelectionTest, OkStoresTheChosenModelAndAnnouncesTheSection) {
  QSignalSpy changed(manager_.get(), &config::ConfigurationManager::configuration_changed);
  click(box_->chooser()->customized_tiles().at(0));
  click(box_->chooser()->ok_button());

  EXPECT_EQ(stored(), "detectors/mine.ini");
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(1).toString(), "pgie");
  EXPECT_EQ(box_->model_tile()->model_path_name(), "detectors/mine.ini");
}

TEST_F(SelectionTest, OkWithoutASelectedModelChangesNothing) {
  // The stored model is a common one, so deselecting the common tiles leaves the chooser without
  // any selection and OK has nothing to store.
  for (auto* tile : box_->chooser()->common_tiles()) tile->set_selected(false);
  QSignalSpy changed(manager_.get(), &config::ConfigurationManager::configuration_changed);
  click(box_->chooser()->ok_button());
  EXPECT_EQ(stored(), "@detectors/people.ini");
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(SelectionTest, FollowsChangesOfItsSectionByOthers) {
  document(PIPELINE_FILE)->set("pgie", "config-file-path", "@detectors/cars.ini");
  document(PIPELINE_FILE)->notify_changed("pgie", nullptr);
  EXPECT_EQ(box_->model_tile()->model_path_name(), "@detectors/cars.ini");
  EXPECT_EQ(box_->chooser()->selected_reference(), QString("@detectors/cars.ini"));
}

// -- model editor

TEST_F(WidgetsTest, CommonModelIsReadOnlyAndCustomizingOpensAnEditableCopy) {
  put_people_pipeline();
  DetectionModelEditorWidget editor(nullptr, &host_, manager_.get(), "@detectors/people.ini");
  EXPECT_EQ(editor.title(), "people");
  EXPECT_FALSE(editor.is_editable());
  EXPECT_FALSE(editor.default_threshold()->slider()->isEnabled());
  EXPECT_FALSE(editor.default_border()->button()->isEnabled());
  ASSERT_EQ(editor.classes()->tiles().size(), 5);
  EXPECT_FALSE(editor.classes()->tiles().at(0)->slider()->isEnabled());
  EXPECT_FALSE(editor.classes()->clear_button()->isEnabled());
  ASSERT_TRUE(editor.customize_button());

  // One click does three things checked below: it creates the own copy, points the pipeline's
  // config-file-path at it by dropping the @, and asks the host for the copy's tab.
  editor.customize_button()->click();

  ASSERT_EQ(host_.tabs.size(), 1);
  EXPECT_EQ(host_.tabs.at(0),
            qMakePair(config::PipelineLeftTabs::DETECTION_MODEL, QString("detectors/people.ini")));
  EXPECT_EQ(document(PIPELINE_FILE)->get("pgie", "config-file-path"), "detectors/people.ini");
  DetectionModelEditorWidget copy(nullptr, &host_, manager_.get(), "detectors/people.ini");
  EXPECT_TRUE(copy.is_editable());
  EXPECT_FALSE(copy.customize_button());
  ASSERT_EQ(copy.classes()->tiles().size(), 5)
      << copy.classes()->problem_label()->text().toStdString();
  EXPECT_TRUE(copy.classes()->tiles().at(0)->slider()->isEnabled());
}

TEST_F(WidgetsTest, DefaultsBoxShowsTheFallbacksOfClassAttrsAll) {
  auto editor = own_editor();
  // The model has no class-attrs-all section, so these are the fallbacks. The slider counts in
  // percent, so 25 stands for a threshold of 0.25.
  EXPECT_EQ(editor->default_threshold()->slider()->value(), 25);
  EXPECT_EQ(editor->default_threshold()->title_label()->text(), "Default min. precision 25%");
  EXPECT_EQ(config::color_to_str(editor->default_border()->color()), "0.80;0.80;0.80;0.80");
}

TEST_F(WidgetsTest, TileSliderStoresOnlyValuesAwayFromTheDefault) {
  auto editor = own_editor();
  DetectionClassEditWidget* tile = editor->classes()->tiles().at(1);
  QSignalSpy changed(manager_.get(), &config::ConfigurationManager::configuration_changed);

  // 27 is too close to the default of 25 to be stored: the label follows the slider, but no
  // section is written and nothing is announced. 30 is far enough and is written as 30 / 100 =
  // 0.3.
  tile->slider()->setValue(27);
  EXPECT_TRUE(model_keys(OWN_PEOPLE, "class-attrs-1").isEmpty());
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(tile->threshold_label()->text(), "Min. precision 27%");
  EXPECT_FALSE(tile->is_customized());

  tile->slider()->setValue(30);
  EXPECT_EQ(model_keys(OWN_PEOPLE, "class-attrs-1"), QStringList{"pre-cluster-threshold=0.3"});
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(1).toString(), "class-attrs-1");
  EXPECT_TRUE(tile->is_customized());
}

TEST_F(WidgetsTest, FillColoursAreWrittenInClassOrderAndClearedByRightClick) {
  auto editor = own_editor();
  const auto& tiles = editor->classes()->tiles();
  // Class 3 is coloured before class 1 to show that the value is built in class order. Each entry
  // is id,red,green,blue,alpha with two decimals, and a colon separates entries.
  tiles.at(3)->blend_button()->choose(QColor::fromRgbF(0, 0, 1, 1));
  tiles.at(1)->blend_button()->choose(QColor::fromRgbF(1, 0, 0, 0.5));
  EXPECT_EQ(document(OWN_PEOPLE)->get("property", "hw-blend-color-attr"),
            "1,1.00,0.00,0.00,0.50:3,0.00,0.00,1.00,1.00");
  EXPECT_TRUE(tiles.at(3)->is_customized());

  tiles.at(3)->show();
  QTest::mouseClick(tiles.at(3)->blend_button(), Qt::RightButton);
  EXPECT_EQ(document(OWN_PEOPLE)->get("property", "hw-blend-color-attr"), "1,1.00,0.00,0.00,0.50");
  EXPECT_FALSE(tiles.at(3)->blend_color().isValid());
  EXPECT_FALSE(tiles.at(3)->is_customized());
}

TEST_F(WidgetsTest, BorderColourIsStoredAndClearedInTheClassSection) {
  auto editor = own_editor();
  DetectionClassEditWidget* tile = editor->classes()->tiles().at(0);
  tile->border_button()->choose(QColor(255, 0, 0));
  EXPECT_EQ(model_keys(OWN_PEOPLE, "class-attrs-0"),
            QStringList{"border-color=1.00;0.00;0.00;1.00"});
  // An invalid QColor means no own colour: the key is removed instead of being written, and the
  // tile falls back to the default.
  tile->border_button()->choose(QColor());
  EXPECT_TRUE(model_keys(OWN_PEOPLE, "class-attrs-0").isEmpty());
  // Back to the default border shown for all classes.
  EXPECT_EQ(config::color_to_str(tile->border_color()), "0.80;0.80;0.80;0.80");
}

TEST_F(WidgetsTest, ClearingCustomizedValuesResetsOnlyTheSelectedClasses) {
  // Class 0 gets a fill colour and a threshold, class 2 a fill colour and a border, so clearing
  // class 0 has something of class 2 to leave alone.
  auto editor = own_editor(
      "hw-blend-color-attr = 0,1,0,0,1:2,0,1,0,1\n[class-attrs-0]\npre-cluster-threshold = 0.6\n"
      "[class-attrs-2]\nborder-color = 1;1;1;1\n");
  const auto& tiles = editor->classes()->tiles();
  EXPECT_EQ(tiles.at(0)->slider()->value(), 60);
  EXPECT_TRUE(tiles.at(0)->is_customized());
  tiles.at(0)->resize(148, 148);
  tiles.at(0)->show();
  click(tiles.at(0));
  ASSERT_TRUE(tiles.at(0)->is_selected());

  click(editor->classes()->clear_button());

  // The whole section goes and only entry 0 leaves the shared colour value. Entry 2 is rewritten,
  // which turns 2,0,1,0,1 into two-decimal form.
  EXPECT_FALSE(document(OWN_PEOPLE)->has_section("class-attrs-0"));
  EXPECT_TRUE(document(OWN_PEOPLE)->has_section("class-attrs-2"));
  EXPECT_EQ(document(OWN_PEOPLE)->get("property", "hw-blend-color-attr"), "2,0.00,1.00,0.00,1.00");
  EXPECT_EQ(tiles.at(0)->slider()->value(), 25);
  EXPECT_FALSE(tiles.at(0)->is_customized());
  EXPECT_TRUE(tiles.at(2)->is_customized());
}

TEST_F(WidgetsTest, ChangesByOthersUpdateTilesInPlace) {
  auto editor = own_editor();
  DetectionClassEditWidget* tile = editor->classes()->tiles().at(4);
  auto* model = document(OWN_PEOPLE);
  model->set("class-attrs-all", "pre-cluster-threshold", "0.5");
  model->notify_changed("class-attrs-all", nullptr);
  // The same pointer shows that the tile was updated and not rebuilt; a rebuild would leave
  // pointers held by others dangling. Class 4 has no threshold of its own, so 0.5 for all classes
  // moves its slider to 50.
  EXPECT_EQ(editor->classes()->tiles().at(4), tile);
  EXPECT_EQ(tile->slider()->value(), 50);
  EXPECT_EQ(editor->default_threshold()->slider()->value(), 50);
}

struct ProblemCase {
  const char* name;
  QByteArray model;  // empty: no model file at all
};

class ModelProblemTest : public WidgetsTest, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(ModelProblemTest, ShowsAProblemInsteadOfClasses) {
  put({{PIPELINE_FILE, "[pgie]\nconfig-file-path = detectors/people.ini\n"}});
  if (!GetParam().model.isEmpty()) put({{OWN_PEOPLE, GetParam().model}});
  DetectionModelEditorWidget editor(nullptr, &host_, manager_.get(), "detectors/people.ini");
  EXPECT_TRUE(editor.classes()->tiles().isEmpty());
  // isHidden is asked because the editor is never shown: isVisible would be false for every child
  // of an unshown window.
  EXPECT_FALSE(editor.classes()->problem_label()->isHidden());
  EXPECT_FALSE(editor.classes()->problem_label()->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Models, ModelProblemTest,
    ::testing::Values(ProblemCase{"label_file_missing", test::model_file("/opt/ai/models/x.txt")},
                      ProblemCase{"no_labelfile_path", "[property]\ngpu-id = 0\n"},
                      ProblemCase{"no_model_file", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvexa::pipelines
