// Bound editors against a real configuration manager, the settings window
// base, the warnings dialogs with the collision check, and the small widgets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGraphicsBlurEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "config/arrow_widget.h"
#include "config/checkbox_active.h"
#include "config/color_button_active.h"
#include "config/combobox_active.h"
#include "config/configuration_manager.h"
#include "config/line_edit_active.h"
#include "config/potential_collisions_warnings_dialog.h"
#include "config/scrollable_list_widget.h"
#include "config/settings_main_area_window.h"
#include "config/slider_active.h"
#include "config/visual_group_widget.h"
#include "config/warnings_dialog.h"
#include "core/resource_names.h"
#include "shell/main_area.h"
#include "shell/toggle_switch.h"
#include "support/log_capture.h"
#include "support/test_shell_window.h"

using namespace corvexa;
using namespace corvexa::config;

namespace {

// The one document that the editors in these tests bind to. Editors sharing it also share its
// change count.
constexpr const char* DOC = "etc/ai/streams/cam1";

// Gives each test its own manager, so no document, subscription or change count carries over.
// Tests build their editors first and load afterwards, because an editor fills itself from the
// notification that a load sends.
class EditorTest : public ::testing::Test {
protected:
  EditorTest()
      : manager_(QJsonObject{{"id", "dev-1"}, {"name", "cam"}}, nullptr, "test", nullptr) {}

  RawConfigParserNotifable* load(const QString& text) {
    return manager_.load_configuration_from_str(DOC, text);
  }
  // Looks the document up at each call, so the checks read what the latest load left in the
  // manager and do not hold on to a pointer across loads.
  RawConfigParserNotifable* doc() { return manager_.get_configuration(DOC); }

  ConfigurationManager manager_;
};

// The editor is bound to "Name" while the file says "name"; the two meet because option names are
// folded to lower case.
TEST_F(EditorTest, LineEditShowsStoresOnEditingFinishedAndIgnoresOwnEcho) {
  LineEditActive edit(nullptr, &manager_, DOC, "main", "Name", "fallback", "Name");
  load("[main]\nname = door\n");
  EXPECT_EQ(edit.line_edit()->text(), "door");
  QSignalSpy spy(&manager_, &ConfigurationManager::configuration_changed);

  edit.line_edit()->setText("gate");
  // Emitted by hand because QLineEdit sends this signal on Return or loss of focus, not on
  // setText(). Storing hangs on this signal, so the text set above is not yet in the document.
  Q_EMIT edit.line_edit()->editingFinished();
  EXPECT_EQ(doc()->get("main", "name"), "gate");
  EXPECT_EQ(doc()->changes(), 1);
  ASSERT_EQ(spy.count(), 1);
  // The third argument is the object that made the change. An editor that finds itself there knows
  // the notification as its own echo.
  EXPECT_EQ(spy.at(0).at(2).value<QObject*>(), &edit);

  // A change made by someone else in the same section is shown.
  doc()->set("main", "name", "yard");
  // set() alone tells nobody; editors refresh only on this call. The null origin means that no
  // editor claims the change, so the bound one must show it.
  doc()->notify_changed("main", nullptr);
  EXPECT_EQ(edit.line_edit()->text(), "yard");
  // Another section is not this editor's business.
  doc()->set("main", "name", "hidden");
  doc()->add_section("other");
  // The value under "main" has already become "hidden", so an editor that refreshed on any
  // section's notice would show it and fail the next check.
  doc()->notify_changed("other", nullptr);
  EXPECT_EQ(edit.line_edit()->text(), "yard");
}

TEST_F(EditorTest, MissingSectionAddedOnShowAndDefaultOnlyFileWorks) {
  LineEditActive edit(nullptr, &manager_, DOC, "new", "k", "fb", "K");
  LineEditActive shared(nullptr, &manager_, DOC, "DEFAULT", "uri", "", "URI");
  load("[DEFAULT]\nuri = rtsp://cam\n");
  // The file has no such section; showing the editor's value created it.
  EXPECT_TRUE(doc()->has_section("new"));
  EXPECT_EQ(edit.line_edit()->text(), "fb");
  EXPECT_EQ(shared.line_edit()->text(), "rtsp://cam");
  shared.line_edit()->setText("rtsp://other");
  Q_EMIT shared.line_edit()->editingFinished();
  // DEFAULT is not counted among the sections, although the file has it and the second editor
  // reads and writes it.
  EXPECT_EQ(doc()->sections(), QStringList{"new"});
  // "[new]" comes out empty: the fallback "fb" was shown by the line edit but never stored.
  EXPECT_EQ(doc()->to_string(false), "[DEFAULT]\nuri=rtsp://other\n\n[new]\n\n");
}

TEST_F(EditorTest, WaitingToDeleteIgnoresNotificationsAndUserActions) {
  LineEditActive edit(nullptr, &manager_, DOC, "main", "name", "", "Name");
  load("[main]\nname = a\n");
  // From here the editor must be inert in both directions. The second load does not change its
  // text from "a", and finishing an edit with "c" does not reach the document, which keeps "b" and
  // no recorded change.
  edit.set_waiting_to_delete(true);
  load("[main]\nname = b\n");
  EXPECT_EQ(edit.line_edit()->text(), "a");
  edit.line_edit()->setText("c");
  Q_EMIT edit.line_edit()->editingFinished();
  EXPECT_EQ(doc()->get("main", "name"), "b");
  EXPECT_EQ(doc()->changes(), 0);
}

TEST_F(EditorTest, StopEndsTheSubscription) {
  LineEditActive edit(nullptr, &manager_, DOC, "main", "name", "", "Name");
  edit.stop();
  // The load comes after stop(), so the editor receives nothing and stays empty even though the
  // option now exists.
  load("[main]\nname = a\n");
  EXPECT_EQ(edit.line_edit()->text(), "");
  edit.stop();  // a second stop only logs
}

// A stored value outside the offered list gets an entry of its own, labelled by the converter:
// 3000000 / 1048576 is 2.861 to three places. The stored number itself is kept.
TEST_F(EditorTest, ComboboxAddsUnofferedValueWithConverterLabel) {
  const ComboboxActive::Values values{{1000000, "1 Mbps"}, {2000000, "2 Mbps"}};
  ComboboxActive combo(nullptr, &manager_, DOC, "enc", "bitrate", 1000000, "Bitrate", values,
                       [](const QVariant& v) {
                         return QString::number(v.toDouble() / 1048576.0, 'f', 3) + " Mbps";
                       });
  load("[enc]\nbitrate = 3000000\n");
  ASSERT_EQ(combo.combo()->count(), 3);
  EXPECT_EQ(combo.combo()->currentText(), "2.861 Mbps");
  EXPECT_EQ(doc()->get("enc", "bitrate"), "3000000");

  // Index 1 is still the second offered value, so the added entry has not pushed it from its
  // place.
  combo.combo()->setCurrentIndex(1);
  EXPECT_EQ(doc()->get("enc", "bitrate"), "2000000");
  EXPECT_EQ(doc()->changes(), 2);  // the load moved the list once, the user once
}

// Writing hangs on the index changing. A filled QComboBox already stands at index 0, so the
// fallback "h264" moves nothing and is not stored, while "h265" moves the list to 1 and is.
TEST_F(EditorTest, ComboboxFallbackWrittenOnlyWhenItMovesTheList) {
  const ComboboxActive::Values values{{"h264", "H.264"}, {"h265", "H.265"}};
  ComboboxActive first(nullptr, &manager_, DOC, "enc", "codec", "h264", "Codec", values);
  ComboboxActive second(nullptr, &manager_, DOC, "enc", "codec2", "h265", "Codec", values);
  load("[enc]\n");
  EXPECT_FALSE(doc()->has_option("enc", "codec"));
  EXPECT_EQ(doc()->get("enc", "codec2"), "h265");
}

// 0.75 is not offered, but the converter labels it "full", which entry 1 already bears. No twin
// entry is made: the list goes to that entry and its value 1.0 replaces 0.75 in the document.
TEST_F(EditorTest, ComboboxRepeatedLabelSelectsEarlierEntryAndWritesItBack) {
  const ComboboxActive::Values values{{0.5, "half"}, {1.0, "full"}};
  ComboboxActive combo(nullptr, &manager_, DOC, "s", "ratio", 1.0, "Ratio", values,
                       [](const QVariant&) { return QString("full"); });
  load("[s]\nratio = 0.75\n");
  EXPECT_EQ(combo.combo()->currentIndex(), 1);
  // A fraction keeps its decimal part when stored, so the text is "1.0" and not "1".
  EXPECT_EQ(doc()->get("s", "ratio"), "1.0");
}

// Words and numbers are both understood: "007" reads as a non-zero number and so as true, "0" as
// false. Text that is neither, such as "maybe", yields the fallback, which is why it is tried with
// both.
TEST_F(EditorTest, CheckboxConvertsStoredTextAndWritesOnlyUserClicks) {
  struct Case {
    const char* stored;
    bool fallback;
    bool shown;
  };
  for (const Case& c :
       {Case{"True", false, true}, Case{"false", true, false}, Case{"maybe", true, true},
        Case{"maybe", false, false}, Case{"0", true, false}, Case{"007", false, true}}) {
    CheckboxActive box(nullptr, &manager_, DOC, "s", "flag", c.fallback, "Flag");
    load(QString("[s]\nflag = %1\n").arg(c.stored));
    EXPECT_EQ(box.is_checked(), c.shown) << c.stored;
    EXPECT_EQ(doc()->changes(), 0) << "showing never writes";
    // Ends the subscription before the box goes out of scope, so the next round's load concerns
    // only the next box.
    box.stop();
  }
  CheckboxActive box(nullptr, &manager_, DOC, "s", "flag", false, "Flag");
  load("[s]\nflag = True\n");
  // A real click on the toggle, since only user action may write. The stored form becomes "0" or
  // "1" whatever spelling the file used before.
  QTest::mouseClick(box.toggle(), Qt::LeftButton);
  EXPECT_FALSE(box.is_checked());
  EXPECT_EQ(doc()->get("s", "flag"), "0");
  QTest::mouseClick(box.toggle(), Qt::LeftButton);
  EXPECT_EQ(doc()->get("s", "flag"), "1");
  EXPECT_EQ(doc()->changes(), 2);
}

// The range given to the constructor is only a starting point. A stored value outside it widens
// the range, as QSlider would otherwise clamp 60 to 120 and 5000 to 1200, and the slider would
// show a number that the file does not hold.
TEST_F(EditorTest, SliderLowersMinimumAndShowsNumberAsRead) {
  SliderActive slider(nullptr, &manager_, DOC, "s", "width", 640, "Width", 120, 1200);
  // The span is 1200 - 120 = 1080, and the tick is about a fiftieth of it, in whole numbers.
  EXPECT_EQ(slider.slider()->tickInterval(), 21);
  load("[s]\nwidth = 60\n");
  EXPECT_EQ(slider.slider()->minimum(), 60);
  EXPECT_EQ(slider.slider()->value(), 60);
  // The label shows the number as it was read, a floating-point value, hence "60.0". After the
  // user moves the slider it shows the slider's own integer, as in "Width 300" below.
  EXPECT_EQ(slider.title_label()->text(), "Width 60.0");
  EXPECT_EQ(slider.slider()->toolTip(), "60.0");
  load("[s]\nwidth = 5000\n");
  EXPECT_EQ(slider.slider()->maximum(), 5000);
  slider.slider()->setValue(300);
  EXPECT_EQ(doc()->get("s", "width"), "300");
  EXPECT_EQ(slider.title_label()->text(), "Width 300");
}

// The two converters map between the stored fraction and whole percent. 0.333 * 100 is 33.3, cut
// to 33, and 33 / 100.0 goes back as 0.33, so loading alone rewrites the stored text.
TEST_F(EditorTest, SliderThroughPercentNormalisesAndFallbackWritten) {
  auto in = [](double v) { return int(v * 100); };
  auto out = [](int p) { return QVariant(p / 100.0); };
  // The title's "{}" is replaced by the slider position, giving "Threshold 33 %"; a title without
  // it has the number appended, as in the test above.
  SliderActive threshold(nullptr, &manager_, DOC, "s", "threshold", 0.5, "Threshold {} %", 0, 100,
                         true, in, out);
  SliderActive absent(nullptr, &manager_, DOC, "s", "other", 0.25, "Other", 0, 100, false, in, out);
  SliderActive at_min(nullptr, &manager_, DOC, "s", "third", 0.0, "Third", 0, 100, false, in, out);
  load("[s]\nthreshold = 0.333\n");
  EXPECT_EQ(threshold.slider()->value(), 33);
  EXPECT_EQ(threshold.title_label()->text(), "Threshold 33 %");
  EXPECT_EQ(doc()->get("s", "threshold"), "0.33");
  // The option is absent, and its fallback 0.25 moves the slider from 0 to 25, which writes it.
  // The fallback 0.0 of the third editor leaves the slider where it stands, at its minimum, so
  // nothing is stored for it.
  EXPECT_EQ(doc()->get("s", "other"), "0.25");
  EXPECT_FALSE(doc()->has_option("s", "third"));
  threshold.setEnabled(false);
  EXPECT_FALSE(threshold.slider()->isEnabled());
  // A fiftieth of 30 would come to zero in whole numbers; the interval does not fall below 1.
  EXPECT_EQ(SliderActive::tick_interval(0, 30), 1);
}

// The eight digits are red, green, blue and alpha, two each, so the fallback is opaque red. The
// document has no value, and the form of the fallback decides how a picked colour is stored: alpha
// 128 becomes the final "80".
TEST_F(EditorTest, ColorHexFallbackShowsRedAndStoresPickedGreen) {
  ColorButtonActive button(nullptr, &manager_, DOC, "osd", "color", "0xff0000ff", "Colour");
  load("[osd]\n");
  EXPECT_EQ(button.color(), QColor(255, 0, 0, 255));
  button.set_color(QColor(0, 255, 0, 128));
  EXPECT_EQ(doc()->get("osd", "color"), "0x00ff0080");
  EXPECT_EQ(button.button()->size(), QSize(32, 32));
}

// The other stored form is four fractions separated by semicolons, written with two decimals.
// Loading rewrites 0.8 as 0.80, a change of text but not of colour.
TEST_F(EditorTest, ColorFloatFormNormalisedOnLoadAndNoFormOnlyAnnounces) {
  ColorButtonActive floats(nullptr, &manager_, DOC, "osd", "bg", "0.0;0.0;0.0;1.0", "Background");
  ColorButtonActive neither(nullptr, &manager_, DOC, "osd", "raw", "black", "Raw");
  load("[osd]\nbg = 0.8;0.8;0.8;0.8\nraw = keep\n");
  EXPECT_EQ(doc()->get("osd", "bg"), "0.80;0.80;0.80;0.80");
  // Taken after the load because normalising "bg" has already been counted as a change.
  const int before = doc()->changes();
  // The fallback "black" matches neither form, so there is no way to write the colour. The stored
  // text stays, yet the change is still announced and counted.
  neither.set_color(Qt::blue);
  EXPECT_EQ(doc()->get("osd", "raw"), "keep");
  EXPECT_EQ(doc()->changes(), before + 1);
}

// A number editor over a text that is no number ("width = auto" from one odd
// device): no error out of the notification, the editor shows the text as
// invalid, and the document keeps it until the user sets a value.
struct InvalidCase {
  const char* name;
  // A factory rather than an editor, because the manager that the editor binds to exists only once
  // the test's fixture has been built.
  std::function<std::unique_ptr<BoundEditor>(ConfigurationManager&)> make;
  const char* stored;
  std::function<QString(BoundEditor&)> shown;  // the text the editor shows the state by
  std::function<void(BoundEditor&)> user_sets;
  const char* set_text;  // what the user's choice stores
};

void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

// The cast is unchecked. A case's shown and user_sets functions must therefore use the helper that
// matches the class its make function returns.
SliderActive& as_slider(BoundEditor& editor) { return static_cast<SliderActive&>(editor); }
ComboboxActive& as_combo(BoundEditor& editor) { return static_cast<ComboboxActive&>(editor); }

// Takes only the parameter interface, since EditorTest already brings in ::testing::Test;
// TestWithParam would inherit it a second time.
class InvalidStoredValue : public EditorTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidStoredValue, IsShownAsInvalidAndKeptUntilTheUserSetsAValue) {
  const InvalidCase& c = GetParam();
  std::unique_ptr<BoundEditor> editor = c.make(manager_);
  // Must be in place before the load, which is when the message about the unshowable text is
  // logged.
  test::LogCapture log;
  RawConfigParserNotifable* loaded = nullptr;
  ASSERT_NO_THROW(loaded = load(QString("[s]\nwidth = %1\nheight = 2\n").arg(c.stored)));
  ASSERT_EQ(loaded, doc()) << "the document was taken";
  // Asserted before the next line dereferences it; an empty result means that the stored text
  // could be shown.
  ASSERT_TRUE(editor->invalid_value());
  EXPECT_EQ(*editor->invalid_value(), c.stored);
  // The same state is also kept as a dynamic property on the widget, and both must change together
  // when a value is set.
  EXPECT_TRUE(editor->property("invalid_value").toBool());
  EXPECT_TRUE(c.shown(*editor).contains(QString("invalid value \"%1\"").arg(c.stored)))
      << c.shown(*editor).toStdString();
  EXPECT_TRUE(editor->toolTip().contains(c.stored));
  EXPECT_EQ(doc()->get("s", "width"), c.stored) << "the text is kept";
  // Showing an invalid text must not store the fallback, although a missing option may have its
  // fallback written.
  EXPECT_EQ(doc()->changes(), 0) << "nothing written";
  EXPECT_TRUE(log.contains(QString("the stored text \"%1\" cannot be shown").arg(c.stored)))
      << log.messages().join('\n').toStdString();

  // Someone else's change to the section shows it again, still invalid.
  doc()->notify_changed("s", nullptr);
  // A refresh takes the same path as a load and must neither clear the state nor write a value.
  EXPECT_TRUE(editor->invalid_value());
  EXPECT_EQ(doc()->get("s", "width"), c.stored);

  c.user_sets(*editor);
  EXPECT_EQ(doc()->get("s", "width"), c.set_text);
  EXPECT_FALSE(editor->invalid_value());
  EXPECT_FALSE(editor->property("invalid_value").toBool());
  EXPECT_FALSE(c.shown(*editor).contains("invalid value"));
  EXPECT_TRUE(editor->toolTip().isEmpty());

  // A valid value loaded later leaves the state too.
  load(QString("[s]\nwidth = %1\n").arg(c.stored));
  // Loading the bad text again brings the state back after the user had cleared it, so the valid
  // load that follows has something to clear.
  ASSERT_TRUE(editor->invalid_value());
  // 4 lies below the sliders' minimum and is in neither list, but it is a number, so it is shown
  // by widening the range or adding an entry instead of being marked invalid.
  load("[s]\nwidth = 4\n");
  EXPECT_FALSE(editor->invalid_value());
  // Unsubscribes while the editor is still alive; the unique_ptr destroys it when the test ends.
  editor->stop();
}

INSTANTIATE_TEST_SUITE_P(
    Editors, InvalidStoredValue,
    ::testing::Values(
        InvalidCase{"Slider",
                    [](ConfigurationManager& m) -> std::unique_ptr<BoundEditor> {
                      return std::make_unique<SliderActive>(nullptr, &m, DOC, "s", "width", 640,
                                                            "Width", 120, 1200);
                    },
                    "auto", [](BoundEditor& e) { return as_slider(e).title_label()->text(); },
                    [](BoundEditor& e) { as_slider(e).slider()->setValue(300); }, "300"},
        // Letting go of the slider where it stands sets that value too.
        InvalidCase{"SliderReleasedInPlace",
                    [](ConfigurationManager& m) -> std::unique_ptr<BoundEditor> {
                      // With "1e", an exponent without digits, the slider stays at its minimum of
                      // 120. Releasing it there changes no value and so sends no valueChanged,
                      // which is why sliderReleased must store the 120 by itself.
                      return std::make_unique<SliderActive>(nullptr, &m, DOC, "s", "width", 640,
                                                            "Width {} px", 120, 1200, true);
                    },
                    "1e", [](BoundEditor& e) { return as_slider(e).title_label()->text(); },
                    [](BoundEditor& e) { Q_EMIT as_slider(e).slider()->sliderReleased(); }, "120"},
        InvalidCase{"IntegerList",
                    [](ConfigurationManager& m) -> std::unique_ptr<BoundEditor> {
                      return std::make_unique<ComboboxActive>(
                          nullptr, &m, DOC, "s", "width", 1280, "Width",
                          ComboboxActive::Values{{640, "640"}, {1280, "1280"}});
                    },
                    "auto",
                    [](BoundEditor& e) {
                      // While the text is invalid no entry is selected and currentText() is empty,
                      // so the message is in the placeholder. Once an entry is chosen the check
                      // reads that entry's text.
                      QComboBox* combo = as_combo(e).combo();
                      return combo->currentIndex() < 0 ? combo->placeholderText()
                                                       : combo->currentText();
                    },
                    [](BoundEditor& e) { as_combo(e).combo()->setCurrentIndex(1); }, "1280"},
        InvalidCase{"FractionList",
                    [](ConfigurationManager& m) -> std::unique_ptr<BoundEditor> {
                      // "3.5.1" starts like a number but is not one as a whole, so reading just
                      // its beginning as 3.5 would fail this case.
                      return std::make_unique<ComboboxActive>(
                          nullptr, &m, DOC, "s", "width", 0.5, "Share",
                          ComboboxActive::Values{{0.5, "half"}, {1.0, "full"}});
                    },
                    "3.5.1",
                    [](BoundEditor& e) {
                      QComboBox* combo = as_combo(e).combo();
                      return combo->currentIndex() < 0 ? combo->placeholderText()
                                                       : combo->currentText();
                    },
                    [](BoundEditor& e) { as_combo(e).combo()->setCurrentIndex(0); }, "0.5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorTest, AnInvalidValueListShowsNoEntryAndKeepsItsEntries) {
  ComboboxActive combo(nullptr, &manager_, DOC, "s", "width", 1280, "Width",
                       {{640, "640"}, {1280, "1280"}});
  load("[s]\nwidth = 640\n");
  // A valid entry is selected first, so the -1 below proves that the invalid text cleared the
  // selection, not merely that none was ever made.
  ASSERT_EQ(combo.combo()->currentIndex(), 0);
  load("[s]\nwidth = auto\n");
  EXPECT_EQ(combo.combo()->currentIndex(), -1);
  EXPECT_EQ(combo.combo()->count(), 2) << "no entry made for a text that is no value";
  // The editor's own list of values must stay in step with the entries in the widget.
  EXPECT_EQ(combo.values().size(), 2);
}

// -- settings window base

class SampleSettingsWindow : public SettingsMainAreaWindow {
public:
  explicit SampleSettingsWindow(bool closable = true)
      : SettingsMainAreaWindow(QJsonObject{{"id", "dev-1"}, {"type", "streams"}}, "settings.svg",
                               closable) {
    // Called here and not left to the base constructor, because virtual calls made while the base
    // is being built would not reach the overrides below. The hooks append to calls, which is
    // already initialised when this body runs.
    build();
  }
  QStringList calls;
  QLabel* stoppable = nullptr;

protected:
  QWidget* get_header_widget() override {
    calls << "header";
    return new QLabel("header");
  }
  void stop() override { calls << "stop"; }
  double create_unique_id() override {
    calls << "id";
    return 42;
  }
  QList<InitialTab> get_initial_tabs() override {
    calls << "tabs";
    // Each entry gives the page, its title and an icon name; the empty name of the first makes a
    // tab without an icon.
    return {{new QLabel("a"), "First", ""}, {new QLabel("b"), "Second", "settings.svg"}};
  }
  // Only records the request and leaves the tab in place, so the test can tell the hook from the
  // actual removal.
  void close_tab_widget(int index) override { calls << QString("close %1").arg(index); }
};

TEST(SettingsWindow, BuildsTabsInOrderWithNamesAndSettingsColour) {
  SampleSettingsWindow window;
  // The header is asked for first, then the tabs, then the id; stop() is absent because building
  // must not call it.
  EXPECT_EQ(window.calls, (QStringList{"header", "tabs", "id"}));
  EXPECT_EQ(window.unique_id(), 42);
  EXPECT_EQ(window.tab_color(), SETTINGS_COLOR);
  QTabWidget* tabs = window.tabs();
  EXPECT_EQ(tabs->objectName(), "mgmtTopNavigation");
  EXPECT_EQ(tabs->tabBar()->objectName(), "mgmtTopNavigation");
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "First");
  EXPECT_TRUE(tabs->tabIcon(0).isNull());
  EXPECT_EQ(tabs->widget(1)->property("icon_base_name").toString(), "settings.svg");
  EXPECT_TRUE(tabs->tabsClosable());

  // The tab bar's close signal leads to the overridden hook with the index of the tab. Since the
  // hook removes nothing, two tabs remain for _close_tab(0), which removes the first and moves
  // "Second" to index 0.
  Q_EMIT tabs->tabCloseRequested(1);
  EXPECT_EQ(window.calls.last(), "close 1");
  window._close_tab(0);
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0), "Second");
  EXPECT_FALSE(SampleSettingsWindow(false).tabs()->tabsClosable());
}

TEST(SettingsWindow, WorkingIndicatorBlursTheWindow) {
  SampleSettingsWindow window;
  window.start_working_indicator();
  // The indicator works through the window's graphics effect, so the cast also proves that the
  // effect is a blur and not another kind.
  auto* blur = qobject_cast<QGraphicsBlurEffect*>(window.graphicsEffect());
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->blurRadius(), 10);
  EXPECT_EQ(blur->blurHints(), QGraphicsBlurEffect::PerformanceHint);
  window.stop_working_indicator();
  EXPECT_FALSE(window.working_indicator_shown());
}

// -- dialogs and the collision check

QStringList label_texts(const QList<QLabel*>& labels) {
  QStringList texts;
  for (QLabel* label : labels) texts << label->text();
  return texts;
}

TEST(Dialogs, WarningsDialogFrame) {
  WarningsDialog dialog({"no address", "no mask"});
  EXPECT_TRUE(dialog.isModal());
  EXPECT_EQ(dialog.windowTitle(), "This action cannot be performed");
  EXPECT_EQ(dialog.minimumWidth(), 450);
  EXPECT_TRUE(
      dialog.header_label()->text().contains("We can't continue because there are problems"));
  EXPECT_EQ(label_texts(dialog.text_labels()), (QStringList{"no address", "no mask"}));
  // The warnings are set two points smaller than the dialog's own font, measured against that font
  // so that the check holds with any default size.
  EXPECT_EQ(dialog.text_labels().first()->font().pointSizeF(), dialog.font().pointSizeF() - 2);
}

// Collisions are only counted against the real editor classes, by name.
class InputsManagement : public shell::MainAreaWindow {
  Q_OBJECT
public:
  // build() is called from the most derived constructor so that it reaches the
  // get_main_area_widget() override below.
  explicit InputsManagement(const QJsonObject& config) : MainAreaWindow(config, "settings.svg") {
    build();
  }

protected:
  QWidget* get_main_area_widget() override { return new QWidget; }
};

TEST(Dialogs, CollisionCheckShowsDialogWithOtherEditorsOfTheDevice) {
  test::TestShellWindow shell;
  auto* area = new shell::MainArea(&shell);
  shell.set_main_area(area);
  const QJsonObject streams{{"id", "dev-1"}, {"name", "Gate"}, {"type", "streams"}};
  const QJsonObject pipeline{
      {"id", "dev-1"}, {"name", "Gate"}, {"type", "pipeline"}, {"pipeline", "p1"}};
  // The streams editor is open for the same device id that the pipeline configuration names, and
  // that is what makes the two collide although their types differ.
  area->add_widget(new InputsManagement(streams), "streams");

  QStringList shown;
  QString title;
  // The check opens a modal dialog and does not return until it is closed. This zero timer fires
  // inside the dialog's own event loop, reads the texts while the dialog exists and accepts it;
  // without it the test would hang. The captured variables are filled before the check returns.
  QTimer::singleShot(0, [&] {
    auto* dialog =
        qobject_cast<PotentialCollisionsWarningsDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    title = dialog->windowTitle();
    shown = label_texts(dialog->text_labels());
    dialog->accept();
  });
  EXPECT_EQ(check_for_potential_collisions(nullptr, pipeline),
            QStringList{"Video streams editor on Gate"});
  EXPECT_EQ(title, "Warning about fetching configuration editor data.");
  EXPECT_EQ(shown, QStringList{"Video streams editor on Gate"});

  // Editors of another device collide with nothing, and no dialog opens.
  EXPECT_TRUE(check_for_potential_collisions(
                  nullptr, QJsonObject{{"id", "dev-2"}, {"name", "Yard"}, {"type", "eventbus"}})
                  .isEmpty());
}

// -- small widgets

TEST(SmallWidgets, ArrowHeadFollowsDirectionAndMinimumSize) {
  ArrowWidget right;
  EXPECT_EQ(right.minimumSize(), QSize(24, 36));
  right.resize(100, 40);
  // The first point of the head is its tip. Pointing right in a 100 by 40 widget, it lies at the
  // middle of the right edge, (100, 20); pointing up in 40 by 100, at the middle of the top edge,
  // (20, 0).
  EXPECT_EQ(right.head().at(0), QPointF(100, 20));
  ArrowWidget up(nullptr, 2, Qt::DashLine, 10, ArrowWidget::TOP);
  up.resize(40, 100);
  EXPECT_EQ(up.head().at(0), QPointF(20, 0));
  EXPECT_EQ(int(ArrowWidget::BOTTOM), 4);
  QPalette palette = right.palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  right.setPalette(palette);
  // The colour comes from the palette's WindowText role, so a change of palette recolours the
  // arrow.
  EXPECT_EQ(right.color(), QColor(Qt::red));
}

TEST(SmallWidgets, VisualGroupTitleTypeAndDoubleClick) {
  int clicks = 0;
  VisualGroupWidget group(nullptr, "input", "Inputs", Qt::AlignLeft, [&] { ++clicks; });
  EXPECT_EQ(group.title_label()->text(), "<h3>Inputs</h3>");
  // 170 is a floor for the width, not a fixed size: a group with little in it is widened to that,
  // and the long label added next must push the hint beyond it.
  EXPECT_EQ(group.minimumSizeHint().width(), 170);
  auto* wide = new QLabel(QString(60, 'W'), &group);
  group.group_layout()->addWidget(wide);
  EXPECT_GT(group.minimumSizeHint().width(), wide->minimumSizeHint().width())
      << "wider contents are not cut at the floor";
  EXPECT_EQ(group.group_type(), "input");
  group.set_group_type("output");
  EXPECT_EQ(group.group_type(), "output");
  QTest::mouseDClick(&group, Qt::LeftButton);
  QTest::mouseDClick(&group, Qt::RightButton);
  // Only the left double click counts; the right one is sent to show that it does not reach the
  // callback.
  EXPECT_EQ(clicks, 1);
  // The callback throws on purpose. Qt does not support exceptions passing through its event
  // handling, so the widget has to catch this one itself.
  VisualGroupWidget failing(nullptr, {}, {}, Qt::AlignCenter,
                            [] { throw std::runtime_error("x"); });
  QTest::mouseDClick(&failing, Qt::LeftButton);  // logged, not raised
  // An empty title makes no label at all, so callers must expect a null pointer here.
  EXPECT_EQ(failing.title_label(), nullptr);
}

TEST(SmallWidgets, ScrollableListClearCallsBackThenDeletes) {
  ScrollableListWidget list;
  // QPointer turns null when its object is destroyed, which lets the test see the deletion without
  // touching freed memory.
  QPointer<QLabel> a = new QLabel("a");
  QPointer<QLabel> b = new QLabel("b");
  list.addWidget(a);
  list.addWidget(b);
  EXPECT_EQ(list.count(), 2);
  QStringList seen;
  // The widgets are still alive when the callback sees them.
  list.clear([&](QWidget* w) { seen << static_cast<QLabel*>(w)->text(); });
  EXPECT_EQ(seen, (QStringList{"a", "b"}));
  EXPECT_EQ(list.count(), 0);
  // The widgets leave the list at once but are destroyed by a deferred delete. No event loop runs
  // here, so those events are delivered by hand before the pointers are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
}

}  // namespace

#include "bound_editors_test.moc"
