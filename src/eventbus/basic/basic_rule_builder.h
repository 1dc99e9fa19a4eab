#pragma once
// What the alerts management window asks of the basic-mode rule builder: the
// rule made from the chosen situation and items, its topic, default
// templates and summary, and the basic-mode data that shows the same choices
// again. The window gets a maker, so it is built and tested with a stand-in.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::eventbus {

class BasicRuleBuilder : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;

  // The current page's topic; empty without a page.
  virtual QString topic() const = 0;
  // The current page's JsonLogic rule; {} without a page.
  virtual QJsonObject rule() const = 0;
  // The current page's summary lines; empty without a page.
  virtual QStringList text() const = 0;
  // The event type's default template of kind "beg", "con" or "end".
  virtual QString template_text(const QString& kind) const = 0;
  // Why the rule cannot be used yet; empty when it can.
  virtual QStringList warnings() const = 0;
  // {"widget", "widget_data", "widget_text"}.
  virtual QJsonObject serialize() const = 0;
  // Shows the page of data["widget"] and restores its choices.
  virtual void deserialize(const QJsonObject& data) = 0;
};

using BasicRuleBuilderMaker =
    std::function<BasicRuleBuilder*(QWidget* parent, config::ConfigurationManager* manager)>;

}  // namespace corvexa::eventbus
