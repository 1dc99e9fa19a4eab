// The inputs editor over a cache filled by the test: adding inputs against the
// device limit, the limit's fallbacks, tile sizes and problem marks, tiles
// kept current, the settings tab and its pages writing the stream document,
// the local tests tab with its snapshot, and the selection popup.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "config/expert_viewer_widget.h"
#include "config/logfile_viewer_widget.h"
#include "config/status_messages_widget.h"
#include "core/settings.h"
#include "editor_test_support.h"
#include "inputs/assistant/help_camera_edit.h"
#include "inputs/editor/busy_push_button.h"
#include "inputs/editor/input_constants.h"
#include "inputs/editor/input_local_test_right_tab.h"
#include "inputs/editor/input_management_right_tab.h"
#include "inputs/editor/input_management_right_tabs.h"
#include "inputs/editor/input_select_widget.h"
#include "inputs/editor/input_small_widget.h"
#include "inputs/editor/input_tile_data.h"
#include "inputs/editor/input_type_rtsp.h"
#include "inputs/editor/inputs_editor_header.h"
#include "inputs/editor/inputs_list_widget.h"
#include "inputs/editor/inputs_management.h"
#include "inputs/editor/inputs_management_editor_widget.h"
#include "inputs/inputs_window_class.h"
#include "shell/toggle_switch.h"
#include "shell/window_openers.h"
#include "support/temp_home.h"

namespace corvexa::inputs {
namespace {

using corvexa::test::read_file;
using corvexa::test::write_file;
using test::FakePlayers;
using test::RecordedDialogs;

const QString LIMITS = "etc/ai/limits.ini";
const QString LIMIT_4 = "[streams]\nmax_streams = 4\n";

QString stream_name(const QString& id) { return "etc/ai/streams/" + id; }

// Builds one stream document. A null uri leaves the key out, while an empty or blank one still
// writes it, and the tests need that difference. The extra text is appended as it is inside
// [DEFAULT], so its lines must bring their own line ends.
QByteArray stream_file(const QString& name, int type, const QString& uri = {},
                       const QString& extra = {}) {
  // The two arg() calls run one after the other, so a name holding a marker such as %2 would be
  // filled by the second call.
  QString text =
      QStringLiteral("[DEFAULT]\nenable = 1\nname = %1\ntype = %2\n").arg(name).arg(type);
  if (!uri.isNull()) text += "uri = " + uri + "\n";
  return (text + extra).toUtf8();
}

// stream1 .. streamN, black test signals, and the limits file when given.
QMap<QString, QByteArray> streams(const QList<int>& numbers, const QByteArray& limits = {}) {
  QMap<QString, QByteArray> files;
  if (!limits.isEmpty()) files[LIMITS] = limits;
  for (int number : numbers)
    files[stream_name(stream_id(number))] = stream_file(QStringLiteral("Input %1").arg(number), 0);
  return files;
}

// Drives the editor without a device. The window gets no communicators; the test writes the files
// into the local cache itself and then emits the signal that a finished download would give. The
// players and dialogs are declared before the window because it uses both until it is destroyed.
class EditorTest : public ::testing::Test {
protected:
  // Opens the window and fills its cache as a finished download would.
  void open(const QMap<QString, QByteArray>& files) {
    window_ = std::make_unique<InputsManagement>(
        record_, nullptr, nullptr, QString::fromLatin1(config::ICON_INPUTS), shell::AppServices{},
        test::test_options(dialogs_));
    // All files have to be in place before the signal, since the window reads the cache in answer
    // to it. The tests look at the tiles right after open() returns, without running the event
    // loop.
    for (auto it = files.begin(); it != files.end(); ++it)
      ASSERT_TRUE(write_file(manager()->local_cache().absolute(it.key()), it.value()));
    Q_EMIT manager()->local_cache_reloaded("remote");
  }
  config::ConfigurationManager* manager() const { return window_->manager(); }
  InputsListWidget* list() const { return window_->editor()->inputs_list(); }
  InputManagementRightTab* settings() const {
    return window_->editor()->right_tabs()->settings_tab();
  }
  InputLocalTestRightTab* tests_tab() const { return window_->editor()->right_tabs()->test_tab(); }
  QStringList tile_ids() const {
    QStringList ids;
    for (const InputSmallWidget* tile : list()->tiles()) ids << tile->input_id();
    return ids;
  }
  // Reads a key of a stream's document for comparison. Two different markers separate a missing
  // key from a missing document, and both differ from a key stored with an empty value.
  QString stored(const QString& id, const char* key) const {
    auto* document = manager()->get_configuration(stream_name(id));
    return document ? document->get("DEFAULT", key, "<none>") : "<no document>";
  }
  void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  // The keys arrive one by one and pass the field's validator, unlike setText(). Return then
  // finishes the field, which triggers the storing.
  void type_and_enter(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  FakePlayers players_;
  RecordedDialogs dialogs_;
  const QJsonObject record_{{"id", "dev1"}, {"name", "Gate"}, {"type", "streams"}};
  std::unique_ptr<InputsManagement> window_;
};

// -- adding inputs

struct AddCase {
  const char* name;
  std::optional<QString> limits;  // none: no limits file
  QList<int> existing;
  QString created;  // empty: nothing is created
  // The expected warning as "title|text", the form in which test_options records it; empty when no
  // warning may appear.
  QString warning;
};

class AddInputTest : public EditorTest, public ::testing::WithParamInterface<AddCase> {};

// Adds one input and compares everything it touches: the warning, the file in the cache, the mark
// as created, the tiles and both tabs.
TEST_P(AddInputTest, CreatesTheFirstFreeIdWithinTheLimitOrRefuses) {
  const AddCase& row = GetParam();
  auto files = streams(row.existing);
  if (row.limits) files[LIMITS] = row.limits->toUtf8();
  open(files);
  // Taken before the attempt, so that a refusal can be shown to leave the set of streams
  // unchanged.
  const QStringList before = manager()->get_configuration_streams_all_names();
  QSignalSpy created(list(), &InputsListWidget::input_created);

  list()->add_input();

  EXPECT_EQ(dialogs_.warnings, row.warning.isEmpty() ? QStringList{} : QStringList{row.warning});
  // A refusal must leave no trace: the same stream names, no signal and no file marked as created.
  // The remaining checks apply to a created input alone.
  if (row.created.isEmpty()) {
    EXPECT_EQ(manager()->get_configuration_streams_all_names(), before);
    EXPECT_EQ(created.count(), 0);
    EXPECT_TRUE(manager()->local_files_created().isEmpty());
    return;
  }
  const QString name = stream_name(row.created);
  // Compared byte for byte with the file on disk. A new input starts disabled, as type 0, with a
  // name made from its id.
  EXPECT_EQ(read_file(manager()->local_cache().absolute(name)),
            QStringLiteral("[DEFAULT]\nenable = 0\nname = %1 source\ntype = 0\n")
                .arg(row.created)
                .toUtf8());
  EXPECT_TRUE(manager()->local_files_created().contains(name));
  EXPECT_TRUE(tile_ids().contains(row.created)) << tile_ids().join(',').toStdString();
  // The new input is also selected, so both tabs show it without a click.
  EXPECT_EQ(settings()->stream_id(), row.created);
  EXPECT_EQ(settings()->name_field()->text(), row.created + " source");
  EXPECT_EQ(tests_tab()->stream_id(), row.created);
}

// A missing or zero limit refuses silently, while a reached limit also warns. In GapIsFilled, ids
// 1, 2 and 4 stand against a limit of 4, so one place is left and the lowest free number is 3. In
// OnlyHighIdsBesides, stream7 does not stop stream3 from being created.
INSTANTIATE_TEST_SUITE_P(
    Limits, AddInputTest,
    ::testing::Values(
        AddCase{"NoStreamsSection", QString("[other]\nmax_streams = 4\n"), {1}, {}, {}},
        AddCase{"NoLimitsFile", std::nullopt, {1}, {}, {}},
        AddCase{"ZeroLimit", QString("[streams]\nmax_streams = 0\n"), {}, {}, {}},
        AddCase{"GapIsFilled", LIMIT_4, {1, 2, 4}, "stream3", {}},
        AddCase{"FirstOfAnEmptyDevice", LIMIT_4, {}, "stream1", {}},
        AddCase{"LimitReached",
                LIMIT_4,
                {1, 2, 3, 4},
                {},
                "This action cannot be performed|Maximum number (4) of input streams reached."},
        // Ids past the limit take no place of their own.
        AddCase{"AllLowIdsTaken",
                QString("[streams]\nmax_streams = 3\n"),
                {1, 2, 3},
                {},
                "This action cannot be performed|Maximum number (3) of input streams reached."},
        AddCase{"OnlyHighIdsBesides", LIMIT_4, {1, 2, 7}, "stream3", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts one below the limit: with three of four inputs the button works, and the click that adds
// the fourth also disables it. Clicking the button, and not calling add_input(), covers its
// connection as well.
TEST_F(EditorTest, TheAddButtonIsDisabledExactlyAtTheLimit) {
  open(streams({1, 2, 3}, LIMIT_4.toUtf8()));
  EXPECT_TRUE(list()->add_button()->isEnabled());
  EXPECT_EQ(list()->add_button()->toolTip(), "Add new input (if allowed by device limits)");
  click(list()->add_button());
  EXPECT_TRUE(tile_ids().contains("stream4"));
  EXPECT_FALSE(list()->add_button()->isEnabled());
}

// -- the device limit

struct LimitCase {
  const char* name;
  std::optional<QByteArray> limits;
  int expected;
  // Whether the journal must mention the missing limit; a usable value must not produce that line.
  bool journaled;
};

class LimitTest : public EditorTest, public ::testing::WithParamInterface<LimitCase> {};

// Reads the limit from a loaded window. An unusable value comes back as -1 and is reported, but
// the loading still completes, as the last check shows.
TEST_P(LimitTest, MissingOrJunkValuesGiveMinusOneWithAJournalLine) {
  const LimitCase& row = GetParam();
  auto files = streams({1});
  if (row.limits) files[LIMITS] = *row.limits;
  open(files);
  EXPECT_EQ(read_device_input_limit(*manager()), row.expected);
  const QString journal = window_->journal()->text();
  EXPECT_EQ(journal.contains(" - No input limit in etc/ai/limits.ini"), row.journaled)
      << journal.toStdString();
  EXPECT_TRUE(journal.contains(" - Configuration loaded"));
}

// The value must be a whole number. 2.5 is not cut down to 2, and an empty value is treated like a
// missing key and not like 0.
INSTANTIATE_TEST_SUITE_P(
    Values, LimitTest,
    ::testing::Values(LimitCase{"Valid", QByteArray("[streams]\nmax_streams = 8\n"), 8, false},
                      LimitCase{"NoFile", std::nullopt, -1, true},
                      LimitCase{"NoKey", QByteArray("[streams]\nother = 1\n"), -1, true},
                      LimitCase{"Words", QByteArray("[streams]\nmax_streams = many\n"), -1, true},
                      LimitCase{"Fraction", QByteArray("[streams]\nmax_streams = 2.5\n"), -1, true},
                      LimitCase{"Empty", QByteArray("[streams]\nmax_streams =\n"), -1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// -- tiles

struct SizeCase {
  int inputs;
  // Width and height of the square tile in pixels.
  int side;
};

class TileSizeTest : public EditorTest, public ::testing::WithParamInterface<SizeCase> {};

// Opens a fresh window for each count, so no size chosen earlier can influence the result. The
// icon takes half the side, for example 256 in a tile of 512.
TEST_P(TileSizeTest, TheFirstLoadChoosesTheSizeFromTheNumberOfInputs) {
  QList<int> numbers;
  for (int i = 1; i <= GetParam().inputs; ++i) numbers << i;
  open(streams(numbers));
  ASSERT_EQ(list()->tiles().size(), GetParam().inputs);
  for (const InputSmallWidget* tile : list()->tiles()) {
    EXPECT_EQ(tile->preferred_size(), QSize(GetParam().side, GetParam().side));
    EXPECT_EQ(tile->icon_size(), QSize(GetParam().side / 2, GetParam().side / 2));
    EXPECT_EQ(tile->width(), GetParam().side);
  }
}

// The rows sit on both sides of the two borders: 7 inputs still give 512 and 8 give 256, while 16
// give 256 and 17 give 186.
INSTANTIATE_TEST_SUITE_P(Counts, TileSizeTest,
                         ::testing::Values(SizeCase{20, 186}, SizeCase{17, 186}, SizeCase{16, 256},
                                           SizeCase{10, 256}, SizeCase{8, 256}, SizeCase{7, 512},
                                           SizeCase{5, 512}, SizeCase{0, 512}),
                         [](const auto& info) { return std::to_string(info.param.inputs); });

// A size picked with a button replaces the automatic one. Five inputs start at 512 and six would
// as well, so the 186 found after adding one can come only from the choice.
TEST_F(EditorTest, AChosenTileSizeOutlivesRebuildsAndReloads) {
  // The limit of 64 leaves room for the input added below.
  open(streams({1, 2, 3, 4, 5}, "[streams]\nmax_streams = 64\n"));
  ASSERT_EQ(list()->tile_size(), QSize(512, 512));
  click(list()->size_button(0));
  EXPECT_EQ(list()->tiles().first()->preferred_size(), QSize(186, 186));
  list()->add_input();  // rebuilds
  ASSERT_EQ(list()->tiles().size(), 6);
  EXPECT_EQ(list()->tiles().last()->preferred_size(), QSize(186, 186));
  // A new download with many more inputs keeps the operator's choice too.
  for (int i = 7; i <= 20; ++i)
    write_file(manager()->local_cache().absolute(stream_name(stream_id(i))),
               stream_file("x y z", 0));
  Q_EMIT manager()->local_cache_reloaded("remote");
  EXPECT_EQ(list()->tiles().size(), 20);
  EXPECT_EQ(list()->tiles().last()->preferred_size(), QSize(186, 186));
  // The choice is not final: another button changes the existing tiles at once.
  click(list()->size_button(1));
  EXPECT_EQ(list()->tiles().first()->preferred_size(), QSize(256, 256));
}

struct ProblemCase {
  const char* name;
  int type;
  QString uri;  // null: no uri key
  bool problem;
};

class ProblemTest : public EditorTest, public ::testing::WithParamInterface<ProblemCase> {};

// The flag appears twice, as a property of the tile widget and in the tile's data, and the two
// must agree.
TEST_P(ProblemTest, AnInputWithATypeButNoUriIsMarked) {
  const ProblemCase& row = GetParam();
  open({{stream_name("stream1"), stream_file("Cam", row.type, row.uri)}});
  ASSERT_EQ(list()->tiles().size(), 1);
  EXPECT_EQ(list()->tiles().first()->property("problem").toBool(), row.problem);
  EXPECT_EQ(list()->tiles().first()->data().problem, row.problem);
}

// Type 0 produces its own signal and needs no address, so it is not marked. For the other types in
// the table a missing uri is a problem, and one made of spaces counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Types, ProblemTest,
    ::testing::Values(ProblemCase{"RtspWithoutUri", 4, QString(), true},
                      ProblemCase{"RtspBlankUri", 4, QString("   "), true},
                      ProblemCase{"RtspWithUri", 4, QString("rtsp://cam/1"), false},
                      ProblemCase{"BlackWithoutUri", 0, QString(), false},
                      ProblemCase{"UsbWithoutUri", 1, QString(), true},
                      ProblemCase{"FolderWithUri", 5, QString("/media"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Four files give three tiles, because stream3 cannot be parsed and is passed over without
// stopping the others. Missing keys do not prevent a tile: stream1 has neither a name nor an
// enable key.
TEST_F(EditorTest, TilesAreSortedShowTheirInputAndSkipWhatCannotBeRead) {
  open({{stream_name("stream2"), stream_file("Lobby", 4, "rtsp://cam/2", "rec_enable = 1\n")},
        {stream_name("stream1"), "[DEFAULT]\ntype = 0\n"},
        {stream_name("stream3"), "this is = not\n[an ini file\n"},
        {stream_name("stream10"),
         stream_file("Yard", 2, "file:///v.mp4", "smart_rec_enable = 1\n")}});
  // Ids are ordered as text, not by number: "stream10" comes before "stream2" because '1' sorts
  // before '2'.
  EXPECT_EQ(tile_ids(), (QStringList{"stream1", "stream10", "stream2"}));
  const InputSmallWidget* unnamed = list()->tile("stream1");
  EXPECT_EQ(unnamed->name_label()->text(), "");
  // Without an enable key the input counts as disabled.
  EXPECT_FALSE(unnamed->property("enable").toBool());
  const InputSmallWidget* lobby = list()->tile("stream2");
  EXPECT_EQ(lobby->toolTip(),
            "Input name: Lobby\nInput type: RTSP\nInput is enabled\nInput id: stream2");
  // rec_enable and smart_rec_enable each control their own label. isHidden() is used because
  // isVisible() would be false for any label as long as the window itself is not shown.
  EXPECT_FALSE(lobby->rec_label()->isHidden());
  EXPECT_TRUE(lobby->smart_rec_label()->isHidden());
  EXPECT_TRUE(list()->tile("stream10")->rec_label()->isHidden());
  EXPECT_FALSE(list()->tile("stream10")->smart_rec_label()->isHidden());
}

TEST_F(EditorTest, AClickSelectsOneTileAndShowsItsStream) {
  open(streams({1, 2, 3}));
  click(list()->tile("stream2"));
  click(list()->tile("stream3"));
  click(list()->tile("stream3"));  // the selected tile stays selected
  // All selected tiles are collected, so a tile left selected by an earlier click would make the
  // comparison fail.
  QStringList selected;
  for (const InputSmallWidget* tile : list()->tiles())
    if (tile->is_selected()) selected << tile->input_id();
  EXPECT_EQ(selected, QStringList{"stream3"});
  EXPECT_EQ(settings()->stream_id(), "stream3");
  EXPECT_EQ(settings()->id_field()->text(), "stream3");
  // The id is part of the stream's file name, so it is displayed but cannot be edited.
  EXPECT_FALSE(settings()->id_field()->isEnabled());
  EXPECT_EQ(settings()->name_field()->text(), "Input 3");
  EXPECT_EQ(tests_tab()->stream_id(), "stream3");
}

// An edit in the tab goes into the document and from there to the tile. The tile pointer is taken
// before the edits and compared afterwards, which tells an update of the widget from a new one.
TEST_F(EditorTest, EditsInTheSettingsTabRefreshTheirTileInPlace) {
  open(streams({1, 2}));
  click(list()->tile("stream1"));
  InputSmallWidget* tile = list()->tile("stream1");
  type_and_enter(settings()->name_field(), "Back door");
  // The stream was written with enable = 1, so one click turns it off.
  click(settings()->enabled_switch());
  settings()->type_list()->setCurrentIndex(RTSP_TYPE);
  EXPECT_EQ(list()->tile("stream1"), tile) << "refreshed, not rebuilt";
  EXPECT_EQ(tile->name_label()->text(), "Back door");
  EXPECT_FALSE(tile->data().enable);
  EXPECT_EQ(tile->data().input_type, RTSP_TYPE);
  // The input had no uri and needed none as type 0. Changing the type to RTSP makes it a problem
  // at once.
  EXPECT_TRUE(tile->property("problem").toBool());
  EXPECT_EQ(stored("stream1", "name"), "Back door");
  EXPECT_EQ(stored("stream1", "enable"), "0");
  EXPECT_EQ(stored("stream1", "type"), "4");
}

// Puts a file into the cache without telling the list. Asking the manager for its document
// announces the stream, and because no tile has that id the whole list is built again.
TEST_F(EditorTest, AChangeFromElsewhereOfAnUnknownStreamRebuildsTheList) {
  open(streams({1}));
  ASSERT_TRUE(write_file(manager()->local_cache().absolute(stream_name("stream2")),
                         stream_file("Side", 0)));
  auto* document = manager()->get_configuration(stream_name("stream2"));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(tile_ids(), (QStringList{"stream1", "stream2"})) << "the announcement rebuilt it";
  // Changes the document directly, as another editor would, and then notifies the listeners. By
  // now the tile exists and must show the new name.
  document->set("DEFAULT", "name", "Side gate");
  document->notify_changed("DEFAULT", nullptr);
  EXPECT_EQ(list()->tile("stream2")->name_label()->text(), "Side gate");
}

// -- the settings tab

struct NameCase {
  const char* name;
  QString typed;
  // The stream starts as "Input 1", so that value here means the typed name was refused.
  QString stored;
};

class NameFieldTest : public EditorTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameFieldTest, OnlyNamesOfThePatternAreStored) {
  open(streams({1}));
  click(list()->tile("stream1"));
  type_and_enter(settings()->name_field(), GetParam().typed);
  EXPECT_EQ(stored("stream1", "name"), GetParam().stored);
}

// A name needs at least three characters: "ab" is not stored, "abc" is. Refused characters are
// dropped as they are typed, so "Gate#1" is stored as "Gate1", and "##" leaves nothing to store.
// Of 70 characters the first 64 are kept.
INSTANTIATE_TEST_SUITE_P(
    Names, NameFieldTest,
    ::testing::Values(NameCase{"TwoCharacters", "ab", "Input 1"},
                      NameCase{"HashRefused", "Gate#1", "Gate1"},
                      NameCase{"OnlyHashes", "##", "Input 1"},
                      NameCase{"AllowedCharacters", "cam.2@gate B", "cam.2@gate B"},
                      NameCase{"ThreeCharacters", "abc", "abc"},
                      NameCase{"CutAtSixtyFour", QString(70, 'x'), QString(64, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

// The colour follows the text key by key, before Return is pressed: gold while the name is still
// too short, lime once it is acceptable, red when a key was refused.
TEST_F(EditorTest, TheNameTitleShowsTheCheckWhileTyping) {
  open(streams({1}));
  click(list()->tile("stream1"));
  QLabel* title = nullptr;
  // The title is looked up by its text among the tab's labels, so changing that caption also
  // breaks this test.
  for (QLabel* label : settings()->findChildren<QLabel*>())
    if (label->text() == "Input stream name") title = label;
  ASSERT_NE(title, nullptr);
  QLineEdit* field = settings()->name_field();
  field->clear();
  QTest::keyClicks(field, "ab");
  EXPECT_EQ(title->styleSheet(), "color: gold");
  QTest::keyClicks(field, "c");
  EXPECT_EQ(title->styleSheet(), "color: lime");
  // The refused key turns the title red although the text in the field is still the valid "abc".
  QTest::keyClicks(field, "#");
  EXPECT_EQ(title->styleSheet(), "color: red");
  EXPECT_EQ(field->text(), "abc");
}

TEST_F(EditorTest, LoadingShowsTheStoredTypeAndAnUnofferedOneBecomesBlack) {
  // Three cases of the type: one the list offers, one it does not offer (9), and no type at all.
  open({{stream_name("stream1"), stream_file("Cam", 4, "rtsp://cam/1")},
        {stream_name("stream2"), stream_file("Odd", 9)},
        {stream_name("stream3"), "[DEFAULT]\nname = Plain\n"}});
  // The order of the clicks matters. Starting from RTSP, the list has to move to show stream2, and
  // that move stores the type. For stream3 it already stands on the right entry, so nothing moves
  // and nothing is written.
  click(list()->tile("stream1"));
  EXPECT_EQ(settings()->type_list()->currentText(), "RTSP");
  EXPECT_EQ(settings()->pages()->currentIndex(), RTSP_TYPE);
  EXPECT_EQ(stored("stream1", "type"), "4");
  click(list()->tile("stream2"));
  EXPECT_EQ(settings()->type_list()->currentText(), "Black test signal");
  EXPECT_EQ(stored("stream2", "type"), "0") << "the list moved, so the shown type was stored";
  // Already showing the black signal: a stream without a type stays without.
  click(list()->tile("stream3"));
  EXPECT_EQ(stored("stream3", "type"), "<none>");
  EXPECT_EQ(stored("stream3", "enable"), "<none>");
  // A missing enable key is shown as off without being added to the document.
  EXPECT_FALSE(settings()->enabled_switch()->isChecked());
}

// Compares a page that checks its address with one that does not. A refused text leaves the stored
// address as it was.
TEST_F(EditorTest, TheUriPagesStoreOnlyAcceptableUrls) {
  open({{stream_name("stream1"), stream_file("Clip", 2, "file:///old.mp4")}});
  click(list()->tile("stream1"));
  auto* field = settings()->pages()->currentWidget()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "file:///old.mp4");
  // The space in the host and the broken percent escape make this an invalid URL.
  type_and_enter(field, "http://exa mple/%zz");
  EXPECT_EQ(stored("stream1", "uri"), "file:///old.mp4");
  type_and_enter(field, "file:///new.mp4");
  EXPECT_EQ(stored("stream1", "uri"), "file:///new.mp4");
  // MultiURI has no check: a comma-separated list goes in as typed.
  settings()->type_list()->setCurrentIndex(3);
  // Another type shows another page, so the field has to be looked up again; the old pointer
  // belongs to the page of the previous type.
  field = settings()->pages()->currentWidget()->findChild<QLineEdit*>();
  type_and_enter(field, "file:///a.mp4, file:///b.mp4");
  EXPECT_EQ(stored("stream1", "uri"), "file:///a.mp4, file:///b.mp4");
  EXPECT_EQ(stored("stream1", "type"), "3");
}

// Replaces the assistant with a callback that records its requests, then plays the assistant's
// part by hand. The window is built here and not by open(), because the callback has to be in the
// options before construction.
TEST_F(EditorTest, HelpMeHandsTheKeyAndDocumentToTheAssistantAndShowsTheResult) {
  QList<CameraAssistantRequest> requests;
  auto options = test::test_options(dialogs_);
  options.open_assistant = [&requests](const CameraAssistantRequest& request) {
    requests << request;
  };
  window_ = std::make_unique<InputsManagement>(record_, nullptr, nullptr, "", shell::AppServices{},
                                               options);
  write_file(manager()->local_cache().absolute(stream_name("stream1")),
             stream_file("Cam", 4, "rtsp://cam/1"));
  Q_EMIT manager()->local_cache_reloaded("remote");
  click(list()->tile("stream1"));
  auto* rtsp = qobject_cast<InputTypeRTSP*>(settings()->page(RTSP_TYPE));
  ASSERT_NE(rtsp, nullptr);
  click(rtsp->uri_help());
  click(rtsp->uri_l_help());
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].key, "uri");
  EXPECT_EQ(requests[1].key, "uri_l");
  // The request carries the very document the page works on and not a copy, so what is written
  // through it is what the page reads back.
  EXPECT_EQ(requests[0].document, manager()->get_configuration(stream_name("stream1")));
  EXPECT_EQ(requests[0].manager, manager());
  // First the value is stored, then done() is called, which makes the page show it. The main
  // address must stay as it was.
  requests[1].document->set("DEFAULT", "uri_l", "rtsp://cam/1/low");
  requests[1].done();
  EXPECT_EQ(rtsp->uri_l()->text(), "rtsp://cam/1/low");
  EXPECT_EQ(rtsp->uri()->text(), "rtsp://cam/1");
}

// Takes the whole way with the real dialog: the window comes from its registered class, Help opens
// the assistant, and Ok stores the address and updates the page.
TEST_F(EditorTest, TheRegisteredWindowOpensTheAssistantOverThePageAndShowsWhatItStored) {
  // Registered first, because the window is then created through its class name.
  register_inputs_window_class();
  // The cast gives null for a window of any other type, which the next check catches. From here on
  // the fixture owns the window.
  window_.reset(qobject_cast<InputsManagement*>(
      shell::create_window(shell::AppServices{}, shell::INPUTS_WINDOW_CLASS, record_, "")));
  ASSERT_TRUE(window_);
  write_file(manager()->local_cache().absolute(stream_name("stream1")),
             stream_file("Cam", 4, "rtsp://cam/1"));
  Q_EMIT manager()->local_cache_reloaded("remote");
  click(list()->tile("stream1"));
  auto* rtsp = qobject_cast<InputTypeRTSP*>(settings()->page(RTSP_TYPE));
  ASSERT_NE(rtsp, nullptr);

  click(rtsp->uri_l_help());
  // A QPointer becomes null when the dialog is deleted, which makes the last check of this test
  // possible.
  QPointer<HelpCameraEdit> dialog = rtsp->findChild<HelpCameraEdit*>();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(dialog->url_type(), "uri_l");
  dialog->findChild<QLineEdit*>("url")->setText("rtsp://cam/1/low");
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();

  EXPECT_EQ(stored("stream1", "uri_l"), "rtsp://cam/1/low");
  EXPECT_EQ(rtsp->uri_l()->text(), "rtsp://cam/1/low");
  EXPECT_EQ(rtsp->uri()->text(), "rtsp://cam/1");
  // A deferred deletion waits for an event loop, and none is running here, so the pending delete
  // events are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dialog) << "a closed assistant is deleted";
}

// -- the RTSP page

struct RtspCase {
  const char* name;
  QString segment;  // typed into the fields
  QString drop;
  // The file starts with a segment time of 300 and a drop interval of 2; finding one of those here
  // means the typed number was refused.
  QString stored_segment;
  QString stored_drop;
};

class RtspPageTest : public EditorTest, public ::testing::WithParamInterface<RtspCase> {};

// Finishing one field stores the whole page. The other fields are filled first, and the Return in
// the uri field is what writes them all.
TEST_P(RtspPageTest, AFinishedFieldStoresAllFieldsButNumbersOutOfRange) {
  const RtspCase& row = GetParam();
  open({{stream_name("stream1"),
         stream_file("Cam", 4, "rtsp://cam/1",
                     "rec_segment_time = 300\ndrop-frame-interval = 2\nvendor = kept\n")}});
  click(list()->tile("stream1"));
  auto* rtsp = qobject_cast<InputTypeRTSP*>(settings()->page(RTSP_TYPE));
  ASSERT_NE(rtsp, nullptr);
  EXPECT_EQ(rtsp->rec_segment_time()->text(), "300");
  EXPECT_EQ(rtsp->drop_frame_interval()->text(), "2");
  // setText() bypasses the validator and does not finish the field, so a value out of range can be
  // placed here and stays unsaved until the Return below.
  rtsp->rec_segment_time()->setText(row.segment);
  rtsp->drop_frame_interval()->setText(row.drop);
  rtsp->uri_t()->setText("rtsp://cam/1/thermal");
  type_and_enter(rtsp->uri(), "rtsp://cam/1/main");
  EXPECT_EQ(stored("stream1", "uri"), "rtsp://cam/1/main");
  EXPECT_EQ(stored("stream1", "uri_t"), "rtsp://cam/1/thermal");
  EXPECT_EQ(stored("stream1", "uri_l"), "");
  EXPECT_EQ(stored("stream1", "rec_segment_time"), row.stored_segment);
  EXPECT_EQ(stored("stream1", "drop-frame-interval"), row.stored_drop);
  // A key the page does not show is left alone when the page is stored.
  EXPECT_EQ(stored("stream1", "vendor"), "kept");
}

// The two numbers are judged separately: with 1201 and 7 the segment time stays 300 while the
// interval becomes 7. The highest accepted values are 1200 and 30. An interval of 0 is accepted
// and stored, but an empty field keeps the old number.
INSTANTIATE_TEST_SUITE_P(Numbers, RtspPageTest,
                         ::testing::Values(RtspCase{"BothValid", "600", "5", "600", "5"},
                                           RtspCase{"Bounds", "1200", "30", "1200", "30"},
                                           RtspCase{"SegmentEmpty", "", "5", "300", "5"},
                                           RtspCase{"SegmentTooShort", "60", "0", "300", "0"},
                                           RtspCase{"SegmentTooLong", "1201", "7", "300", "7"},
                                           RtspCase{"DropEmpty", "900", "", "900", "2"},
                                           RtspCase{"DropTooHigh", "900", "31", "900", "2"},
                                           RtspCase{"BothJunk", "abc", "-1", "300", "2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the text fields, the switches and the list store at the moment they are used, without
// Return.
TEST_F(EditorTest, TheRtspSwitchesAndRecordedSubstreamStoreWhenUsed) {
  open({{stream_name("stream1"), stream_file("Cam", 4, "rtsp://cam/1", "rec_type = 2\n")},
        {stream_name("stream2"), stream_file("Other", 4, "rtsp://cam/2")}});
  click(list()->tile("stream1"));
  auto* rtsp = qobject_cast<InputTypeRTSP*>(settings()->page(RTSP_TYPE));
  EXPECT_EQ(rtsp->recorded_substream()->currentIndex(), 2);
  EXPECT_EQ(rtsp->rec_segment_time()->text(), "120") << "the default of a missing key";
  click(rtsp->recording());
  // Two clicks return the switch to off and leave a stored "0". The smart recording switch is not
  // touched, so its key stays absent.
  click(rtsp->alert_about_status());
  click(rtsp->alert_about_status());
  rtsp->recorded_substream()->setCurrentIndex(1);
  EXPECT_EQ(stored("stream1", "rec_enable"), "1");
  EXPECT_EQ(stored("stream1", "alert_about_status"), "0");
  EXPECT_EQ(stored("stream1", "smart_rec_enable"), "<none>");
  EXPECT_EQ(stored("stream1", "rec_type"), "1");
  // The list moves back to the default for the next stream, which stores it.
  click(list()->tile("stream2"));
  EXPECT_EQ(stored("stream2", "rec_type"), "0");
  // The page is shared by the streams, so the recording switched on for stream1 must not remain
  // visible for stream2.
  EXPECT_FALSE(rtsp->recording()->isChecked());
}

// -- the local tests tab

TEST_F(EditorTest, TheTestTabOffersTheSubstreamsThatHaveAnAddress) {
  // The first stream has a main and a thermal address but no low one, so two of the substreams are
  // offered. The second has no address at all.
  open({{stream_name("stream1"),
         stream_file("Gate cam", 4, "rtsp://cam/hi", "uri_t = rtsp://cam/thermal\n")},
        {stream_name("stream2"), stream_file("Black", 0)}});
  click(list()->tile("stream1"));
  QComboBox* substreams = tests_tab()->substreams();
  ASSERT_EQ(substreams->count(), 2);
  EXPECT_EQ(substreams->itemText(0), "Hi quality substream");
  EXPECT_EQ(substreams->itemText(1), "Thermal imaging substream (optional)");
  EXPECT_EQ(tests_tab()->box()->title(), "Test of live stream Gate cam");
  // The player the tab made for itself, obtained through the installed maker.
  auto* player = players_.last();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->url(), "rtsp://cam/hi");
  substreams->setCurrentIndex(1);
  EXPECT_EQ(player->url(), "rtsp://cam/thermal");
  // A snapshot needs a running picture, so the button follows the player: off before playing, on
  // while it plays and off again after the stop.
  EXPECT_FALSE(tests_tab()->snapshot_button()->isEnabled());
  player->play();
  EXPECT_TRUE(tests_tab()->snapshot_button()->isEnabled());
  player->stop_now();
  EXPECT_FALSE(tests_tab()->snapshot_button()->isEnabled());
  // Started again so that selecting the other stream has something to stop.
  player->play();
  click(list()->tile("stream2"));
  EXPECT_FALSE(player->is_playing()) << "another stream stops the test";
  EXPECT_EQ(substreams->count(), 0);
  EXPECT_EQ(tests_tab()->box()->title(), "");
  EXPECT_EQ(player->url(), "");
  EXPECT_FALSE(tests_tab()->snapshot_button()->isEnabled());
}

// Typing the low address stores it in the document, and the tab must then offer a second substream
// without the tile being clicked again.
TEST_F(EditorTest, AChangedAddressReachesTheTestTab) {
  open({{stream_name("stream1"), stream_file("Cam", 4, "rtsp://cam/hi")}});
  click(list()->tile("stream1"));
  ASSERT_EQ(tests_tab()->substreams()->count(), 1);
  auto* rtsp = qobject_cast<InputTypeRTSP*>(settings()->page(RTSP_TYPE));
  type_and_enter(rtsp->uri_l(), "rtsp://cam/low");
  EXPECT_EQ(tests_tab()->substreams()->count(), 2);
}

// A snapshot is written into the local cache under the stream's background name, marked as created
// and shown on the tile.
TEST_F(EditorTest, ASnapshotBecomesTheStreamsBackgroundAndItsTilePicture) {
  open({{stream_name("stream1"), stream_file("Cam", 4, "rtsp://cam/hi")}});
  click(list()->tile("stream1"));
  EXPECT_FALSE(list()->tile("stream1")->shows_background());
  const QString background = "etc/ai/streams/stream1_background.jpg";
  // Called directly, because the button is disabled while nothing plays. The failed attempt must
  // not leave a file marked as created.
  EXPECT_FALSE(tests_tab()->take_snapshot()) << "nothing plays";
  EXPECT_FALSE(manager()->local_files_created().contains(background));
  players_.last()->play();
  click(tests_tab()->snapshot_button());
  const QString path = manager()->local_cache().absolute(background);
  EXPECT_EQ(QImageReader(path).format(), "jpeg");
  EXPECT_EQ(QImage(path).size(), QSize(64, 48));
  EXPECT_TRUE(manager()->local_files_created().contains(background));
  EXPECT_TRUE(list()->tile("stream1")->shows_background());
  // A single input has a tile of 512 and so an icon area of 256 by 256. The picture of 64 by 48 is
  // enlarged four times, to 256 by 192.
  EXPECT_EQ(list()->tile("stream1")->icon_label()->pixmap().size(), QSize(256, 192))
      << "scaled into the icon size, aspect kept";
}

// -- the window

TEST_F(EditorTest, RefreshAsksAndOnlyYesDiscardsWhatWasCreated) {
  // The limit file is needed here, since without a limit no input could be added.
  open(streams({1}, LIMIT_4.toUtf8()));
  list()->add_input();
  ASSERT_TRUE(tile_ids().contains("stream2"));
  EXPECT_TRUE(window_->header()->refresh_button()->is_busy()) << "busy from the download";
  // Even with a minimum busy time of 0 the button is released from the event loop, so the test has
  // to let it run.
  QTRY_VERIFY(!window_->header()->refresh_button()->is_busy());
  window_->header()->refresh_button()->click();
  EXPECT_EQ(dialogs_.questions,
            QStringList{"Reload confirmation|Your current changes will be lost, are you sure?"});
  EXPECT_TRUE(manager()->local_files_created().contains(stream_name("stream2")));
  EXPECT_TRUE(window_->header()->refresh_button()->is_busy()) << "until the end was requested";
  // Lets the event loop run briefly; after the answer No there is no download to wait for.
  QTest::qWait(10);
  EXPECT_FALSE(window_->header()->refresh_button()->is_busy());
  dialogs_.answer = QMessageBox::Yes;
  window_->header()->refresh_button()->click();
  // Both the mark and the cached file are gone as soon as the click returns.
  EXPECT_TRUE(manager()->local_files_created().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(manager()->local_cache().absolute(stream_name("stream2"))));
  // No communicators were given, so no download finishes here. The window stays in its working
  // state, with no stream in the settings tab.
  EXPECT_TRUE(window_->working_indicator_shown());
  EXPECT_EQ(settings()->stream_id(), "");
}

TEST_F(EditorTest, TheLoadedWindowChecksForCollisionsAndHasItsHeader) {
  open(streams({1}));
  EXPECT_FALSE(window_->working_indicator_shown());
  // The check is started with a delay, set to 0 by the test options, so it runs only once the
  // event loop does. Exactly one check must follow one load.
  QTRY_COMPARE(dialogs_.collision_checks, 1);
  EXPECT_EQ(window_->header()->device_label()->text(), "<h3>Gate</h3>");
  EXPECT_EQ(window_->tabs()->tabText(0), "Inputs management");
  EXPECT_EQ(window_->tabs()->count(), 1) << "no expert tabs outside expert mode";
  EXPECT_NE(window_->journal(), nullptr);
  // A record without a name gives the replacement title.
  InputsEditorHeader unnamed(QJsonObject{{"id", "x"}}, std::chrono::milliseconds(0));
  EXPECT_EQ(unnamed.device_label()->text(), "<h3>unknown</h3>");
}

TEST_F(EditorTest, ExpertModeAddsTheJournalTheExpertEditorAndTheLogs) {
  // The mode has to be set before the window is opened. The cached settings are dropped so that
  // the new value is read.
  set_settings_ui_value("expert_mode", true);
  reset_settings_caches();
  open(streams({1}));
  // Restored right after opening and before the checks, because a fatal check would leave the test
  // early and the mode would remain on for later tests.
  set_settings_ui_value("expert_mode", false);
  reset_settings_caches();
  QStringList tabs;
  for (int i = 0; i < window_->tabs()->count(); ++i) tabs << window_->tabs()->tabText(i);
  EXPECT_EQ(tabs, (QStringList{"Inputs management", "Journal", "Expert editor", "Logs viewer"}));
  ASSERT_NE(window_->logs(), nullptr);
  EXPECT_EQ(window_->logs()->log_prefixes(), QStringList{"backend/rec"});
  ASSERT_NE(window_->expert(), nullptr);
  // The expert editor is filled by the same load as the tiles.
  EXPECT_TRUE(window_->expert()->loaded_configs().contains(stream_name("stream1")));
}

TEST_F(EditorTest, TheWindowIsKnownByItsRecordAndClass) {
  open(streams({1}));
  EXPECT_EQ(window_->window_class(), QString::fromLatin1(shell::INPUTS_WINDOW_CLASS));
  EXPECT_EQ(window_->unique_id(), shell::unique_id_candidate(record_, shell::INPUTS_WINDOW_CLASS));
  // The same class with another device id must give another unique id, or the windows of two
  // devices would be taken for one.
  InputsManagement other(QJsonObject{{"id", "dev2"}, {"type", "streams"}}, nullptr, nullptr, "",
                         shell::AppServices{}, test::test_options(dialogs_));
  EXPECT_NE(other.unique_id(), window_->unique_id());
}

TEST_F(EditorTest, TheJournalStampsEveryLine) {
  config::StatusMessagesWidget journal;
  journal.add_status_message("OK downloaded etc/ai/limits.ini");
  journal.add_status_message("second");
  // Leaves out the empty piece that a final line end would produce, so two messages count as two
  // lines.
  const QStringList lines = journal.text().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(
      QRegularExpression("^\\d\\d\\.\\d\\d \\d\\d:\\d\\d - OK downloaded etc/ai/limits.ini$")
          .match(lines[0])
          .hasMatch())
      << lines[0].toStdString();
  EXPECT_TRUE(journal.isReadOnly());
}

// -- the selection popup

TEST_F(EditorTest, ThePopupOffersNamedStreamsInOrderAndHandsTheSelectionOn) {
  open({{stream_name("stream3"), stream_file("Three", 0)},
        {stream_name("stream1"), stream_file("One", 0)},
        {stream_name("stream2"), "[DEFAULT]\ntype = 0\n"}});
  QList<QStringList> answers;
  InputSelectWidget popup(nullptr, [&answers](const QStringList& ids) { answers << ids; });
  // stream9 does not exist, so preselecting it has no effect: only stream3 starts selected.
  popup.reload_ui(manager(), {"stream3", "stream9"});
  QStringList shown;
  for (const InputSmallWidget* tile : popup.tiles()) shown << tile->input_id();
  EXPECT_EQ(shown, (QStringList{"stream1", "stream3"})) << "stream2 has no name";
  EXPECT_EQ(popup.selected_ids(), QStringList{"stream3"});
  // Takes three answers in a row from one popup. Each click on OK hands over the selection of that
  // moment, and an empty selection is handed over as well.
  click(popup.all_button());
  click(popup.ok_button());
  click(popup.none_button());
  click(popup.ok_button());
  // Clicked in reverse order, yet the third answer lists stream1 first: the ids follow the order
  // of the tiles and not that of the clicks.
  click(popup.tiles().at(1));
  click(popup.tiles().at(0));
  click(popup.ok_button());
  EXPECT_EQ(answers, (QList<QStringList>{{"stream1", "stream3"}, {}, {"stream1", "stream3"}}));
  EXPECT_EQ(popup.maximumHeight(), config::MULTISELECT_HEIGHT);
  EXPECT_EQ(popup.minimumWidth(), config::MULTISELECT_WIDTH);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, {});
  // A new mouse event starts out accepted. Clearing the flag first makes the check meaningful,
  // because now the popup itself has to accept the press.
  press.ignore();
  QApplication::sendEvent(&popup, &press);
  EXPECT_TRUE(press.isAccepted()) << "the holding menu must not see the click";
}

}  // namespace
}  // namespace corvexa::inputs
