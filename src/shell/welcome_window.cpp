/*
 * Builds the welcome page as two equally wide halves on a painted backdrop, and opens it as a
 * single tab. open_welcome_window derives an id from the title and either focuses the tab with
 * that id or adds a new window. The window's constructor draws and loads a picture before build(),
 * because get_main_area_widget hands that picture to the backdrop. The quick steps hold no pointer
 * to the shell; each click looks it up again and does nothing when there is none.
 */
#include "shell/welcome_window.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <functional>

#include "core/resource_names.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "shell/help_browser.h"
#include "shell/help_engine.h"
#include "shell/help_shortcut.h"
#include "shell/left_navigation.h"
#include "shell/main_area.h"
#include "shell/shell_window.h"
#include "shell/version_check_widget.h"
#include "shell/window_openers.h"
#include "widgets/fonts.h"
#include "widgets/stylable.h"

namespace corvexa::shell {

namespace {

Q_LOGGING_CATEGORY(lc_welcome, "app.shell.welcome")

constexpr int MAX_BACKGROUND_WIDTH = 2000;
// The picture starts at about 45% of the width, left of the gradient's 50% stop, so its left edge
// lies under the part still filled with the base colour.
constexpr double PICTURE_SHARE = 0.55;
constexpr int QUICK_STEP_SIZE = 54;
constexpr int WELCOME_HELP_MIN_HEIGHT = 300;

// The welcome page's backdrop: the picture in the right part of the tab under
// a gradient from the palette's base colour that lets the picture show
// through on the right only.
class WelcomeBackground : public QWidget {
public:
  WelcomeBackground(const QImage& picture, QWidget* parent) : QWidget(parent), picture_(picture) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The picture has to come first, as the gradient is laid over it. Without a picture the
    // gradient alone fills the page.
    paint_picture(painter);
    QLinearGradient fade(0, 0, width(), 0);
    const QColor base = palette().color(QPalette::Base);
    // The same colour with alpha 0, so only the opacity changes between the stops: full at 50% of
    // the width, half at 65%, none from 80% on.
    QColor clear = base;
    clear.setAlpha(0);
    fade.setColorAt(0.0, base);
    fade.setColorAt(0.5, base);
    fade.setColorAt(0.8, clear);
    fade.setColorAt(1.0, clear);
    painter.fillRect(rect(), fade);
  }

private:
  void paint_picture(QPainter& painter) {
    if (picture_.isNull()) return;
    const int left = int(width() * (1.0 - PICTURE_SHARE));
    // The width is what remains after left was rounded down, so the area reaches the right edge
    // without a gap.
    const QRect area(left, 0, width() - left, height());
    if (area.isEmpty()) return;
    // Scaled up only when the area outgrows it, then cut from the centre.
    if (area.width() > shown_.width() || area.height() > shown_.height() || shown_.isNull()) {
      // Measured against and scaled from the original, so repeated enlarging does not blur an
      // already scaled copy. A 1000x600 picture for an 1100x500 area becomes 1100x660, and the cut
      // then starts at (0, 80).
      const bool larger = area.width() > picture_.width() || area.height() > picture_.height();
      shown_ = larger ? picture_.scaled(area.size(), Qt::KeepAspectRatioByExpanding,
                                        Qt::SmoothTransformation)
                      : picture_;
    }
    const QRect cut(
        QPoint((shown_.width() - area.width()) / 2, (shown_.height() - area.height()) / 2),
        area.size());
    // The cut has the area's size, so drawing does no scaling of its own. shown_ is at least as
    // large as the area both ways, which keeps the cut inside it.
    painter.drawImage(area, shown_, cut);
  }

  QImage picture_;
  // The picture as last prepared for painting. It is kept when the area shrinks, so an 1100x660
  // copy also serves a 900x500 area, cut from (100, 80).
  QImage shown_;
};

QWidget* create_quick_step(QWidget* parent, const QString& object_name, const QString& caption,
                           std::function<void()> action) {
  auto* step = new QWidget(parent);
  auto* box = new QVBoxLayout(step);
  box->setContentsMargins(2, 2, 2, 2);
  QPushButton* button =
      create_stylable_button(object_name, QUICK_STEP_SIZE, QUICK_STEP_SIZE, std::move(action));
  // The factory call above is given no parent, so the button is attached to the step here.
  button->setParent(step);
  button->setToolTip(caption);
  auto* label = new QLabel(caption, step);
  QFont small = label->font();
  // Bounded because setPointSize needs a positive size.
  small.setPointSize(std::max(1, small.pointSize() - 2));
  label->setFont(small);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  label->setToolTip(caption);
  box->addWidget(button, 0, Qt::AlignHCenter);
  box->addWidget(label);
  return step;
}

// The device management tab is chosen by its colour, as every main-area
// window does, and the device tree is then filtered with the words.
void show_device_management(const QString& filter = {}) {
  ShellWindow* shell = find_shell_window();
  if (!shell) return;
  if (MainArea* area = shell->get_main_area()) Q_EMIT area->main_window_changed(SETTINGS_COLOR);
  // An empty filter only switches the tab and leaves the device tree as it is. The tree is
  // filtered even when the shell has no main area.
  if (!filter.isEmpty() && shell->get_left_navigation())
    shell->get_left_navigation()->autoselect(filter);
}

QImage load_background(const QString& path) {
  QImage picture(path);
  if (picture.isNull()) {
    qCWarning(lc_welcome).noquote() << "Cannot read the welcome picture" << path;
    return picture;
  }
  // Halved once, not fitted to the limit: 2400x1600 becomes 1200x800, while a picture exactly 2000
  // wide stays as it is.
  if (picture.width() > MAX_BACKGROUND_WIDTH)
    picture = picture.scaled(picture.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return picture;
}

}  // namespace

QStringList welcome_background_candidates() {
  QStringList found;
  for (const char* name : {"img/calm.jpg", "img/calm4.jpg", "img/calm5.jpg", "img/calm6.jpg"}) {
    const QString path = application_path(name);
    // Only existence is tested; a file that cannot be decoded stays in the draw and gives a null
    // picture later.
    if (QFileInfo::exists(path)) found.append(path);
  }
  return found;
}

QString welcome_title() {
  const QString site = get_settings_ui_value(PRODUCT_SITE_KEY, DEFAULT_PRODUCT_SITE).toString();
  return QStringLiteral("Welcome to Corvexa\u2122 - %1").arg(site);
}

WelcomeWindow2::WelcomeWindow2(const QJsonObject& config, QWidget* parent)
    : MainAreaWindow(config, WELCOME_ICON, parent) {
  set_window_name(config.value("name").toString());
  set_help_key(this, HELP_WELCOME);
  const QStringList candidates = welcome_background_candidates();
  if (!candidates.isEmpty()) {
    // bounded(n) gives 0 to n-1, so the list must not be empty here. The path is stored before
    // loading and therefore also names a picture that could not be read.
    background_path_ = candidates.at(QRandomGenerator::global()->bounded(int(candidates.size())));
    background_ = load_background(background_path_);
  }
  build();
}

QWidget* WelcomeWindow2::get_main_area_widget() {
  auto* page = new WelcomeBackground(background_, this);
  auto* box = new QHBoxLayout(page);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  // Equal stretch factors split the page in the middle, where the gradient begins to clear.
  box->addWidget(create_left_half(page), 1);
  box->addWidget(create_right_half(page), 1);
  return page;
}

QWidget* WelcomeWindow2::create_left_half(QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName("roundedPanel");
  panel->setFrameShape(QFrame::StyledPanel);
  auto* box = new QVBoxLayout(panel);
  // Spare height is shared 1 to 2 between this gap and the help page; the quick steps and the
  // version check get no stretch.
  box->addStretch(1);
  auto* help = new HelpBrowserStyled(HELP_WELCOME, panel);
  help->setMinimumHeight(WELCOME_HELP_MIN_HEIGHT);
  box->addWidget(help, 2);
  box->addWidget(create_quick_steps(panel));
  box->addWidget(new VersionCheckWidget(panel));
  return panel;
}

QWidget* WelcomeWindow2::create_right_half(QWidget* parent) {
  auto* half = new QWidget(parent);
  auto* box = new QVBoxLayout(half);
  box->addStretch(1);
  // When no version is known the label is left out and the half holds only the stretch.
  if (const std::optional<QString> version = get_version_info()) {
    auto* label = new QLabel(*version, half);
    label->setObjectName("styledLabel");
    box->addWidget(label, 0, Qt::AlignRight | Qt::AlignBottom);
  }
  return half;
}

QWidget* WelcomeWindow2::create_quick_steps(QWidget* parent) {
  auto* steps = new QGroupBox("Quick steps", parent);
  steps->setObjectName("roundedPanel");
  auto* row = new QHBoxLayout(steps);
  QWidget* online = create_quick_step(steps, "welcomeOnline", "Login or signup", nullptr);
  // Signing in comes with the online account; till then the whole step,
  // its caption included, is visibly off.
  online->setEnabled(false);
  online->setToolTip(tr("Signing in to an online account is not available yet"));
  // The button and the caption got tooltips of their own in create_quick_step, which would hide
  // the one set on the step, so they are overwritten too.
  for (QWidget* part : online->findChildren<QWidget*>()) part->setToolTip(online->toolTip());
  row->addWidget(online);
  // The lambdas capture nothing, so these buttons do not depend on the lifetime of this window or
  // the shell.
  row->addWidget(create_quick_step(steps, "welcomeDeviceConfig", "Setup devices",
                                   [] { show_device_management(); }));
  row->addWidget(create_quick_step(steps, "welcomeSetup", "System setup",
                                   [] { show_device_management("System"); }));
  row->addWidget(create_quick_step(steps, "welcomeSetupAnalytics", "Video and analytics setup",
                                   [] { show_device_management("Video,pipeline"); }));
  row->addWidget(create_quick_step(steps, "welcomeSetupEvents", "Setup alerts",
                                   [] { show_device_management("Alert"); }));
  row->addStretch(1);
  return steps;
}

void open_welcome_window() {
  ShellWindow* shell = find_shell_window();
  MainArea* area = shell ? shell->get_main_area() : nullptr;
  if (!area) return;
  const QJsonObject item{{"name", welcome_title()}};
  // The id is computed from the same item the window is built with. It covers the title and so
  // also the product site setting.
  const double id = unique_id_candidate(item, WELCOME_WINDOW_CLASS);
  if (area->is_widget_in_main_area(id)) {
    area->set_focus_in_main_area(id);
    return;
  }
  auto* window = new WelcomeWindow2(item);
  // The last argument leaves the tab without a close button.
  area->add_widget(window, item.value("name").toString(), QIcon(get_stylable_path(WELCOME_ICON)),
                   false);
}

void register_welcome_window_class() {
  register_window_class(WELCOME_WINDOW_CLASS,
                        [](const AppServices&, const QJsonObject& config, const QString&) {
                          return new WelcomeWindow2(config);
                        });
}

}  // namespace corvexa::shell
