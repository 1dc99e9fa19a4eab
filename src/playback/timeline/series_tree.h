#pragma once
// The left panel of a timeline: the cursor time, a search field with expand
// and collapse buttons, and the tree of loaded series whose rows the bar area
// draws beside. Reloads keep what the user expanded, collapsed, selected or
// filtered out, by item key. Event-loop thread only.

#include <QHash>
#include <QList>
#include <QWidget>

#include "api/series_map.h"
#include "playback/timeline/timeline_data.h"

class QLabel;
class QLineEdit;
class QModelIndex;
class QToolButton;
class QTreeView;

namespace corvexa::playback {

class SeriesTreeModel;

class SeriesTree : public QWidget {
  Q_OBJECT
public:
  SeriesTree(bool pipeline_mode, bool read_only, QWidget* parent = nullptr);

  void rebuild(const api::SeriesMap& series);
  void set_cursor_time(double seconds);
  // The header stands level with the time bar.
  void set_header_height(int height);

  // Rows not hidden, in tree order (collapsed branches' items excluded),
  // without those wholly above the viewport.
  QList<RowEntry> row_entries() const;
  // Every item the search leaves shown, in tree order, whatever is expanded
  // (the compact bar area draws these; coordinates are left 0).
  QList<RowEntry> shown_entries() const;
  // The top of the tree's viewport within this panel.
  int viewport_top() const;

  QTreeView* view() const { return view_; }
  SeriesTreeModel* model() const { return model_; }
  QLineEdit* search_field() const { return search_; }
  QToolButton* expand_button() const { return expand_button_; }
  QToolButton* collapse_button() const { return collapse_button_; }
  QString caption_text() const;
  // The cursor time as shown: the detailed text without its hundredths, and
  // the hundredths.
  QString cursor_main_text() const;
  QString cursor_hundredths_text() const;

protected:
  bool event(QEvent* event) override;

Q_SIGNALS:
  // The drawn rows may have moved or changed their look.
  void rows_changed();
  void scrolled(int value);

private:
  struct ItemState {
    bool expanded = true;
    bool selected = false;
    bool hidden = false;
  };

  QWidget* build_header(bool read_only);
  QWidget* build_toolbar();
  QToolButton* make_button(QWidget* parent, const char* name, const QString& tool_tip);
  void reload_icons();
  void build_view();
  void apply_search(const QString& text);
  void expand_one_level();
  void collapse_all();
  QHash<api::SeriesKey, ItemState> save_states() const;
  void restore_states(const QHash<api::SeriesKey, ItemState>& states);
  template <typename Visit>
  void for_each_index(const QModelIndex& parent, const Visit& visit) const;
  RowEntry entry(const QModelIndex& index) const;

  bool pipeline_mode_;
  int expand_depth_ = 0;
  SeriesTreeModel* model_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* cursor_main_ = nullptr;
  QLabel* cursor_hundredths_ = nullptr;
  QLineEdit* search_ = nullptr;
  QToolButton* expand_button_ = nullptr;
  QToolButton* collapse_button_ = nullptr;
  QTreeView* view_ = nullptr;
};

}  // namespace corvexa::playback
