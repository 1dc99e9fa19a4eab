/*
 * Builds two scrolling tabs of model tiles and reports one choice through a callback. A reload
 * fetches both reference lists and rebuilds the tiles; a click on a tile goes to select_only(),
 * and "Ok" reads the choice back from the tiles. The selection lives in the tiles alone, so a
 * reload keeps only the one its caller passes in.
 */
#include "pipelines/models/model_select_widget.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "config/configuration_manager.h"
#include "pipelines/models/model_config.h"
#include "pipelines/models/model_small_widget.h"

namespace corvexa::pipelines {

ModelSelectWidget::ModelSelectWidget(QWidget* parent, Completion done, bool classifiers)
    : QFrame(parent),
      done_(std::move(done)),
      classifiers_(classifiers),
      tabs_(new QTabWidget(this)),
      ok_(new QPushButton(tr("Ok"), this)) {
  setObjectName("ModelSelectWidget");
  setMinimumWidth(MIN_WIDTH);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  common_list_ = add_tab(tr("Common models"));
  customized_list_ = add_tab(tr("Customized models"));
  layout->addWidget(ok_, 0, Qt::AlignRight);
  // The selection is read at the moment of the click; with no tile selected the completion
  // receives an empty optional.
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (done_) done_(selected_reference());
  });
}

QVBoxLayout* ModelSelectWidget::add_tab(const QString& title) {
  auto* scroll = new QScrollArea(tabs_);
  scroll->setWidgetResizable(true);
  scroll->setFixedHeight(TAB_HEIGHT);
  auto* holder = new QWidget(scroll);
  auto* list = new QVBoxLayout(holder);
  // The stretch is the list's last item from the start, and fill() relies on that for its insert
  // position.
  list->addStretch(1);
  scroll->setWidget(holder);
  tabs_->addTab(scroll, title);
  return list;
}

void ModelSelectWidget::fill(QVBoxLayout* list, QList<ModelSmallWidget*>& tiles,
                             const QStringList& references, const QString& selected_reference) {
  // Deletion waits for the event loop, so a reload from inside a signal handler does not destroy a
  // widget still in use. Clearing the list at once hides the old tiles from selected_reference().
  for (ModelSmallWidget* tile : std::as_const(tiles)) tile->deleteLater();
  tiles.clear();
  const auto type = classifiers_ ? config::ModelType::CLASSIFICATION : config::ModelType::DETECTION;
  // Inserting at count() - 1 keeps the given order: with two tiles and the stretch, count() is 3
  // and the third tile gets index 2.
  for (const QString& reference : references) {
    auto* tile = new ModelSmallWidget(reference, type, false, nullptr, list->parentWidget());
    // If the selected reference is in neither list, no tile is marked.
    tile->set_selected(reference == selected_reference);
    connect(tile, &ModelSmallWidget::clicked, this, &ModelSelectWidget::select_only);
    // Before the stretch, which keeps the tiles at the top.
    list->insertWidget(list->count() - 1, tile);
    tiles << tile;
  }
}

void ModelSelectWidget::reload_ui(config::ConfigurationManager* manager,
                                  const QString& selected_reference) {
  // Without a manager both lists are empty, which clears the tabs.
  const ModelChoices choices = manager ? model_choices(*manager, classifiers_) : ModelChoices{};
  fill(common_list_, common_tiles_, choices.common, selected_reference);
  fill(customized_list_, customized_tiles_, choices.customized, selected_reference);
}

void ModelSelectWidget::select_only(ModelSmallWidget* chosen) {
  for (auto* tiles : {&common_tiles_, &customized_tiles_})
    for (ModelSmallWidget* tile : std::as_const(*tiles)) tile->set_selected(tile == chosen);
}

std::optional<QString> ModelSelectWidget::selected_reference() const {
  for (const auto* tiles : {&common_tiles_, &customized_tiles_})
    for (const ModelSmallWidget* tile : *tiles)
      if (tile->is_selected()) return tile->model_path_name();
  return std::nullopt;
}

void ModelSelectWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ModelSelectWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace corvexa::pipelines
