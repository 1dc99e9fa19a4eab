#pragma once
// The assistant's manual panel: host, port, credentials and a camera model
// picked from the product sheet, composed into the stream URL it announces.
// Event-loop thread only.

#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace corvexa::inputs {

class Browse : public QWidget {
  Q_OBJECT
public:
  explicit Browse(const QString& product_sheet_path, QWidget* parent = nullptr);

  // Fills the fields from a URL without composing it again (an empty URL
  // clears them).
  void take_apart(const QString& url);

Q_SIGNALS:
  void url_composed(const QString& url);

private:
  void brand_typed(const QString& brand);
  void model_clicked(QListWidgetItem* item);
  void model_typed();
  void compose();

  QString product_sheet_path_;
  QLineEdit* host_ = nullptr;
  QLineEdit* port_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* brand_ = nullptr;
  QLineEdit* model_ = nullptr;
  QListWidget* models_ = nullptr;
  QString suffix_;
  // While the fields are filled from a URL, their changes compose nothing.
  bool taking_apart_ = false;
};

}  // namespace corvexa::inputs
