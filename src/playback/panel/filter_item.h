#pragma once
// One selectable tile of the search filters: shows a text and carries a value
// (a metric name or a label value) with the dynamic property metric_type (the
// metric name, or the label the value belongs to). A left click toggles it;
// selected, it takes its colour group's colour, otherwise it is transparent.
// Event-loop thread only.

#include <QLabel>
#include <QString>

namespace corvexa::playback {

inline constexpr const char* METRIC_TYPE_PROPERTY = "metric_type";

class FilterItem : public QLabel {
  Q_OBJECT
public:
  FilterItem(const QString& text, const QString& data, const QString& metric_type,
             QWidget* parent = nullptr);

  const QString& data() const { return data_; }
  QString metric_type() const;
  bool is_selected() const { return selected_; }
  // Changes the look only; toggled is for the user's clicks.
  void set_selected(bool selected);
  // The background the tile has now.
  QString background() const;

Q_SIGNALS:
  void toggled(bool selected);

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void apply_look();

  QString data_;
  bool selected_ = false;
};

}  // namespace corvexa::playback
