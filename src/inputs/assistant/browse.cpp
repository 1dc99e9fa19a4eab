/*
 * Turns hand-typed fields and a product-sheet entry into one camera URL. An edit of host, port,
 * user or password goes to compose, which joins those fields with suffix_, the part that has no
 * field of its own and is set by take_apart, model_clicked and model_typed. Code that fills these
 * fields itself raises taking_apart_ first, so that a half-filled set is not announced.
 */
#include "inputs/assistant/browse.h"

#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "inputs/assistant/camera_url.h"
#include "inputs/assistant/product_sheet.h"

namespace corvexa::inputs {

namespace {

constexpr int PORT_FIELD_WIDTH = 60;
constexpr int PORT_MAXIMUM = 65353;
constexpr const char* DEFAULT_RTSP_PORT = "554";

QLineEdit* named_line_edit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  return edit;
}

}  // namespace

Browse::Browse(const QString& product_sheet_path, QWidget* parent)
    : QWidget(parent), product_sheet_path_(product_sheet_path) {
  host_ = named_line_edit("host", this);
  port_ = named_line_edit("port", this);
  port_->setFixedWidth(PORT_FIELD_WIDTH);
  // The validator limits what is typed; setText passes it by, so take_apart can still show the
  // "-1" of a URL without a port.
  port_->setValidator(new QIntValidator(0, PORT_MAXIMUM, port_));
  user_ = named_line_edit("username", this);
  password_ = named_line_edit("password", this);
  password_->setEchoMode(QLineEdit::Password);
  brand_ = named_line_edit("brand", this);
  auto* completer = new QCompleter(product_sheet_brands(product_sheet_path_), brand_);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  brand_->setCompleter(completer);
  model_ = named_line_edit("model", this);
  models_ = new QListWidget(this);
  models_->setObjectName(QStringLiteral("models"));

  auto* address = new QHBoxLayout;
  address->addWidget(host_);
  address->addWidget(new QLabel(QStringLiteral(":"), this));
  address->addWidget(port_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Host : Port"), address);
  form->addRow(QStringLiteral("Username"), user_);
  form->addRow(QStringLiteral("Password"), password_);
  form->addRow(QStringLiteral("Brand"), brand_);
  form->addRow(QStringLiteral("Camera model"), model_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Manual setup of URI"), this));
  layout->addLayout(form);
  layout->addWidget(models_);

  for (QLineEdit* field : {host_, port_, user_, password_})
    connect(field, &QLineEdit::textChanged, this, &Browse::compose);
  connect(brand_, &QLineEdit::textChanged, this, &Browse::brand_typed);
  connect(models_, &QListWidget::itemClicked, this, &Browse::model_clicked);
  // editingFinished comes on Return or loss of focus, so a half-typed model name looks nothing up.
  connect(model_, &QLineEdit::editingFinished, this, &Browse::model_typed);
}

void Browse::take_apart(const QString& url) {
  const CameraUrlParts parts = take_camera_url_apart(url);
  // Each setText that changes a field emits textChanged at once; without the flag the first would
  // announce the new host with the old port, credentials and suffix.
  taking_apart_ = true;
  host_->setText(parts.host);
  port_->setText(parts.port);
  user_->setText(parts.user);
  password_->setText(parts.password);
  suffix_ = parts.suffix;
  taking_apart_ = false;
}

void Browse::brand_typed(const QString& brand) {
  models_->clear();
  // Rows keep the order product_sheet_models returns, because model_clicked uses the row as an
  // index into the same list.
  for (const CameraModel& model : product_sheet_models(product_sheet_path_, brand))
    models_->addItem(model.version);
}

void Browse::model_clicked(QListWidgetItem* item) {
  const int row = models_->row(item);
  model_->setText(item->text());
  // List items hold only the name, so the suffix and port need a new lookup.
  const QList<CameraModel> models = product_sheet_models(product_sheet_path_, brand_->text());
  // The row, not the name: two entries of a brand may share a model name.
  if (row < 0 || row >= models.size() || models[row].version != item->text()) return;
  suffix_ = models[row].suffix;
  // The port's own change is held back and compose is called once below, which also announces the
  // new suffix when the port text stays the same.
  taking_apart_ = true;
  port_->setText(models[row].port.isEmpty() ? QLatin1String(DEFAULT_RTSP_PORT) : models[row].port);
  taking_apart_ = false;
  compose();
}

void Browse::model_typed() {
  const QString typed = model_->text();
  bool found = false;
  for (const CameraModel& model : product_sheet_models(product_sheet_path_, brand_->text())) {
    if (model.version != typed) continue;
    found = true;
    suffix_ = model.suffix;
    if (!model.port.isEmpty()) {
      taking_apart_ = true;
      port_->setText(model.port);
      taking_apart_ = false;
    }
  }
  // An unknown name leaves suffix_, the port and the URL as they were.
  if (!found) return;
  const QList<QListWidgetItem*> items = models_->findItems(typed, Qt::MatchExactly);
  if (!items.isEmpty()) {
    // Selecting the row in code emits no itemClicked, so model_clicked does not run as well.
    models_->setCurrentItem(items.first());
    models_->scrollToItem(items.first(), QAbstractItemView::PositionAtTop);
  }
  compose();
}

void Browse::compose() {
  if (taking_apart_) return;
  Q_EMIT url_composed(compose_camera_url(
      {user_->text(), password_->text(), host_->text(), port_->text(), suffix_}));
}

}  // namespace corvexa::inputs
