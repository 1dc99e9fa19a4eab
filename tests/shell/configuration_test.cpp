// Preferences dialog: what it shows for missing settings, what OK writes and
// that Cancel writes nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "core/settings.h"
#include "shell/configuration.h"
#include "shell/toggle_switch.h"
#include "support/temp_home.h"

using namespace corvexa;
using shell::Configuration;

namespace {

// These tests check the preferences dialog against the settings file on disk. Each one writes
// known JSON, then builds a Configuration, which takes its values from the settings as it is
// constructed, so the file has to be written first. The tests then change the dialog's controls
// and accept, reject or save it, and read the file back to see what was stored. Settings are also
// cached in memory, so the cache is dropped whenever a test replaces the file.
QString ui_settings_path() { return get_settings_path("config_ui.json"); }

// The cache is dropped after the write, so the next lookup reads the new text. A failed assertion
// here leaves only this helper, not the calling test.
void write_ui_settings(const QByteArray& text) {
  ASSERT_TRUE(test::write_file(ui_settings_path(), text));
  reset_settings_caches();
}

// A missing or malformed file gives an empty object, so a comparison with an expected value then
// fails instead of crashing.
QJsonObject read_ui_settings() {
  return QJsonDocument::fromJson(test::read_file(ui_settings_path())).object();
}

// Presses OK and answers the restart notice that follows; returns the
// notice's title and text.
std::pair<QString, QString> accept_and_close_notice(Configuration& dialog) {
  std::pair<QString, QString> notice;
  // Queued before accept(), which does not return until the notice is closed; the timer fires in
  // the notice's event loop. If no message box is active, the pair stays empty and the caller's
  // check on the text fails.
  QTimer::singleShot(0, [&notice] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    notice = {box->windowTitle(), box->text()};
    box->accept();
  });
  dialog.accept();
  return notice;
}

class ConfigurationTest : public ::testing::Test {
protected:
  // Keeps values cached by an earlier test from reaching this one.
  void SetUp() override { reset_settings_caches(); }
};

TEST_F(ConfigurationTest, EmptySettingsShowTheDefaults) {
  // A valid file without keys, so everything shown below is a default.
  write_ui_settings("{}");
  Configuration dialog;
  EXPECT_EQ(dialog.windowTitle(), "Settings");
  EXPECT_GE(dialog.minimumWidth(), 500);
  EXPECT_GE(dialog.minimumHeight(), 500);
  auto* tabs = dialog.findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabPosition(), QTabWidget::West);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "General settings");
  EXPECT_EQ(tabs->tabText(1), "Data viewers");

  EXPECT_EQ(dialog.theme_choice()->currentText(), "night mode");
  // The item's data holds the name that gets stored; its text is only the label.
  EXPECT_EQ(dialog.theme_choice()->currentData().toString(), "qtmodern-dark");
  EXPECT_EQ(dialog.font_size_choice()->currentText(), "10");
  EXPECT_EQ(dialog.font_style_choice()->currentText(), "Regular");
  EXPECT_EQ(dialog.log_choice()->currentText(), "INFO");
  // The live history is offered in minutes and the archive history in hours, though both are
  // stored in seconds.
  EXPECT_EQ(dialog.live_history_choice()->currentText(), "45");
  EXPECT_EQ(dialog.archive_history_choice()->currentText(), "24");
  for (shell::ToggleSwitch* toggle :
       {dialog.expert_mode_switch(), dialog.smaller_timelines_switch(),
        dialog.hw_acceleration_switch(), dialog.external_grafana_switch(),
        dialog.live_precise_switch(), dialog.alternative_player_switch(),
        dialog.archive_precise_switch()})
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(ConfigurationTest, ChoicesListTheAllowedValues) {
  write_ui_settings("{}");
  Configuration dialog;
  const auto texts = [](QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  };
  // Named as in the theme menu; what is stored stays the theme's own name.
  EXPECT_EQ(texts(dialog.theme_choice()),
            (QStringList{"night mode", "day mode - light", "day mode - contrast"}));
  QStringList stored;
  for (int i = 0; i < dialog.theme_choice()->count(); ++i)
    stored << dialog.theme_choice()->itemData(i).toString();
  EXPECT_EQ(stored, (QStringList{"qtmodern-dark", "qtmodern-light", "qtmodern-contrast"}));
  EXPECT_EQ(texts(dialog.log_choice()),
            (QStringList{"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"}));
  EXPECT_EQ(texts(dialog.live_history_choice()),
            (QStringList{"10", "15", "30", "45", "60", "120"}));
  EXPECT_EQ(texts(dialog.archive_history_choice()), (QStringList{"3", "6", "12", "24", "48"}));
  // Each font size is offered within 8..22 and drawn in its own size.
  QComboBox* sizes = dialog.font_size_choice();
  // With a single size the loop below would show little about the range.
  ASSERT_GT(sizes->count(), 1);
  for (int i = 0; i < sizes->count(); ++i) {
    const int size = sizes->itemText(i).toInt();
    EXPECT_GE(size, shell::FMIN);
    EXPECT_LE(size, shell::FMAX);
    EXPECT_EQ(sizes->itemData(i, Qt::FontRole).value<QFont>().pointSize(), size);
  }
}

TEST_F(ConfigurationTest, OkWritesTheThirteenKeysAndAsksForARestart) {
  write_ui_settings("{}");
  Configuration dialog;
  // Four settings are moved off their defaults and the other nine left alone, so the saved file
  // shows that OK writes both kinds.
  dialog.log_choice()->setCurrentText("ERROR");
  dialog.theme_choice()->setCurrentText("day mode - contrast");
  dialog.expert_mode_switch()->setChecked(true);
  dialog.alternative_player_switch()->setChecked(true);
  const auto [title, text] = accept_and_close_notice(dialog);
  EXPECT_EQ(text, "The application must be restarted for some changes to take effect");
  EXPECT_FALSE(title.isEmpty());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  const QJsonObject saved = read_ui_settings();
  QStringList keys = saved.keys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"app_theme", "arch_events_precize_mode", "arch_preview_sec",
                               "disable_video_hw_acceleration", "expert_mode", "font_size",
                               "font_style", "grafana_use_external_browser",
                               "live_alternative_player", "live_events_precize_mode",
                               "live_preview_sec", "log", "timeline_smaller_mode"}));
  EXPECT_EQ(saved["app_theme"], QJsonValue("qtmodern-contrast"));
  EXPECT_EQ(saved["font_size"], QJsonValue("10"));  // text, not a number
  EXPECT_EQ(saved["font_style"], QJsonValue("Regular"));
  EXPECT_EQ(saved["log"], QJsonValue("ERROR"));
  EXPECT_EQ(saved["expert_mode"], QJsonValue(true));
  EXPECT_EQ(saved["live_alternative_player"], QJsonValue(true));
  EXPECT_EQ(saved["timeline_smaller_mode"], QJsonValue(false));
  // Untouched histories are written as converted defaults: 45 * 60 = 2700 and 24 * 3600 = 86400.
  EXPECT_EQ(saved["live_preview_sec"], QJsonValue(2700));
  EXPECT_EQ(saved["arch_preview_sec"], QJsonValue(86400));
  // The cache follows the file at once.
  EXPECT_EQ(get_settings_ui_value("log"), QJsonValue("ERROR"));
}

TEST_F(ConfigurationTest, OkKeepsOtherKeysAndStoresFontSizeAsText) {
  // Holds a key the dialog has no control for, and a font size stored as a number. The number must
  // still select "12", and it comes back as text.
  write_ui_settings(R"({"image_tool.api.codeformer": "abc", "font_size": 12, "log": "DEBUG"})");
  Configuration dialog;
  EXPECT_EQ(dialog.font_size_choice()->currentText(), "12");
  EXPECT_EQ(dialog.log_choice()->currentText(), "DEBUG");
  accept_and_close_notice(dialog);
  const QJsonObject saved = read_ui_settings();
  EXPECT_EQ(saved["image_tool.api.codeformer"], QJsonValue("abc"));
  EXPECT_EQ(saved["font_size"], QJsonValue("12"));
  EXPECT_EQ(saved["log"], QJsonValue("DEBUG"));
  // The dialog's thirteen keys plus the foreign one. font_size and log were already there and are
  // replaced, not added.
  EXPECT_EQ(saved.size(), 14);
}

TEST_F(ConfigurationTest, CancelWritesNothing) {
  const QByteArray original = R"({"log": "WARNING", "expert_mode": true})";
  write_ui_settings(original);
  Configuration dialog;
  EXPECT_EQ(dialog.log_choice()->currentText(), "WARNING");
  EXPECT_TRUE(dialog.expert_mode_switch()->isChecked());
  // Both controls are moved away from the stored values, so that a save on cancel would change the
  // file.
  dialog.log_choice()->setCurrentText("CRITICAL");
  dialog.expert_mode_switch()->setChecked(false);
  dialog.reject();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // Compares bytes, not parsed values, so even rewriting the same settings with other spacing
  // would be noticed.
  EXPECT_EQ(test::read_file(ui_settings_path()), original);
}

TEST_F(ConfigurationTest, SwitchTogglesOncePerClick) {
  write_ui_settings("{}");
  Configuration dialog;
  shell::ToggleSwitch* toggle = dialog.expert_mode_switch();
  // The dialog is never shown, so no layout has sized the switch. Without a real size the centre
  // used for the clicks might not lie on it.
  toggle->resize(toggle->sizeHint());
  QSignalSpy toggled(toggle, &QAbstractButton::toggled);
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
  EXPECT_TRUE(toggle->isChecked());
  QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
  EXPECT_FALSE(toggle->isChecked());
  // One signal per click. In toggled[0][0] the first index is the emission and the second its
  // argument.
  ASSERT_EQ(toggled.count(), 2);
  EXPECT_TRUE(toggled[0][0].toBool());
  EXPECT_FALSE(toggled[1][0].toBool());
}

// One row of the history test. The two numbers are in seconds, while shown and chosen are the
// texts of the choice, in minutes for live and hours for archive. The name becomes part of the
// test's name, so it must be unique and use only letters, digits and underscores.
struct HistoryCase {
  const char* name;
  const char* key;
  int stored_seconds;  // 0: key missing
  const char* shown;
  const char* chosen;
  int written_seconds;
};

class HistoryChoiceTest : public ConfigurationTest,
                          public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(HistoryChoiceTest, ConvertsBetweenSecondsAndTheChoice) {
  const HistoryCase& c = GetParam();
  QJsonObject stored;
  // Leaving the key out gives the file "{}", which exercises the default rather than a stored
  // zero.
  if (c.stored_seconds) stored[c.key] = c.stored_seconds;
  write_ui_settings(QJsonDocument(stored).toJson(QJsonDocument::Compact));
  Configuration dialog;
  // Any key other than live_preview_sec selects the archive choice, so a row for a third setting
  // would need its own branch.
  QComboBox* choice = QString(c.key) == "live_preview_sec" ? dialog.live_history_choice()
                                                           : dialog.archive_history_choice();
  EXPECT_EQ(choice->currentText(), QString(c.shown));
  // In live_10_min, 600 s is shown as "10", and choosing "120" writes 120 * 60 = 7200. In
  // archive_3_h, 10800 s is shown as "3", and "48" writes 48 * 3600 = 172800.
  choice->setCurrentText(c.chosen);
  // Saves directly instead of going through accept(), so there is no restart notice to answer.
  dialog.save_configuration();
  EXPECT_EQ(read_ui_settings()[c.key], QJsonValue(c.written_seconds));
}

// The rows cover a missing key, a listed value and an unlisted one for live, and the first two for
// archive. 1234 s is about 20.6 minutes and matches no choice, so the box shows the default 45;
// picking "15" then writes 900.
INSTANTIATE_TEST_SUITE_P(
    Histories, HistoryChoiceTest,
    ::testing::Values(HistoryCase{"live_default_45_min", "live_preview_sec", 0, "45", "45", 2700},
                      HistoryCase{"live_10_min", "live_preview_sec", 600, "10", "120", 7200},
                      HistoryCase{"live_unknown_falls_back", "live_preview_sec", 1234, "45", "15",
                                  900},
                      HistoryCase{"archive_default_24_h", "arch_preview_sec", 0, "24", "24", 86400},
                      HistoryCase{"archive_3_h", "arch_preview_sec", 10800, "3", "48", 172800}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
