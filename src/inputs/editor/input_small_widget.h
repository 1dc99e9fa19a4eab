#pragma once
// One input as a tile: its name, its picture (the stream's background for
// video files and RTSP, else the type's icon), the recording marks, and the
// tooltip with name, type, state and id. Clicks toggle the selection and are
// announced; the owner decides what a selection means. Style properties
// "enable", "problem" and "selected" follow the input.
// Event-loop thread only.

#include <QFrame>
#include <QPointer>
#include <QSize>
#include "config/configuration_manager.h"
#include "widgets/click_gesture.h"

class QLabel;

namespace corvexa::inputs {

struct InputTileData {
  QString input_id;
  QString input_name;
  int input_type = 0;
  bool enable = false;
  bool recording = false;
  bool smart_recording = false;
  bool problem = false;
};

class InputSmallWidget : public QFrame {
  Q_OBJECT
public:
  static constexpr QSize DEFAULT_SIZE{148, 148};

  // The manager is where the background pictures are looked up (may be none).
  InputSmallWidget(const InputTileData& data, config::ConfigurationManager* manager,
                   bool selectable = true, QSize preferred_size = DEFAULT_SIZE,
                   QWidget* parent = nullptr);

  const InputTileData& data() const { return data_; }
  const QString& input_id() const { return data_.input_id; }
  QSize preferred_size() const { return preferred_size_; }
  QSize icon_size() const { return preferred_size_ / 2; }
  bool is_selected() const { return selected_; }
  bool is_selectable() const { return selectable_; }
  // Shows the selection without announcing it.
  void set_selected(bool selected);
  // Shows new values in place; the icon is drawn again.
  void update_data(const InputTileData& data);

  QLabel* name_label() const { return name_; }
  QLabel* icon_label() const { return icon_; }
  QLabel* rec_label() const { return rec_; }
  QLabel* smart_rec_label() const { return smart_rec_; }
  // Whether the icon shows the stream's background picture.
  bool shows_background() const { return shows_background_; }

Q_SIGNALS:
  void selection_changed(InputSmallWidget* tile, bool selected);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void show_data();
  void draw_icon();

  InputTileData data_;
  QPointer<config::ConfigurationManager> manager_;
  bool selectable_;
  QSize preferred_size_;
  bool selected_ = false;
  bool shows_background_ = false;
  ClickGesture click_;
  bool showing_ = false;  // own property changes restyle; the icon is drawn once after
  QLabel* name_;
  QLabel* icon_;
  QLabel* rec_;
  QLabel* smart_rec_;
};

}  // namespace corvexa::inputs
