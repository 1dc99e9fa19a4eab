/*
 * Writes INI and label files into the cache folder of the fixture's ConfigurationManager, so that
 * tests can load them by their relative names.
 */
#include "models_test_support.h"

#include "support/temp_home.h"

namespace corvexa::pipelines::test {

QByteArray model_file(const QString& label_path, const QString& extra) {
  return ("[property]\ngpu-id = 0\nlabelfile-path = " + label_path + "\n" + extra).toUtf8();
}

ModelsTest::ModelsTest()
    : manager_(std::make_unique<config::ConfigurationManager>(
          QJsonObject{{"id", "dev1"}, {"name", "Gate"}, {"pipeline", "p1"}}, nullptr,
          "multipipeline_v1", nullptr, nullptr, "p1")) {}

// ASSERT_TRUE returns only from put, so a failed write is reported but the calling test still runs
// on.
void ModelsTest::put(const QMap<QString, QByteArray>& files) {
  for (auto it = files.begin(); it != files.end(); ++it)
    ASSERT_TRUE(corvexa::test::write_file(manager_->local_cache().absolute(it.key()), it.value()));
}

void ModelsTest::put_people_pipeline(const QString& reference, const QString& model_extra) {
  // The slash makes the label path absolute in the model; the cache key has none.
  put({{COMMON_PEOPLE, model_file("/" + PEOPLE_LABELS, model_extra)},
       {PEOPLE_LABELS, FIVE_LABELS.toUtf8()},
       {PIPELINE_FILE, ("[pgie]\nenabled = 1\nconfig-file-path = " + reference + "\n").toUtf8()}});
}

}  // namespace corvexa::pipelines::test
