#pragma once
// The basic-mode rule builder: a list of situations on the left and, in a
// scroll area on the right, the page of the chosen one, whose choices make
// the rule, its topic, default templates, summary and basic-mode data.
// Reads the device's configuration through the window's configuration
// manager and writes nothing. Event-loop thread only.

#include <QHash>

#include "eventbus/basic/basic_mode_options.h"
#include "eventbus/basic/basic_mode_sources.h"
#include "eventbus/basic/basic_rule_builder.h"

class QListWidget;
class QStackedWidget;

namespace corvexa::eventbus {

class BasicPage;

class BasicModeWidget : public BasicRuleBuilder {
  Q_OBJECT
public:
  static constexpr const char* NO_PAGE_WARNING = "No event configuration selected!";

  BasicModeWidget(QWidget* parent, config::ConfigurationManager* manager,
                  BasicModeOptions options = {});

  QString topic() const override;
  QJsonObject rule() const override;
  QStringList text() const override;
  QString template_text(const QString& kind) const override;
  QStringList warnings() const override;
  QJsonObject serialize() const override;
  void deserialize(const QJsonObject& data) override;

  // The shown page, or nullptr while the empty page is shown.
  BasicPage* current_page() const;
  BasicPage* page(const QString& event_type) const;
  // Shows the event type's page (as a click on its list entry does); an
  // unknown one shows the empty page.
  void show_page(const QString& event_type);
  QListWidget* situations() const { return situations_; }

private:
  void build_pages(BasicModeOptions options);
  void show_empty_page();

  BasicModeSources sources_;
  QListWidget* situations_;
  QStackedWidget* pages_;
  QWidget* empty_page_;
  QHash<QString, BasicPage*> pages_by_type_;
};

}  // namespace corvexa::eventbus
