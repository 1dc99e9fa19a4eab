/*
 * Builds one page per available situation up front, stacks them beside the list and forwards the
 * builder's questions to whichever page is current. A click on the list or a restored data object
 * selects the page through show_page(), which keeps the stack and the highlighted row in step. The
 * state of "nothing chosen" is the empty page: current_page() is then null and the getters fall
 * back to empty results, or to one warning. Pages keep their choices when another one is shown,
 * since switching only changes the current widget.
 */
#include "eventbus/basic/basic_mode_widget.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/settings.h"
#include "eventbus/basic/basic_page.h"
#include "eventbus/eventbus_logging.h"
#include "widgets/stylable.h"

namespace corvexa::eventbus {

namespace {

// Each list entry carries its event type key under this role, so lookups do not depend on the
// displayed name.
constexpr int KEY_ROLE = Qt::UserRole;

void log_failure(const QString& what) {
  qCWarning(LOG_RULES).noquote() << "Failed to deserialize data " + what;
}

}  // namespace

// The initializers follow the member order in the header: empty_page_ takes pages_ as its parent,
// so pages_ must exist first, and sources_ must be ready before build_pages(), because each page
// keeps its address.
BasicModeWidget::BasicModeWidget(QWidget* parent, config::ConfigurationManager* manager,
                                 BasicModeOptions options)
    : BasicRuleBuilder(parent),
      sources_(manager),
      situations_(new QListWidget(this)),
      pages_(new QStackedWidget),
      empty_page_(new QWidget(pages_)) {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Select situation", this));
  left->addWidget(situations_, 1);
  layout->addLayout(left);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setWidget(pages_);
  layout->addWidget(scroll, 1);

  const int side = 2 * fontMetrics().height() + 8;
  situations_->setIconSize(QSize(side, side));
  // The first widget added to a stacked widget becomes the current one, so adding the empty page
  // before the others makes the builder open with no situation chosen.
  pages_->addWidget(empty_page_);
  build_pages(options);
  connect(situations_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { show_page(item->data(KEY_ROLE).toString()); });
}

void BasicModeWidget::build_pages(BasicModeOptions options) {
  const bool expert = is_expert_mode();
  for (const EventType& type : event_types()) {
    const PageRecipe* recipe = page_recipe(type.key);
    // A type skipped here gets neither a list entry nor a page, so stored data naming it is later
    // treated by deserialize() like an unknown type. Expert mode is read once, when the builder is
    // made.
    if (!recipe || (type.expert_only && !expert)) continue;
    auto* item = new QListWidgetItem(get_stylable_icon(type.icon), type.name, situations_);
    item->setData(KEY_ROLE, type.key);
    // A disabled type still gets its page, so page() and deserialize() can reach it.
    if (!type.enabled) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    auto* page = new BasicPage(type, *recipe, sources_, options, pages_);
    pages_->addWidget(page);
    pages_by_type_.insert(type.key, page);
  }
}

BasicPage* BasicModeWidget::current_page() const {
  // The empty page is a plain QWidget, so the cast gives null for it; the getters below rely on
  // that.
  return qobject_cast<BasicPage*>(pages_->currentWidget());
}

BasicPage* BasicModeWidget::page(const QString& event_type) const {
  return pages_by_type_.value(event_type);
}

void BasicModeWidget::show_page(const QString& event_type) {
  BasicPage* shown = page(event_type);
  if (!shown) {
    show_empty_page();
    return;
  }
  pages_->setCurrentWidget(shown);
  for (int row = 0; row < situations_->count(); ++row)
    if (situations_->item(row)->data(KEY_ROLE).toString() == event_type)
      situations_->setCurrentRow(row);
}

void BasicModeWidget::show_empty_page() {
  pages_->setCurrentWidget(empty_page_);
  situations_->setCurrentRow(-1);
}

QString BasicModeWidget::topic() const {
  return current_page() ? current_page()->topic() : QString();
}

QJsonObject BasicModeWidget::rule() const {
  return current_page() ? current_page()->rule() : QJsonObject{};
}

QStringList BasicModeWidget::text() const {
  return current_page() ? current_page()->text() : QStringList{};
}

QString BasicModeWidget::template_text(const QString& kind) const {
  return current_page() ? current_page()->template_text(kind) : QString();
}

QStringList BasicModeWidget::warnings() const {
  return current_page() ? current_page()->warnings() : QStringList{NO_PAGE_WARNING};
}

// With no page shown the result is an empty object, which deserialize() logs as a failure before
// showing the empty page. The widget_text member is written for other readers; deserialize() does
// not use it.
QJsonObject BasicModeWidget::serialize() const {
  const BasicPage* shown = current_page();
  if (!shown) return {};
  return {{"widget", shown->event_type()},
          {"widget_data", shown->serialize()},
          {"widget_text", QJsonArray::fromStringList(shown->text())}};
}

void BasicModeWidget::deserialize(const QJsonObject& data) {
  const QString text = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
  if (data.isEmpty() || !data.value("widget").isString() || !data.value("widget_data").isObject()) {
    log_failure(text);
    show_empty_page();
    return;
  }
  BasicPage* restored = page(data.value("widget").toString());
  if (!restored) {
    log_failure(text);
    show_empty_page();
    return;
  }
  // Reached only after all checks passed, so rejected data leaves every page's choices as they
  // were and merely switches to the empty page.
  show_page(restored->event_type());
  restored->deserialize(data.value("widget_data").toObject());
}

}  // namespace corvexa::eventbus
