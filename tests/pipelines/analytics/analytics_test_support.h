#pragma once
// What the analytics tests share: a configuration manager whose cache the
// test fills, for pipeline "p1", and readable views of the analytics file.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "config/configuration_manager.h"

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '[' << texts.join(", ").toStdString() << ']';
}

namespace corvexa::pipelines::test {

inline const QString PIPELINE = "etc/ai/deepstream_multi/p1/pipeline.ini";
inline const QString ANALYTICS = "etc/ai/deepstream_multi/p1/analytics.ini";

class AnalyticsCache {
public:
  AnalyticsCache();
  config::ConfigurationManager* manager() const { return manager_.get(); }

  // Puts a document in the cache as a download would leave it.
  void write(const QString& name, const QByteArray& content);
  // The pipeline file with these inputs, and the analytics file.
  void set_sources(const QString& sources);
  void set_analytics(const QString& text);
  config::RawConfigParserNotifable* analytics() const;
  // "key=value" pairs of the section joined by ";", or "<none>" without it.
  QString section(const QString& name) const;
  QStringList sections() const;

private:
  std::unique_ptr<config::ConfigurationManager> manager_;
};

}  // namespace corvexa::pipelines::test
