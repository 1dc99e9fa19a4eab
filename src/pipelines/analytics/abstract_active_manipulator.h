#pragma once
// The list of one kind's rules of a stream and their shapes on the drawing
// view: drawing them from the editor section, selecting, adding, deleting,
// renaming, and storing a shape when a drag ends. The kinds supply how their
// shapes are built. Event-loop thread only.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <optional>

#include "pipelines/analytics/analytics_constants.h"

class QGraphicsPathItem;
class QGraphicsSimpleTextItem;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace corvexa::config {
class RawConfigParserNotifable;
}

namespace corvexa::pipelines {

class AnalyticsShape;
struct AnalyticsEditorContext;

class AbstractActiveManipulator : public QWidget {
  Q_OBJECT
public:
  // One drawn rule.
  struct ShapeRecord {
    QString name;
    QColor color;
    QString prop_name;
    bool selected = false;
    QList<AnalyticsShape*> shapes;           // in the order their points are stored
    QList<QGraphicsSimpleTextItem*> labels;  // one per shape
    QGraphicsPathItem* fill = nullptr;       // regions only, while selected
  };

  AbstractActiveManipulator(AnalyticsEditorContext* context, AnalyticsKind kind,
                            QWidget* parent = nullptr);
  ~AbstractActiveManipulator() override;

  void reload_ui();
  void add_new_roi();
  void delete_roi();
  void set_active(bool active);
  bool is_active() const { return active_; }
  // Writes the record's points to its key and notifies the section.
  void save_cords(const ShapeRecord& record);
  // The points of a stored value, checked for this kind; nothing when it
  // cannot be drawn.
  std::optional<QList<QPointF>> parse_cords(const QString& text) const;
  void stop();

  // Selects the rule for editing; an unknown name selects none.
  void select(const QString& name);
  // Renames a rule as the list's editing does; false when refused.
  bool rename(const QString& old_name, const QString& new_name);

  const QList<ShapeRecord>& records() const { return records_; }
  QListWidget* list() const { return list_; }
  QPushButton* add_button() const { return add_; }
  QPushButton* delete_button() const { return delete_; }
  const QString& section() const { return section_; }

protected:
  const AnalyticsEditorContext& context() const { return *context_; }
  AnalyticsKind kind() const { return kind_; }
  int alpha() const { return active_ ? ACTIVE_ALPHA : INACTIVE_ALPHA; }
  // The shapes of a rule from its points; empty when they do not fit.
  virtual QList<AnalyticsShape*> create_shapes(const QList<QPointF>& points) const = 0;
  virtual QStringList label_texts(const QString& name) const = 0;
  // Where a new rule is drawn in a space of that size.
  virtual QList<QPointF> default_points(const QSize& space) const = 0;
  // The fewest corners of a shape of this kind.
  virtual int min_points() const = 0;
  virtual QString delete_question(const QString& name) const = 0;
  // Regions show their fill while selected.
  virtual void update_fill(ShapeRecord&) {}
  config::RawConfigParserNotifable* document() const;

private:
  void build_ui();
  QColor take_colour();
  void draw(const QString& key, const QString& value);
  void clear_shapes();
  ShapeRecord* record_named(const QString& name);
  void place_labels(ShapeRecord& record);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);
  void on_item_changed(QListWidgetItem* item);
  void on_shape_finished(const QString& name);

  AnalyticsEditorContext* context_;
  AnalyticsKind kind_;
  QString section_;
  QString rule_prefix_;
  QList<ShapeRecord> records_;
  QList<QColor> reuse_;  // colours given back by a reload, oldest first
  QListWidget* list_;
  QPushButton* add_;
  QPushButton* delete_;
  bool active_ = false;
  bool stopped_ = false;
  bool filling_list_ = false;
};

}  // namespace corvexa::pipelines
