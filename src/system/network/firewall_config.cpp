/*
 * Shows the device firewall's report and lets the user enable the firewall. Each report passes
 * through set_ufw_data(), which derives the button from it. A click calls the supplied enable
 * function, and its answer is journaled and starts the timer that emits refresh_requested(). The
 * widget fetches nothing itself: its owner answers that signal with a new report.
 */
#include "system/network/firewall_config.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/stylable.h"

namespace corvexa::system {

FirewallConfig::FirewallConfig(EnableFirewall enable,
                               std::function<void(const QString& line)> journal, QWidget* parent)
    : QWidget(parent), enable_(std::move(enable)), journal_(std::move(journal)) {
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(QStringLiteral("<b>Current status<b>"), this);
  auto* box_layout = new QVBoxLayout(box);
  report_ = new QPlainTextEdit(box);
  report_->setReadOnly(true);
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Three points below the widget's font, 10 giving 7. The floor of 1 matters for a font sized in
  // pixels, whose pointSize() is -1.
  mono.setPointSize(std::max(1, font().pointSize() - 3));
  report_->setFont(mono);
  box_layout->addWidget(report_, 1);
  button_ = new QPushButton(box);
  box_layout->addWidget(button_);
  layout->addWidget(box);
  // One signal per start; a start while it is running begins the delay anew.
  refresh_.setSingleShot(true);
  refresh_.setInterval(REFRESH_DELAY);
  connect(&refresh_, &QTimer::timeout, this, &FirewallConfig::refresh_requested);
  connect(button_, &QPushButton::clicked, this, &FirewallConfig::enable_ufw);
  // Gives the button its text and disabled state before the first report.
  set_ufw_data(std::nullopt);
}

void FirewallConfig::set_ufw_data(const std::optional<QString>& text) {
  current_ = FirewallReport(text);
  report_->setPlainText(text.value_or(QString()));
  show_button(current_.button());
}

void FirewallConfig::show_button(const FirewallButton& button) {
  button_->setText(button.text);
  button_->setEnabled(button.enabled);
  set_stylable_element_property(button_, "style_type", button_style_name(button.style));
}

void FirewallConfig::enable_ufw() {
  // Checked here as well as through the button's state, since this method can be called directly.
  if (current_.state() != FirewallReport::State::not_active || !enable_) return;
  // Blocks a second request while the first is unanswered.
  button_->setEnabled(false);
  set_stylable_element_property(button_, "busy", "true");
  // The answer may arrive after the widget is destroyed; the guarded pointer then makes the
  // callback do nothing.
  QPointer<FirewallConfig> self(this);
  enable_([self](const std::optional<EnableAnswer>& answer) {
    if (!self) return;
    if (self->journal_) {
      self->journal_(answer ? QStringLiteral("Device firewall enabled with status: %1 %2")
                                  .arg(answer->status, answer->message)
                            : QStringLiteral("Error: Failed to enable device firewall"));
    }
    set_stylable_element_property(self->button_, "busy", "false");
    // Drawn from the last report, not from the answer, so after a success the button changes only
    // when a refreshed report arrives. The refresh is started after a failure too.
    self->show_button(self->current_.button());
    self->refresh_.start();
  });
}

}  // namespace corvexa::system
