/*
 * Keeps the rules of one configuration section as editable shapes on the view and as rows in a
 * list. reload_ui() is the way from configuration to screen: it clears everything and draws the
 * options whose key has the rule prefix. In the other direction, shape edits, renames, additions
 * and deletions write to the document and announce the change with this object as origin, which
 * on_config_changed() ignores. records_ ties a rule's key, shapes, labels and colour together, and
 * a row finds its record through the name in Qt::UserRole.
 */
#include "pipelines/analytics/abstract_active_manipulator.h"

#include <QApplication>
#include <QGraphicsPathItem>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/analytics/analytics_coordinates.h"
#include "pipelines/analytics/analytics_editor_context.h"
#include "pipelines/analytics/analytics_shape.h"
#include "pipelines/analytics/graphics_widget.h"
#include "pipelines/analytics/rule_names.h"
#include "pipelines/pipelines_logging.h"

namespace corvexa::pipelines {

// Draws nothing yet; the rules appear with the first reload_ui(), which set_active() or a
// configuration change brings.
AbstractActiveManipulator::AbstractActiveManipulator(AnalyticsEditorContext* context,
                                                     AnalyticsKind kind, QWidget* parent)
    : QWidget(parent),
      context_(context),
      kind_(kind),
      section_(context->editor_section(kind)),
      rule_prefix_(kind_info(kind).rule_prefix) {
  build_ui();
  connect(context_->manager, &config::ConfigurationManager::configuration_changed, this,
          &AbstractActiveManipulator::on_config_changed);
}

AbstractActiveManipulator::~AbstractActiveManipulator() { clear_shapes(); }

void AbstractActiveManipulator::build_ui() {
  const QString list_name = kind_info(kind_).list_name;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("<b>Configured %1s</b>").arg(list_name), this));
  auto* hint = new QLabel(
      QStringLiteral("<small>Select to start interactive editing, double click to change "
                     "name.</small>"),
      this);
  hint->setWordWrap(true);
  layout->addWidget(hint);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  delete_ = new QPushButton(QStringLiteral("Delete"), this);
  add_ = new QPushButton(QStringLiteral("Add"), this);
  buttons->addWidget(delete_);
  buttons->addStretch();
  buttons->addWidget(add_);
  layout->addLayout(buttons);

  connect(add_, &QPushButton::clicked, this, &AbstractActiveManipulator::add_new_roi);
  connect(delete_, &QPushButton::clicked, this, &AbstractActiveManipulator::delete_roi);
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { select(item->data(Qt::UserRole).toString()); });
  connect(list_, &QListWidget::itemChanged, this, &AbstractActiveManipulator::on_item_changed);
}

// Null after stop() or without a manager; the editing methods check for that and leave the
// configuration alone.
config::RawConfigParserNotifable* AbstractActiveManipulator::document() const {
  if (stopped_ || !context_->manager) return nullptr;
  return context_->manager->get_configuration(context_->analytics_name);
}

// Colours follow drawing order, not names. If reuse_ was empty, clearing a red A and a blue B
// queues red, blue, and a redraw in the same order gives each its own back. A random colour is
// picked only when the queue is empty.
QColor AbstractActiveManipulator::take_colour() {
  if (!reuse_.isEmpty()) return reuse_.takeFirst();
  return random_color(context_->palette);
}

std::optional<QList<QPointF>> AbstractActiveManipulator::parse_cords(const QString& text) const {
  // The qualifier is needed: unqualified, the name would find this one-argument member instead of
  // the free function.
  return pipelines::parse_cords(text, min_points());
}

void AbstractActiveManipulator::clear_shapes() {
  for (ShapeRecord& record : records_) {
    reuse_ << record.color;
    for (AnalyticsShape* shape : record.shapes) {
      if (context_->view) context_->view->remove_item(shape);
      delete shape;
    }
    for (QGraphicsSimpleTextItem* label : record.labels) {
      if (context_->view) context_->view->remove_item(label);
      delete label;
    }
    if (record.fill && context_->view) context_->view->remove_item(record.fill);
    delete record.fill;
  }
  records_.clear();
  const QSignalBlocker blocker(list_);
  list_->clear();
}

void AbstractActiveManipulator::reload_ui() {
  QString selected;
  // The name is kept because clear_shapes() destroys the records; the selection returns only if a
  // rule of that name is drawn again.
  for (const ShapeRecord& record : records_)
    if (record.selected) selected = record.name;
  clear_shapes();
  auto* doc = document();
  if (!doc || !doc->has_section(section_)) return;
  for (const auto& [key, value] : doc->items(section_))
    if (key.startsWith(rule_prefix_)) draw(key, value);
  if (!selected.isEmpty() && record_named(selected)) select(selected);
}

void AbstractActiveManipulator::draw(const QString& key, const QString& value) {
  const std::optional<QList<QPointF>> points = parse_cords(value);
  QList<AnalyticsShape*> shapes = points ? create_shapes(*points) : QList<AnalyticsShape*>{};
  // A value that does not parse or yields no shape is logged and stays in the configuration, but
  // gets no record, no row and no colour from the queue.
  if (shapes.isEmpty()) {
    qCWarning(LOG_ANALYTICS).noquote() << "Cannot draw" << key << "=" << value << "of" << section_;
    return;
  }
  ShapeRecord record;
  record.name = key.mid(rule_prefix_.size());
  record.prop_name = key;
  record.color = take_colour();
  QColor colour = record.color;
  colour.setAlpha(alpha());
  QFont font = QApplication::font();
  font.setPointSizeF(font.pointSizeF() + LABEL_FONT_EXTRA_POINTS);
  const QStringList texts = label_texts(record.name);
  for (int i = 0; i < shapes.size(); ++i) {
    AnalyticsShape* shape = shapes[i];
    shape->set_colour(colour);
    shape->set_interactive(active_);
    context_->view->add_item(shape);
    auto* label = new QGraphicsSimpleTextItem(texts.value(i, record.name));
    label->setBrush(colour);
    label->setFont(font);
    // The label lies over the middle of its shape; accepting no buttons lets clicks through to the
    // shape.
    label->setAcceptedMouseButtons(Qt::NoButton);
    context_->view->add_item(label);
    record.labels << label;
    const QString name = record.name;
    connect(shape, &AnalyticsShape::clicked, this, [this, name] {
      const ShapeRecord* found = record_named(name);
      if (found && !found->selected) select(name);
    });
    connect(shape, &AnalyticsShape::geometry_changed, this, [this, name] {
      if (ShapeRecord* found = record_named(name)) update_fill(*found);
    });
    connect(shape, &AnalyticsShape::edit_finished, this, [this, name] { on_shape_finished(name); });
  }
  record.shapes = shapes;
  place_labels(record);
  records_ << record;
  // Filling the row emits itemChanged, which on_item_changed() would take for a user's edit.
  const QSignalBlocker blocker(list_);
  auto* item = new QListWidgetItem(record.name, list_);
  item->setData(Qt::UserRole, record.name);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
}

// boundingRect() is in the label's own coordinates, so its centre is subtracted: a shape centred
// at (100, 50) and a 40 x 10 label rectangle starting at (0, 0) give position (80, 45).
void AbstractActiveManipulator::place_labels(ShapeRecord& record) {
  for (int i = 0; i < record.shapes.size() && i < record.labels.size(); ++i) {
    const QRectF shape_rect = record.shapes[i]->sceneBoundingRect();
    const QRectF label_rect = record.labels[i]->boundingRect();
    record.labels[i]->setPos(shape_rect.center() - label_rect.center());
  }
}

// The pointer leads into records_ and is good only until that list changes, for example by
// reload_ui().
AbstractActiveManipulator::ShapeRecord* AbstractActiveManipulator::record_named(
    const QString& name) {
  for (ShapeRecord& record : records_)
    if (record.name == name) return &record;
  return nullptr;
}

// Marks the record with this name and unmarks the others; an unknown name clears the selection.
// These flags, not the highlighted rows of the list, decide what delete_roi() removes.
void AbstractActiveManipulator::select(const QString& name) {
  for (ShapeRecord& record : records_) {
    record.selected = record.name == name;
    for (AnalyticsShape* shape : record.shapes) shape->set_edit_selected(record.selected);
    update_fill(record);
  }
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    if (item->data(Qt::UserRole).toString() == name) list_->setCurrentItem(item);
  }
}

// Strings the points of all the record's shapes together, in shape order, under one key. Passing
// this as origin matters: taken for a foreign change, the notification would make reload_ui()
// delete the shape whose edit_finished is still being handled.
void AbstractActiveManipulator::save_cords(const ShapeRecord& record) {
  auto* doc = document();
  if (!doc) return;
  QList<QPointF> points;
  for (const AnalyticsShape* shape : record.shapes) points << shape->scene_points();
  if (!doc->has_section(section_)) doc->add_section(section_);
  doc->set(section_, record.prop_name, format_cords(points, context_->img_size));
  doc->notify_changed(section_, this);
}

// Labels and configuration are brought up to date only at the end of an edit; until then
// geometry_changed refreshes just the fill.
void AbstractActiveManipulator::on_shape_finished(const QString& name) {
  ShapeRecord* record = record_named(name);
  if (!record) return;
  place_labels(*record);
  update_fill(*record);
  save_cords(*record);
}

void AbstractActiveManipulator::add_new_roi() {
  auto* doc = document();
  if (!doc || !context_->dialogs.ask_new_name) return;
  const QString list_name = kind_info(kind_).list_name;
  const std::optional<QString> name =
      context_->dialogs.ask_new_name(QStringLiteral("Add new %1").arg(list_name), list_name);
  if (!name || !is_valid_new_rule_name(*name)) return;
  const QString key = rule_key(rule_prefix_, *name);
  // Compared in the form rule_key() gives the name, as that is what the records hold; an existing
  // rule is left alone.
  if (record_named(key.mid(rule_prefix_.size()))) return;
  if (!doc->has_section(section_)) doc->add_section(section_);
  doc->set(section_, key, format_cords(default_points(context_->img_size), context_->img_size));
  doc->set(section_, ENABLE_KEY, 1);
  // Redrawn directly, since on_config_changed() skips this object's own notification.
  reload_ui();
  doc->notify_changed(section_, this);
}

void AbstractActiveManipulator::delete_roi() {
  auto* doc = document();
  const ShapeRecord* selected = nullptr;
  for (const ShapeRecord& record : records_)
    if (record.selected) selected = &record;
  if (!doc || !selected || !doc->has_section(section_)) return;
  // Copied first: a reload while the question is open would destroy the record behind the pointer.
  const QString name = selected->name;
  const QString key = selected->prop_name;
  if (!context_->dialogs.confirm ||
      !context_->dialogs.confirm(QStringLiteral("Delete confirmation"), delete_question(name)))
    return;
  doc->remove_option(section_, key);
  reload_ui();
  // records_ reflects the deletion only after reload_ui(), so this test has to follow it.
  if (records_.isEmpty()) doc->set(section_, ENABLE_KEY, 0);
  doc->notify_changed(section_, this);
}

// Coordinates are not copied from the old option: that is removed, and save_cords() writes the
// shapes' current points under the new key. False means nothing was changed, and on_item_changed()
// then puts the old text back.
bool AbstractActiveManipulator::rename(const QString& old_name, const QString& new_name) {
  ShapeRecord* record = record_named(old_name);
  auto* doc = document();
  if (!record || !doc) return false;
  if (!is_valid_rename(new_name)) {
    if (context_->dialogs.error) context_->dialogs.error(QStringLiteral("Error"), WARN_ALNUM);
    return false;
  }
  if (doc->has_section(section_)) doc->remove_option(section_, record->prop_name);
  const QString key = rule_key(rule_prefix_, new_name);
  const QString stored_name = key.mid(rule_prefix_.size());
  // A rule that already has the new name is overwritten; its drawing goes
  // with the next reload, after the list has finished editing the item.
  const ShapeRecord* clash = record_named(stored_name);
  const bool overwrites = clash && clash != record;
  record = record_named(old_name);
  record->name = stored_name;
  record->prop_name = key;
  const QStringList texts = label_texts(record->name);
  for (int i = 0; i < record->labels.size(); ++i) record->labels[i]->setText(texts.value(i));
  place_labels(*record);
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    if (item->data(Qt::UserRole).toString() != old_name) continue;
    // setData() and setText() can each emit itemChanged, which could start a second rename while
    // the text and the stored name still differ.
    const QSignalBlocker blocker(list_);
    item->setData(Qt::UserRole, stored_name);
    item->setText(stored_name);
  }
  save_cords(*record);
  if (overwrites)
    QMetaObject::invokeMethod(this, &AbstractActiveManipulator::reload_ui, Qt::QueuedConnection);
  return true;
}

void AbstractActiveManipulator::on_item_changed(QListWidgetItem* item) {
  const QString old_name = item->data(Qt::UserRole).toString();
  const QString new_name = item->text();
  if (new_name == old_name) return;
  if (!rename(old_name, new_name)) {
    const QSignalBlocker blocker(list_);
    item->setText(old_name);
  }
}

// Shapes receive the flag only in draw(), so they are all rebuilt.
void AbstractActiveManipulator::set_active(bool active) {
  active_ = active;
  reload_ui();
}

void AbstractActiveManipulator::on_config_changed(const QString& name, const QString& section,
                                                  QObject* origin) {
  if (stopped_ || origin == this || name != context_->analytics_name || section != section_) return;
  reload_ui();
}

void AbstractActiveManipulator::stop() {
  clear_shapes();
  // From here document() gives null, so even a reload_ui() queued by rename() draws nothing.
  stopped_ = true;
  disconnect(context_->manager, nullptr, this, nullptr);
}

}  // namespace corvexa::pipelines
