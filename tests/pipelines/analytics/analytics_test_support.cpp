/*
 * Opens configuration documents from text the test supplies and turns them back into plain
 * strings, so an assertion can compare a whole section at once. Text goes in either as raw bytes
 * in the cache, which the manager has to open itself, or parsed straight into the manager under
 * the pipeline and analytics names; the reading side then asks the same manager for its analytics
 * document.
 */
#include "analytics_test_support.h"

#include "config/raw_config_parser_notifable.h"
#include "support/temp_home.h"

namespace corvexa::pipelines::test {

AnalyticsCache::AnalyticsCache()
    : manager_(std::make_unique<config::ConfigurationManager>(
          QJsonObject{{"id", "dev1"}, {"pipeline", "p1"}}, nullptr, "pipelines", nullptr)) {}

void AnalyticsCache::write(const QString& name, const QByteArray& content) {
  corvexa::test::write_file(manager_->local_cache().absolute(name), content);
}

void AnalyticsCache::set_sources(const QString& sources) {
  manager_->load_configuration_from_str(PIPELINE, "[source]\nsources = " + sources + "\n");
}

void AnalyticsCache::set_analytics(const QString& text) {
  manager_->load_configuration_from_str(ANALYTICS, text);
}

config::RawConfigParserNotifable* AnalyticsCache::analytics() const {
  return manager_->get_configuration(ANALYTICS);
}

QString AnalyticsCache::section(const QString& name) const {
  auto* document = analytics();
  if (!document || !document->has_section(name)) return "<none>";
  QStringList pairs;
  for (const auto& [key, value] : document->items(name)) pairs << key + "=" + value;
  return pairs.join(';');
}

QStringList AnalyticsCache::sections() const {
  auto* document = analytics();
  return document ? document->sections() : QStringList{};
}

}  // namespace corvexa::pipelines::test
