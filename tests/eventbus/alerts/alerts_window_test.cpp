// The alerts window over a configuration manager whose local cache the tests
// fill: the mode decides the template tabs and sliders, creation without an
// example, deletion emptying the tabs, a rule file that is not JSON, the
// tester's RUN, and the basic-mode path through a stand-in builder.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "config/configuration_manager.h"
#include "eventbus/alerts/alert_condition_editor.h"
#include "eventbus/alerts/alert_creation_dialog.h"
#include "eventbus/alerts/alert_list_model.h"
#include "eventbus/alerts/alert_list_panel.h"
#include "eventbus/alerts/alert_settings_tab.h"
#include "eventbus/alerts/alert_template_tab.h"
#include "eventbus/alerts/alert_tester_tab.h"
#include "eventbus/alerts/alerts_management_widget.h"
#include "eventbus/alerts/example_alert_picker.h"
#include "shell/toggle_switch.h"
#include "support/temp_home.h"

namespace corvexa::eventbus {
namespace {

// Drives the alerts window through its own widgets and checks what ends up in the rule files.
// put_rule() writes a rule's four files, one .json and three templates under one base name, and
// loads them into the manager; open() then builds the window on that manager, so rules are put in
// place first. Dialogs, clocks and the basic-mode builder are replaced by callbacks that answer at
// once and record what they were given. After acting on a widget, a test reads the result back
// from the manager with stored() or cached().
const QString FOLDER = "etc/ai/eventbus/base/alerter/rules/";

// Apart from its warnings, every answer is constant, so a test can compare a stored document with
// a fresh StandInBuilder() instead of the instance the dialog used.
class StandInBuilder : public BasicRuleBuilder {
public:
  using BasicRuleBuilder::BasicRuleBuilder;
  QString topic() const override { return "statistics/cpu"; }
  QJsonObject rule() const override {
    return QJsonDocument::fromJson(R"({"<": [{"var": "_data.fields.val"}, "20"]})").object();
  }
  QStringList text() const override { return {"System - cpu", "CPU load > 80 %"}; }
  // The kind ends up in the text, which shows which template file received which text: kind "con"
  // gives "cpu con" and a line break.
  QString template_text(const QString& kind) const override { return "cpu " + kind + "\n"; }
  QStringList warnings() const override { return warnings_; }
  QJsonObject serialize() const override {
    return {{"widget", "system_cpu"},
            {"widget_data",
             QJsonObject{{"quant", QJsonObject{{"min_operand", ">"}, {"min_value", "80"}}}}},
            {"widget_text", QJsonArray{"System - cpu", "CPU load > 80 %"}}};
  }
  // Keeps the data without applying it; serialize() goes on returning its constant, so restored
  // data and newly written data can be told apart.
  void deserialize(const QJsonObject& data) override { restored_ = data; }

  QStringList warnings_;
  QJsonObject restored_;
};

class AlertsWindowTest : public ::testing::Test {
protected:
  AlertsWindowTest()
      : manager_(QJsonObject{{"id", "dev1"}}, nullptr, "eventbus_v1", nullptr, nullptr, {}, nullptr,
                 clocks()) {}

  // Static because it runs in the constructor's initializer list. utc_now decides the name of a
  // new rule: 21 December 2026, 16:05:09 gives "alert-2026_12_21-16_05_09", which the creation
  // tests look up.
  static config::ConfigurationManager::Clocks clocks() {
    config::ConfigurationManager::Clocks clocks;
    clocks.seconds = [] { return 1797600000.0; };
    clocks.utc_now = [] { return QDateTime(QDate(2026, 12, 21), QTime(16, 5, 9), Qt::UTC); };
    return clocks;
  }

  // A rule in the local cache, loaded as the event-bus window loads it.
  void put_rule(const QString& name, const QByteArray& document,
                const QStringList& templates = {"", "", ""}) {
    put(FOLDER + name + ".json", document);
    // The order must match that of the templates argument: begin, continue, end. The list needs
    // three entries, since at(i) does not tolerate a missing one.
    const char* suffixes[] = {".beg", ".con", ".end"};
    for (int i = 0; i < 3; ++i) put(FOLDER + name + suffixes[i], templates.at(i).toUtf8());
    for (const char* suffix : {".json", ".beg", ".con", ".end"})
      manager_.get_text_configuration(FOLDER + name + suffix);
  }
  // A failed ASSERT leaves only this helper, which is why it returns void; the calling test
  // records the failure and runs on.
  void put(const QString& relative, const QByteArray& content) {
    ASSERT_TRUE(test::write_file(manager_.local_cache().absolute(relative), content));
  }
  // The marker keeps a document the manager does not have apart from one that is empty.
  QString cached(const QString& relative) {
    auto* document = manager_.get_text_configuration(relative);
    return document ? document->data() : "<none>";
  }
  QJsonObject stored(const QString& name) {
    return QJsonDocument::fromJson(cached(FOLDER + name + ".json").toUtf8()).object();
  }

  AlertsManagementWidget* open(bool expert = true) {
    AlertsManagementOptions options;
    options.expert_mode = expert;
    // Even with no delay, the selection of a new rule may wait for the event loop, so a test that
    // checks it must let events run first.
    options.select_new_delay = std::chrono::milliseconds(0);
    options.placeholder_delay = std::chrono::milliseconds(0);
    options.user_test_data_folder = home_.path() + "/tester";
    options.now = [] { return QDateTime(QDate(2026, 3, 2), QTime(7, 8, 9)); };
    options.basic_builder = [this](QWidget* parent, config::ConfigurationManager*) {
      // The parent owns the builder, so builder_ may be used only while that parent lives, in
      // practice inside run_dialog_.
      builder_ = new StandInBuilder(parent);
      // The warnings are copied once, when the builder is made. Set builder_warnings_ before the
      // dialog opens; after that, change builder_->warnings_.
      builder_->warnings_ = builder_warnings_;
      return builder_;
    };
    // Always answers yes, and records the question so that a test can check its wording.
    options.dialogs.confirm = [this](QWidget*, const QString& title, const QString& text) {
      questions_ << title + ": " + text;
      return true;
    };
    options.dialogs.refuse = [this](QWidget*, const QString& text) { refusals_ << text; };
    options.dialogs.show_warnings = [this](QWidget*, const QStringList& warnings) {
      shown_warnings_ << warnings;
    };
    // Looks up run_dialog_ at the time of the call, so a test can replace it after open().
    options.dialogs.run = [this](QDialog* dialog) { return run_dialog_(dialog); };
    window_ = std::make_unique<AlertsManagementWidget>(&manager_, options);
    return window_.get();
  }
  AlertSettingsTab* settings() const { return window_->settings_tab(); }
  // Searches the settings tab by type and object name. A missing widget is reported by name, but
  // the null pointer is still returned.
  template <class T>
  T* field(const char* name) const {
    T* widget = settings()->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  test::TempHome home_;
  // Declared after home_ and before window_: members are destroyed in reverse order, so the window
  // goes before the manager it points to, and the temporary home goes last.
  config::ConfigurationManager manager_;
  std::unique_ptr<AlertsManagementWidget> window_;
  StandInBuilder* builder_ = nullptr;
  QStringList builder_warnings_;
  // By default a dialog counts as cancelled, so one that a test did not expect neither blocks nor
  // changes a rule.
  std::function<int(QDialog*)> run_dialog_ = [](QDialog*) { return int(QDialog::Rejected); };
  QStringList questions_, refusals_, shown_warnings_;
};

TEST_F(AlertsWindowTest, ModeThreeDisablesTheContinueTabAndShowsOnlyTheTimeoutSlider) {
  put_rule("r3", R"({"topic": "t", "rule": {}, "event_mode": 3, "gui_basic_mode": true})");
  open()->select_alert("r3");
  EXPECT_TRUE(window_->tabs()->isTabEnabled(1)) << "begin";
  EXPECT_FALSE(window_->tabs()->isTabEnabled(2)) << "continue";
  EXPECT_TRUE(window_->tabs()->isTabEnabled(3)) << "end";
  EXPECT_EQ(window_->tabs()->tabText(4), "Tester");
  EXPECT_EQ(window_->tabs()->tabText(5), "Help");
  // The window is never shown, so isVisible() would be false for both sliders; isHidden() tells
  // whether this one was hidden on purpose.
  EXPECT_TRUE(field<QSlider>("alert_frequency_slider")->isHidden());
  EXPECT_FALSE(field<QSlider>("alert_timeout_slider")->isHidden());

  // Another mode written from the form re-applies the logic at once.
  auto* expert = field<QComboBox>("alert_basic_mode");
  expert->setCurrentIndex(expert->findData(4));
  // setCurrentIndex() does not emit activated(), which stands for a choice by the user, so the
  // test emits it.
  Q_EMIT expert->activated(expert->currentIndex());
  EXPECT_EQ(stored("r3")["event_mode"].toInt(), 4);
  EXPECT_TRUE(window_->tabs()->isTabEnabled(2));
  EXPECT_FALSE(field<QSlider>("alert_frequency_slider")->isHidden());
}

TEST_F(AlertsWindowTest, AnExpertRuleCreatedWithoutAnExampleIsEmpty) {
  // Listed by title, the new rule "Gate" comes before "Zeta", not last.
  put_rule("alert-older", R"({"title": "Zeta", "topic": "t"})");
  open();
  bool opened_in_expert_mode = false;
  run_dialog_ = [&](QDialog* dialog) {
    auto* creation = qobject_cast<AlertCreationDialog*>(dialog);
    opened_in_expert_mode = creation->expert_choice()->isChecked();
    creation->title_field()->setText("Gate");
    // Stands in for the OK button. The dialog never enters its own event loop; result() tells
    // whether it accepted.
    creation->try_accept();
    return creation->result();
  };
  window_->add_alert();
  EXPECT_TRUE(opened_in_expert_mode);
  const QString name = "alert-2026_12_21-16_05_09";
  const QJsonObject document = stored(name);
  EXPECT_EQ(document["title"].toString(), "Gate");
  EXPECT_EQ(document["topic"].toString(), "");
  EXPECT_EQ(document["rule"].toObject(), QJsonObject{});
  EXPECT_FALSE(document["gui_basic_mode"].toBool());
  for (const char* suffix : {".beg", ".con", ".end"}) {
    // Read from disk rather than through the manager: the three template files must exist although
    // they have no content.
    QFile file(manager_.local_cache().absolute(FOLDER + name + suffix));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << suffix;
    EXPECT_EQ(file.size(), 0) << suffix;
  }
  EXPECT_EQ(window_->model()->rowCount(), 2);
  EXPECT_EQ(window_->list()->count_label()->text(), "Number of alerts: 2");
  // Runs the event loop long enough for the delayed selection of the new rule to happen.
  QTest::qWait(20);
  EXPECT_EQ(settings()->current_name(), name) << "the new rule is selected";
  EXPECT_EQ(window_->list()->selected_name(), name);
}

TEST_F(AlertsWindowTest, AnExampleGivesItsTopicRuleAndTemplates) {
  open();
  run_dialog_ = [&](QDialog* dialog) {
    auto* creation = qobject_cast<AlertCreationDialog*>(dialog);
    auto* groups = creation->picker()->groups();
    groups->setCurrentItem(groups->findItems("system", Qt::MatchExactly).value(0));
    creation->picker()->examples()->setCurrentRow(0);
    creation->try_accept();
    return creation->result();
  };
  window_->add_alert();
  const QString name = "alert-2026_12_21-16_05_09";
  EXPECT_EQ(stored(name)["topic"].toString(), "statistics/cpu");
  EXPECT_TRUE(stored(name)["rule"].toObject().contains("and"));
  EXPECT_EQ(cached(FOLDER + name + ".end"), "CPU load back to normal.\n");
}

TEST_F(AlertsWindowTest, DeletingARuleEmptiesTheTabsThatShowedIt) {
  put_rule("gate", R"({"title": "Gate", "rule": {}})", {"begin\n", "", "end\n"});
  open();
  // Selecting the row is enough to make the settings tab and the template tabs follow, as the next
  // two checks require before anything is deleted.
  window_->list()->table()->selectRow(0);
  ASSERT_EQ(settings()->current_name(), "gate");
  ASSERT_EQ(window_->template_tab(TemplateKind::BEGIN)->current_name(), "gate");

  window_->delete_alert();
  // The question names the rule by its title, "Gate", not by its file name.
  EXPECT_EQ(questions_, QStringList{"Delete confirmation: Do you want to delete?\nGate"});
  EXPECT_EQ(window_->model()->rowCount(), 0);
  EXPECT_TRUE(settings()->current_name().isEmpty());
  EXPECT_FALSE(field<QLineEdit>("alert_title")->isEnabled());
  for (TemplateKind kind : template_kinds())
    EXPECT_TRUE(window_->template_tab(kind)->current_name().isEmpty());
  for (auto* button : window_->tester_tab()->findChildren<QPushButton*>())
    if (button->text() == "RUN") {
      EXPECT_FALSE(button->isEnabled());
    }
  // The manager must also remember the file as deleted locally, beyond dropping it from the list.
  EXPECT_TRUE(manager_.local_deleted_files().contains(FOLDER + "gate.json"));
}

TEST_F(AlertsWindowTest, ARuleFileThatIsNotJsonShowsAnErrorAndIsNotOverwritten) {
  put_rule("good", R"({"title": "Good", "rule": {}})");
  put_rule("broken", "{\"title\": ");
  open();
  EXPECT_EQ(window_->model()->rowCount(), 1) << "the broken rule is not listed";

  // The rule is missing from the list, so it is selected by name.
  window_->select_alert("broken");
  EXPECT_TRUE(settings()->error_text().contains(FOLDER + "broken.json"))
      << settings()->error_text().toStdString();
  EXPECT_FALSE(field<QLineEdit>("alert_title")->isEnabled());
  // With no parsed document behind the form, a write would replace the user's broken text; it must
  // report false and leave the file alone.
  EXPECT_FALSE(settings()->write_document());
  EXPECT_EQ(cached(FOLDER + "broken.json"), "{\"title\": ");

  // The user's own new text (the expert editor) mends it.
  manager_.load_text_configuration_from_str(FOLDER + "broken.json", R"({"title": "Mended"})");
  // Nothing is selected again here: the tab and the list must react to the new text in the manager
  // by themselves.
  EXPECT_TRUE(settings()->error_text().isEmpty());
  EXPECT_EQ(field<QLineEdit>("alert_title")->text(), "Mended");
  EXPECT_EQ(window_->model()->rowCount(), 2);
}

TEST_F(AlertsWindowTest, RunWithASampleLackingDataShowsEachTemplatesOwnResult) {
  // The rule holds because open() fixes the tester's clock at 07:08:09, so _data.dt.hour is 7.
  put_rule("zone", R"({"title": "Zone", "rule": {"==": [{"var": "_data.dt.hour"}, 7]}})",
           {"Plain begin\n", "Region @!data[\"_data\"][\"tags\"][\"roi_name\"]!@\n",
            "Zone @!data[\"zone\"]!@\n"});
  open()->select_alert("zone");
  AlertTesterTab* tester = window_->tester_tab();
  tester->set_sample_text(R"({"zone": "<north>"})");
  tester->run();
  EXPECT_TRUE(refusals_.isEmpty()) << refusals_.join(";").toStdString();
  // The output field gives the text back without the template's final line break.
  EXPECT_EQ(tester->template_output(TemplateKind::BEGIN), "Plain begin");
  EXPECT_TRUE(tester->template_output(TemplateKind::CONTINUE).startsWith("There is a problem:\n"));
  EXPECT_TRUE(tester->template_output(TemplateKind::CONTINUE).contains("roi_name"));
  EXPECT_EQ(tester->template_output(TemplateKind::END), "Zone <north>")
      << "escaped for the rich-text output, so the tag shows as text";
  EXPECT_EQ(tester->rule_output(), "True");
  // Compares the raw text, so even a rewrite that changed nothing but the spacing would be
  // noticed.
  EXPECT_EQ(cached(FOLDER + "zone.json"),
            R"({"title": "Zone", "rule": {"==": [{"var": "_data.dt.hour"}, 7]}})")
      << "the tester never writes rule files";
}

TEST_F(AlertsWindowTest, EditsWriteTheDocumentAndKeepWhatTheFormDoesNotShow) {
  put_rule(
      "r",
      R"({"title": "R", "rules": {"==": [1, 1]}, "frequency": [90], "user_tags": {"zone": "north"},
                  "gui_basic_mode": true})");
  open()->select_alert("r");
  // The document has no "enabled" member and one click must give false, so a missing member counts
  // as switched on.
  field<shell::ToggleSwitch>("alert_enabled")->click();
  QJsonObject document = stored("r");
  EXPECT_FALSE(document["enabled"].toBool());
  EXPECT_EQ(document["user_tags"].toObject(), (QJsonObject{{"zone", "north"}}));
  EXPECT_EQ(document["rule"].toObject(), QJsonDocument::fromJson(R"({"==": [1, 1]})").object());
  // The first write moves the content of "rules" to "rule" and drops the old key, so the two never
  // stand side by side.
  EXPECT_FALSE(document.contains("rules"));
  EXPECT_EQ(field<QSlider>("alert_frequency_slider")->value(), 1) << "90 s shows as 1 minute";
  // Releasing the slider writes its value even if it was not moved: 90 s is shown as 1 minute and
  // comes back as 60, still in a list.
  Q_EMIT field<QSlider>("alert_frequency_slider")->sliderReleased();
  EXPECT_EQ(stored("r")["frequency"].toArray(), QJsonArray{60});
}

TEST_F(AlertsWindowTest, ExpertInputThatCannotBeWrittenIsRefusedAndAnEmptyTimeoutIsOne) {
  put_rule("x", R"({"title": "X", "rule": {}, "timeout": 30})");
  open()->select_alert("x");
  const QString before = cached(FOLDER + "x.json");
  auto* timeout = field<QLineEdit>("alert_timeout");
  timeout->setText("soon");
  // setText() and clear() do not emit editingFinished(), the signal that makes the tab take over
  // the input.
  Q_EMIT timeout->editingFinished();
  ASSERT_EQ(refusals_.size(), 1);
  EXPECT_TRUE(refusals_.first().contains("soon"));
  EXPECT_EQ(cached(FOLDER + "x.json"), before);
  timeout->clear();
  Q_EMIT timeout->editingFinished();
  // An empty field is not refused like "soon"; it is stored as 1, replacing the earlier 30.
  EXPECT_EQ(stored("x")["timeout"].toInt(), 1);
}

TEST_F(AlertsWindowTest, TheConditionEditorStaysOpenWithWarningsAndWritesTheBuilderWithout) {
  put_rule("b", R"({"title": "B", "rule": {}, "gui_basic_mode": true,
                  "gui_basic_mode_data": {"widget": "system_cpu", "widget_data": {}, "widget_text": ["old"]}})");
  open()->select_alert("b");
  const QString before = cached(FOLDER + "b.json");
  builder_warnings_ = {"Quantity: Value must be defined"};
  bool stayed_open = false;
  run_dialog_ = [&](QDialog* dialog) {
    auto* editor = qobject_cast<AlertConditionEditor*>(dialog);
    // The stored basic-mode data must reach the builder before the dialog runs, or the user would
    // start from an empty condition.
    EXPECT_EQ(builder_->restored_["widget_text"].toArray(), QJsonArray{"old"});
    editor->try_accept();
    stayed_open = editor->result() != QDialog::Accepted;
    // Clears the live builder; builder_warnings_ was copied when it was made and no longer counts.
    builder_->warnings_.clear();
    editor->try_accept();
    return editor->result();
  };
  field<QPushButton>("alert_rule_button")->click();
  EXPECT_TRUE(stayed_open);
  // One entry after two attempts: the second, without warnings, must not show the list again.
  EXPECT_EQ(shown_warnings_, QStringList{"Quantity: Value must be defined"});
  EXPECT_NE(cached(FOLDER + "b.json"), before);
  const QJsonObject document = stored("b");
  EXPECT_EQ(document["topic"].toString(), "statistics/cpu");
  EXPECT_EQ(document["rule"].toObject(), StandInBuilder().rule());
  EXPECT_EQ(document["gui_basic_mode_data"].toObject(), StandInBuilder().serialize());
  EXPECT_TRUE(document["gui_basic_mode"].toBool());
  // The button shows the builder's text lines joined by a line break.
  EXPECT_EQ(field<QPushButton>("alert_rule_button")->text(), "System - cpu\nCPU load > 80 %");
}

TEST_F(AlertsWindowTest, OutsideExpertModeTheCreationDialogUsesTheBuilderAlone) {
  open(false);
  EXPECT_EQ(window_->tester_tab(), nullptr);
  builder_warnings_ = {"No event configuration selected!"};
  run_dialog_ = [&](QDialog* dialog) {
    auto* creation = qobject_cast<AlertCreationDialog*>(dialog);
    // There is no choice of mode to offer here, so the dialog has no such button and a test must
    // not use the pointer.
    EXPECT_EQ(creation->expert_choice(), nullptr);
    creation->try_accept();
    EXPECT_NE(creation->result(), QDialog::Accepted);
    builder_->warnings_.clear();
    creation->try_accept();
    return creation->result();
  };
  window_->add_alert();
  const QString name = "alert-2026_12_21-16_05_09";
  EXPECT_TRUE(stored(name)["gui_basic_mode"].toBool());
  EXPECT_EQ(stored(name)["gui_basic_mode_data"].toObject(), StandInBuilder().serialize());
  // The template comes from the builder, which is asked with the file suffix without its dot.
  EXPECT_EQ(cached(FOLDER + name + ".con"), "cpu con\n");
}

}  // namespace
}  // namespace corvexa::eventbus
