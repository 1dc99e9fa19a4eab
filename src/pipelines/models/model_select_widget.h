#pragma once
// The model chooser shown in a drop-down menu: the tabs "Common models" and
// "Customized models" with one tile per model file, and "Ok", which hands the
// selected reference (or nothing) to the completion. One tile is selected at
// most, across both tabs. Clicks inside stay inside, so the menu stays open.
// Event-loop thread only.

#include <QFrame>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

class ModelSmallWidget;

class ModelSelectWidget : public QFrame {
  Q_OBJECT
public:
  using Completion = std::function<void(const std::optional<QString>& reference)>;

  static constexpr int MIN_WIDTH = 450;
  static constexpr int TAB_HEIGHT = 250;

  ModelSelectWidget(QWidget* parent, Completion done, bool classifiers);

  void reload_ui(config::ConfigurationManager* manager, const QString& selected_reference);
  std::optional<QString> selected_reference() const;

  const QList<ModelSmallWidget*>& common_tiles() const { return common_tiles_; }
  const QList<ModelSmallWidget*>& customized_tiles() const { return customized_tiles_; }
  QTabWidget* tabs() const { return tabs_; }
  QPushButton* ok_button() const { return ok_; }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QVBoxLayout* add_tab(const QString& title);
  void fill(QVBoxLayout* list, QList<ModelSmallWidget*>& tiles, const QStringList& references,
            const QString& selected_reference);
  void select_only(ModelSmallWidget* chosen);

  Completion done_;
  bool classifiers_;
  QTabWidget* tabs_;
  QVBoxLayout* common_list_;
  QVBoxLayout* customized_list_;
  QPushButton* ok_;
  QList<ModelSmallWidget*> common_tiles_;
  QList<ModelSmallWidget*> customized_tiles_;
};

}  // namespace corvexa::pipelines
