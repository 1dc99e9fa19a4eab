/*
 * Builds one row (icon, name, counts, button) and sends both the button and a click on the row
 * itself through open_editor() to the host. The constructor runs both refresh methods once so the
 * row starts filled; after that the text changes only when somebody calls them, since the row
 * subscribes to nothing itself.
 */
#include "pipelines/tabs/stream_analytics_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/config_constants.h"
#include "config/configuration_manager.h"
#include "inputs/editor/input_tile_data.h"
#include "pipelines/analytics/analytics_rules.h"
#include "pipelines/models/model_editor_host.h"
#include "widgets/click_gesture.h"
#include "widgets/stylable.h"

namespace corvexa::pipelines {

namespace {
constexpr int ICON_SIZE = 36;
constexpr int BUTTON_SIZE = 18;
}  // namespace

StreamAnalyticsItem::StreamAnalyticsItem(config::ConfigurationManager* manager,
                                         ModelEditorHost* host, const QString& stream_id,
                                         QWidget* parent)
    : QFrame(parent), manager_(manager), host_(host), stream_id_(stream_id) {
  setObjectName("StreamAnalyticsItem");
  auto* layout = new QHBoxLayout(this);
  auto* icon = create_stylable_icon_widget(QString::fromLatin1(config::ICON_ANALYTICS), ICON_SIZE,
                                           ICON_SIZE);
  icon->setParent(this);
  layout->addWidget(icon);
  auto* texts = new QVBoxLayout;
  name_ = new QLabel(this);
  counts_ = new QLabel(this);
  // Rich-text labels take mouse presses for their links; these have none,
  // and a click on them is a click on the item.
  for (QLabel* label : {name_, counts_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(name_);
  texts->addWidget(counts_);
  layout->addLayout(texts, 1);
  button_ = create_stylable_button("StreamAnalyticsConfig", BUTTON_SIZE, BUTTON_SIZE,
                                   [this] { open_editor(); });
  button_->setParent(this);
  button_->setIcon(get_stylable_icon(QString::fromLatin1(config::ICON_CONFIG)));
  layout->addWidget(button_);
  refresh_name();
  refresh_counts();
}

// The id stays as the name when the manager is gone, the tile data cannot be read or its name is
// empty. The name goes into a rich-text label, hence the escaping: "A<B" would otherwise be parsed
// as markup.
void StreamAnalyticsItem::refresh_name() {
  QString name = stream_id_;
  if (manager_) {
    const auto data = inputs::read_input_tile(*manager_, stream_id_, false);
    if (data && !data->input_name.isEmpty()) name = data->input_name;
  }
  name_->setText(QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped()));
}

void StreamAnalyticsItem::refresh_counts() {
  // manager_ is a QPointer and turns null when the manager is destroyed; default counts are shown
  // then.
  const RuleCounts counts =
      manager_ ? get_configured_and_used_rules(manager_, stream_id_) : RuleCounts{};
  counts_->setText(tr("<b>%1 settings will be used</b> <small>%2 configured</small>")
                       .arg(counts.used)
                       .arg(counts.configured));
}

// host_ is a plain pointer, so only null is caught here: the host has to outlive the item.
void StreamAnalyticsItem::open_editor() {
  if (host_)
    host_->show_left_tab(config::PipelineLeftTabs::ANALYTICS,
                         {{QString::fromLatin1(STREAM_NAME_ATTR), stream_id_}});
}

void StreamAnalyticsItem::mousePressEvent(QMouseEvent* event) { click_.press(event); }

// The editor opens on release, and only if click_ accepts press and release together as a click.
void StreamAnalyticsItem::mouseReleaseEvent(QMouseEvent* event) {
  if (click_.release(event, *this)) open_editor();
}

}  // namespace corvexa::pipelines
