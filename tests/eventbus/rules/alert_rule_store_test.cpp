// Rule files in a configuration manager's local cache: creating writes the
// document and three templates and registers them, a second rule in the same
// second does not overwrite the first, cloning keeps the document and copies
// the templates (an older single template too), deleting registers all five
// files for the device, and a rule that is not JSON is left out.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "config/configuration_manager.h"
#include "eventbus/rules/alert_rule_store.h"
#include "support/temp_home.h"

namespace corvexa::eventbus {
namespace {

// Relative to the cache root and ending in a slash, so a rule's name and suffix can be appended
// directly.
const QString FOLDER = "etc/ai/eventbus/base/alerter/rules/";

class AlertRuleStoreTest : public ::testing::Test {
protected:
  // Members are built in declaration order, whatever this list shows: now_ first, then the
  // manager, then the store that is given the manager's address. Keep that order, because the
  // store is then also destroyed before the manager it points to.
  AlertRuleStoreTest()
      : manager_(QJsonObject{{"id", "dev1"}}, nullptr, "eventbus_v1", nullptr, nullptr, {}, nullptr,
                 clocks()),
        store_(&manager_) {}

  config::ConfigurationManager::Clocks clocks() {
    config::ConfigurationManager::Clocks clocks;
    clocks.seconds = [] { return 1797600000.0; };
    // Captures this and reads now_ on each call, so a test moves the clock just by assigning now_.
    clocks.utc_now = [this] { return now_; };
    return clocks;
  }
  // The "<missing>" marker keeps an absent file apart from an empty one, which reads as "". The
  // create test needs that difference for its empty .con file.
  QString local(const QString& relative) const {
    QFile file(manager_.local_cache().absolute(relative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "<missing>";
  }
  // A failed ASSERT here returns from put() only; the calling test goes on with the failure
  // recorded.
  void put(const QString& relative, const QByteArray& content) {
    ASSERT_TRUE(corvexa::test::write_file(manager_.local_cache().absolute(relative), content));
  }
  // The continue text is empty on purpose, so creating has to handle a template without content.
  NewAlertRule gate_rule() const {
    NewAlertRule rule;
    rule.title = "Gate";
    rule.type_spec = "alert";
    rule.topic = "pipelines/p1/detection";
    rule.begin_template = "begin\n";
    rule.continue_template = "";
    rule.end_template = "end\n";
    return rule;
  }

  // Single-digit minutes and seconds make zero-padding visible in the name. Adding one second also
  // carries 09 over to 10.
  QDateTime now_ = QDateTime(QDate(2026, 12, 21), QTime(16, 5, 9), Qt::UTC);
  config::ConfigurationManager manager_;
  AlertRuleStore store_;
};

TEST_F(AlertRuleStoreTest, CreatingWritesTheDocumentAndThreeTemplatesAndRegistersThem) {
  const RuleWriteResult created = store_.create(gate_rule());
  ASSERT_TRUE(created.ok()) << created.error.toStdString();
  EXPECT_EQ(created.name, "alert-2026_12_21-16_05_09") << "UTC, zero-padded";
  const QString base = FOLDER + created.name;
  // Pins the layout as well as the content: "topic" is the first key and the indent is four
  // spaces.
  EXPECT_TRUE(local(base + ".json").startsWith("{\n    \"topic\": \"pipelines/p1/detection\""));
  EXPECT_EQ(local(base + ".beg"), "begin\n");
  EXPECT_EQ(local(base + ".con"), "") << "an empty text gives an empty file";
  EXPECT_EQ(local(base + ".end"), "end\n");
  // The list holds plain C strings, so each suffix is converted to a QString of its own for the
  // loop body.
  for (const QString suffix : {".json", ".beg", ".con", ".end"})
    EXPECT_TRUE(manager_.local_files_created().contains(base + suffix)) << suffix.toStdString();
  EXPECT_EQ(store_.rule_names(), QStringList{created.name});
  EXPECT_EQ(store_.read(created.name)->title(), "Gate");
  EXPECT_EQ(store_.template_text(created.name, TemplateKind::END), "end\n");
}

TEST_F(AlertRuleStoreTest, ASecondRuleInTheSameSecondDoesNotOverwriteTheFirst) {
  const QString first = store_.create(gate_rule()).name;
  NewAlertRule other = gate_rule();
  other.title = "Other";
  // now_ has not moved since the first create, so a name made from the time alone would be the
  // same. Only the inequality is checked, not how the second name is made different.
  const QString second = store_.create(other).name;
  EXPECT_NE(first, second);
  EXPECT_EQ(store_.read(first)->title(), "Gate");
  EXPECT_EQ(store_.read(second)->title(), "Other");
  // One second later the plain time form is free again: 16:05:09 becomes 16_05_10 with nothing
  // added to it.
  now_ = now_.addSecs(1);
  EXPECT_EQ(store_.create(gate_rule()).name, "alert-2026_12_21-16_05_10");
}

TEST_F(AlertRuleStoreTest, CloningKeepsTheDocumentAndCopiesTheTemplates) {
  // An older rule with one template file for all kinds.
  put(FOLDER + "old.json", R"({"title": "Old", "rules": {"==": [1, 1]}})");
  // The older layout: the template file has the rule's name and no suffix.
  put(FOLDER + "old", "single\n");
  // With no .con file beside it, the continue template resolves to the bare name.
  EXPECT_EQ(store_.template_name("old", TemplateKind::CONTINUE), FOLDER + "old");
  const RuleWriteResult copy = store_.clone("old");
  ASSERT_TRUE(copy.ok()) << copy.error.toStdString();
  // Compared as text, not as parsed JSON, so the clone must keep the key order and the one-line
  // spacing too.
  EXPECT_EQ(local(FOLDER + copy.name + ".json"), R"({"title": "Old", "rules": {"==": [1, 1]}})");
  // The single text is written out once per kind, so the clone has the newer layout and its three
  // texts can then be edited apart.
  for (const QString suffix : {".beg", ".con", ".end"})
    EXPECT_EQ(local(FOLDER + copy.name + suffix), "single\n") << suffix.toStdString();
  EXPECT_EQ(store_.template_name(copy.name, TemplateKind::CONTINUE), FOLDER + copy.name + ".con");
}

TEST_F(AlertRuleStoreTest, DeletingRegistersAllFiveFilesForTheDevice) {
  const QString name = store_.create(gate_rule()).name;
  store_.remove(name);
  // The empty suffix is the older single template. create() wrote no such file, yet remove() must
  // still register its name, since the device may hold one.
  for (const QString suffix : {"", ".beg", ".con", ".end", ".json"}) {
    EXPECT_TRUE(manager_.local_deleted_files().contains(FOLDER + name + suffix))
        << suffix.toStdString();
    EXPECT_EQ(local(FOLDER + name + suffix), "<missing>");
  }
  EXPECT_TRUE(store_.rule_names().isEmpty());
}

TEST_F(AlertRuleStoreTest, WritesReachTheCachedDocumentsAndTheirListeners) {
  const QString name = store_.create(gate_rule()).name;
  QStringList announced;
  // Connected after create(), so the list holds only what the two later writes announce.
  QObject::connect(&manager_, &config::ConfigurationManager::configuration_changed, &manager_,
                   [&](const QString& file, const QString&, QObject*) { announced << file; });
  // A copy is edited here; the store sees the change only through write().
  AlertRuleDocument document = *store_.read(name);
  document.set_message_type(TemplateKind::BEGIN, "video");
  store_.write(name, document, nullptr);
  store_.set_template_text(name, TemplateKind::BEGIN, "changed\n", nullptr);
  EXPECT_EQ(store_.read(name)->message_type(TemplateKind::BEGIN), "video");
  EXPECT_EQ(store_.template_text(name, TemplateKind::BEGIN), "changed\n");
  // The exact list checks three things: one signal per write, in the order of the writes, with the
  // name relative to the cache.
  EXPECT_EQ(announced, (QStringList{FOLDER + name + ".json", FOLDER + name + ".beg"}));
}

TEST_F(AlertRuleStoreTest, ARuleThatIsNotJsonIsLeftOutOfTheList) {
  // Three ways to be or not to be a rule: cut-off JSON fails to parse, a valid array is not an
  // object, and an empty object is enough to be listed. The .beg file must not add a second entry
  // for "good".
  put(FOLDER + "broken.json", "{\"topic\": ");
  put(FOLDER + "list.json", "[1]");
  put(FOLDER + "good.json", "{}");
  put(FOLDER + "good.beg", "x\n");
  EXPECT_EQ(store_.rule_names(), QStringList{"good"});
  QString error;
  // A failed read is reported twice, by an empty result and by the text put into the optional
  // error argument.
  EXPECT_FALSE(store_.read("broken", &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace corvexa::eventbus
