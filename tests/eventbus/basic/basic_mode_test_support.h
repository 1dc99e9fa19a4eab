#pragma once
// What the basic-mode tests share: an event-bus window's configuration
// manager whose cache holds three pipelines (p1 fully configured, p2 whose
// regions allow every class, p3 with neither analytics nor label file), and
// ways to drive a builder's page as a user would.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>

#include "config/configuration_manager.h"
#include "eventbus/basic/basic_mode_widget.h"
#include "eventbus/basic/basic_page.h"

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '[' << texts.join(", ").toStdString() << ']';
}

namespace corvexa::eventbus::test {

class BasicModeCache {
public:
  BasicModeCache();
  config::ConfigurationManager* manager() const { return manager_.get(); }
  // A builder over this cache whose deferred restores take no time.
  std::unique_ptr<BasicModeWidget> builder() const;

private:
  void write(const QString& name, const QByteArray& content) const;
  std::unique_ptr<config::ConfigurationManager> manager_;
};

// Shows the page and chooses the pipeline, then lets the deferred reloads run.
BasicPage* open_page(BasicModeWidget& builder, const QString& event_type,
                     const QString& pipeline = {});
// Unticks "Any" and ticks the boxes whose label is listed; none listed
// leaves "Any" ticked.
void pick(ItemChoicePart* part, const QStringList& labels);
// Lets single-shot timers of zero delay run.
void settle();
// The labels of the part's items, in the order shown.
QStringList labels(const ItemChoicePart* part);
QJsonObject json(const char* text);
QString compact(const QJsonObject& object);

}  // namespace corvexa::eventbus::test
