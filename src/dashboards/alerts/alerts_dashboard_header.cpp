/*
 * Builds the dashboard's top line: the name on the left and two buttons on the right that drop
 * down widgets supplied by the caller. Each widget is wrapped in an action of a menu owned by its
 * button, and an event filter places that menu when it is shown. A status change restyles both
 * buttons through a shared property, while its message appears on the first one.
 */
#include "dashboards/alerts/alerts_dashboard_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include "dashboards/alerts/dashboard_config_panel.h"
#include "dashboards/alerts/device_status_table.h"
#include "dashboards/alerts/overall_status.h"
#include "widgets/stylable.h"

namespace corvexa::dashboards {

namespace {

constexpr const char* STATUS_PROPERTY = "status";
constexpr const char* CONFIG_ICON = "settings_applications_FILL0_wght300_GRAD0_opsz48.svg";

// The buttons sit at the window's right edge and their drop-downs are wide:
// opened the usual way, to the right of the button, they would reach past
// the window. Each opens leftwards instead, its right edge under the
// button's.
class OpensLeftwards : public QObject {
public:
  // The menu is the parent, so the filter is deleted together with the menu it watches and needs
  // no other owner.
  OpensLeftwards(QToolButton* button, QMenu* menu) : QObject(menu), button_(button) {
    menu->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* menu = static_cast<QMenu*>(watched);
      // Done on the show event, when the menu has its width. With a button 40 wide and a menu 400
      // wide, x is -360 from the button's left edge, so the right edges meet.
      menu->move(button_->mapToGlobal(QPoint(button_->width() - menu->width(), button_->height())));
    }
    // The event is only observed; returning true would keep it from the menu.
    return false;
  }

private:
  QToolButton* button_;
};

}  // namespace

AlertsDashboardHeader::AlertsDashboardHeader(const QString& name, DeviceStatusTable* status_table,
                                             DashboardConfigPanel* config_panel, QWidget* parent)
    : QWidget(parent), name_(new QLabel(this)) {
  setFixedHeight(HEIGHT);
  auto* layout = new QHBoxLayout(this);
  name_->setTextFormat(Qt::RichText);
  layout->addWidget(name_);
  layout->addStretch(1);
  status_button_ = drop_down_button(status_table, &status_menu_);
  status_button_->setObjectName(QStringLiteral("alertsDashboardStatus"));
  status_button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  config_button_ = drop_down_button(config_panel, &config_menu_);
  config_button_->setObjectName(QStringLiteral("alertsDashboardConfiguration"));
  config_button_->setIcon(get_stylable_icon(CONFIG_ICON));
  config_button_->setToolTip(tr("Dashboard configuration"));
  layout->addWidget(status_button_);
  layout->addWidget(config_button_);
  set_name(name);
  // Until a first status is reported, both buttons carry the warning state and the message is
  // empty. It runs last because it needs both buttons.
  set_status(STATUS_WARNING, {});
}

QToolButton* AlertsDashboardHeader::drop_down_button(QWidget* content, QMenu** menu) {
  auto* button = new QToolButton(this);
  *menu = new QMenu(button);
  auto* action = new QWidgetAction(*menu);
  // The action takes ownership of the content, so the caller must not delete it separately.
  action->setDefaultWidget(content);
  (*menu)->addAction(action);
  button->setMenu(*menu);
  button->setPopupMode(QToolButton::InstantPopup);
  new OpensLeftwards(button, *menu);
  return button;
}

void AlertsDashboardHeader::set_name(const QString& name) {
  // The label renders rich text, so the name is escaped: "A<B" appears as typed instead of
  // starting a tag.
  name_->setText(QStringLiteral("<h3>%1</h3>").arg(name.toHtmlEscaped()));
}

void AlertsDashboardHeader::set_status(const QString& state, const QString& message) {
  status_button_->setText(message);
  set_stylable_element_property(status_button_, STATUS_PROPERTY, state);
  set_stylable_element_property(config_button_, STATUS_PROPERTY, state);
}

// Closes an open drop-down before detaching it. The menus remain children of their buttons, but a
// click no longer opens them.
void AlertsDashboardHeader::stop() {
  for (QMenu* menu : {status_menu_, config_menu_}) {
    menu->hide();
    menu->disconnect();
  }
  status_button_->setMenu(nullptr);
  config_button_->setMenu(nullptr);
}

}  // namespace corvexa::dashboards
