/*
 * Ties one stream's drawing view and kind pages to the configuration files through the manager's
 * two signals. A loaded analytics file gets defaults, redrawn shapes, a full replication and the
 * stored background, in that order; a changed editor section of this stream is copied alone. The
 * pages share one context, owned here and filled in before they are built. Changes made here carry
 * this widget as origin, which the change handler ignores, so replication does not trigger itself.
 * After stop both handlers return at once.
 */
#include "pipelines/analytics/analytics_management.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "config/config_constants.h"
#include "config/config_paths.h"
#include "config/configuration_manager.h"
#include "config/raw_config_parser_notifable.h"
#include "pipelines/analytics/abstract_active_manipulator.h"
#include "pipelines/analytics/analytics_host.h"
#include "pipelines/analytics/analytics_replication.h"
#include "pipelines/analytics/direction_detection_widget.h"
#include "pipelines/analytics/graphics_widget.h"
#include "pipelines/analytics/line_crossing_widget.h"
#include "pipelines/analytics/roi_filtering_widget.h"
#include "pipelines/analytics/roi_overcrowding_widget.h"
#include "pipelines/pipelines_logging.h"
#include "shell/help_window.h"
#include "widgets/stylable.h"

namespace corvexa::pipelines {

namespace {
constexpr const char* HELP_KEY = "system_pipelines_analytics";

// A kind page scrolls rather than squeezing its class chooser when the
// window is low.
QScrollArea* scrolled(QWidget* page) {
  // Created without a parent: the scroll area takes ownership of the page, and the tab widget
  // later takes the scroll area. The page follows the viewport's width, so only its height
  // scrolls.
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(page);
  return scroll;
}
}  // namespace

AnalyticsManagement::AnalyticsManagement(QWidget* parent, AnalyticsHost* host,
                                         config::ConfigurationManager* manager,
                                         const QString& stream_id)
    : QWidget(parent), context_(std::make_unique<AnalyticsEditorContext>()) {
  // The pages get a raw pointer to this context in build_ui, so the names and the palette are
  // filled in first.
  context_->manager = manager;
  context_->stream_id = stream_id;
  context_->pipeline_name = manager->get_configuration_pipeline_fullname();
  context_->analytics_name = manager->get_configuration_analytics_fullname();
  context_->stream_name = manager->get_configuration_stream_fullname(stream_id);
  context_->palette = create_palette();
  context_->dialogs = host ? host->analytics_dialogs() : default_analytics_dialogs(this);

  connect(manager, &config::ConfigurationManager::configuration_file_loaded, this,
          &AnalyticsManagement::on_config_loaded);
  connect(manager, &config::ConfigurationManager::configuration_changed, this,
          &AnalyticsManagement::on_config_changed);
  build_ui(host);
  // Both updates write to labels that build_ui creates, so they cannot move above it.
  update_header();
  update_position();
  // Comes last because the handlers use the pages, the view and position_, which the steps above
  // set up.
  manager->re_notify_on_cached_configuration(context_->analytics_name);
}

// Members are destroyed before QWidget deletes its children, so the pages, which hold a pointer to
// context_, are stopped here while it still exists. After an explicit stop this call returns at
// once.
AnalyticsManagement::~AnalyticsManagement() { stop(); }

void AnalyticsManagement::build_ui(AnalyticsHost* host) {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  header_ = new QLabel(this);
  refresh_ = new QPushButton(QStringLiteral("Refresh background"), this);
  connect(refresh_, &QPushButton::clicked, this,
          [this] { context_->manager->stream_background_grab(context_->stream_id); });
  top->addWidget(header_);
  top->addStretch();
  top->addWidget(refresh_);
  left->addLayout(top);
  // The view enters the context before the pages are constructed, since they are handed that
  // context.
  context_->view = new GraphicsWidget(this);
  left->addWidget(context_->view, 1);
  status_ = new QLabel(this);
  left->addWidget(status_);
  layout->addLayout(left, 3);

  tabs_ = new QTabWidget(this);
  // The order matters three times: page() indexes this list by the value of AnalyticsKind, the
  // icons below are matched by index, and on_tab_changed compares tab index with page index. A new
  // kind needs the same place in each.
  pages_ = {new RoiFilteringWidget(context_.get(), tabs_),
            new RoiOvercrowdingWidget(context_.get(), tabs_),
            new LineCrossingWidget(context_.get(), tabs_),
            new DirectionDetectionWidget(context_.get(), tabs_)};
  const QList<const char*> icons{config::ICON_ROI, config::ICON_OVERCROWD, config::ICON_LC,
                                 config::ICON_DIRECTION};
  for (int i = 0; i < pages_.size(); ++i)
    tabs_->addTab(scrolled(pages_[i]), get_stylable_icon(QString::fromLatin1(icons[i])),
                  kind_info(pages_[i]->kind()).title);
  QWidget* help = host ? host->create_help_page(QString::fromLatin1(HELP_KEY), tabs_) : nullptr;
  // Help goes after the kind pages so that their tab and list indexes stay equal. Selecting it
  // gives index 4, which matches no page, so all of them become inactive.
  if (help) tabs_->addTab(help, get_stylable_icon(QString::fromLatin1(shell::ICON_HELP)), "Help");
  layout->addWidget(tabs_, 2);
  // The first page is activated by hand because currentChanged is connected only after the tabs
  // have been added, and the signal for the initial tab has then passed.
  pages_.first()->set_active(true);
  connect(tabs_, &QTabWidget::currentChanged, this, &AnalyticsManagement::on_tab_changed);
}

void AnalyticsManagement::on_tab_changed(int index) {
  for (int i = 0; i < pages_.size(); ++i) pages_[i]->set_active(i == index);
}

void AnalyticsManagement::update_header() {
  auto* stream = context_->manager->get_configuration(context_->stream_name);
  // The stream id stands in both when the stream file is unavailable and when it has no name. The
  // name is escaped below because the label shows rich text.
  const QString name =
      stream ? stream->get("DEFAULT", "name", context_->stream_id) : context_->stream_id;
  header_->setText(QStringLiteral("<h3>%1</h3> analytics").arg(name.toHtmlEscaped()));
}

void AnalyticsManagement::update_position() {
  position_ =
      re_identify_stream_id(context_->manager, context_->pipeline_name, context_->stream_id);
  syncing_style(position_ >= 0);
}

void AnalyticsManagement::syncing_style(bool syncing) {
  if (syncing) {
    status_->clear();
  } else {
    const QString warning =
        QStringLiteral(
            "Warning! This analytics configuration will be not used in this pipeline. "
            "Because %1 is not selected.")
            .arg(context_->stream_id);
    // Only the text is escaped, then wrapped in bold tags, so an id containing "<" shows
    // literally; the log gets the plain wording.
    status_->setText("<b>" + warning.toHtmlEscaped() + "</b>");
    qCWarning(LOG_ANALYTICS).noquote() << warning;
  }
  set_stylable_element_property(this, "syncing", syncing);
}

void AnalyticsManagement::config_replicator(const QString& editor_section) {
  auto* doc = context_->manager->get_configuration(context_->analytics_name);
  // Without a position there is no device section to write to, so only the warning appears and the
  // document stays as it is.
  if (position_ < 0 || !doc) return syncing_style(false);
  replicate_shadow_section_to_target_section(this, *doc, editor_section, position_);
}

void AnalyticsManagement::config_replicator_all() {
  auto* doc = context_->manager->get_configuration(context_->analytics_name);
  if (position_ < 0 || !doc) return syncing_style(false);
  replicate_shadow_config_to_target(this, *doc, context_->stream_id, position_);
}

void AnalyticsManagement::read_img_size() {
  auto* doc = context_->manager->get_configuration(context_->analytics_name);
  if (!doc || !doc->has_section(PROPERTY_SECTION)) return;
  const qint64 width = doc->getint(PROPERTY_SECTION, CONFIG_WIDTH_KEY, DEFAULT_CONFIG_IMG_WIDTH);
  const qint64 height = doc->getint(PROPERTY_SECTION, CONFIG_HEIGHT_KEY, DEFAULT_CONFIG_IMG_HEIGHT);
  // The size changes only as a pair: a stored 1280 by 0 leaves the previous img_size in place.
  if (width > 0 && height > 0) context_->img_size = QSize(int(width), int(height));
}

void AnalyticsManagement::set_background_img(const QImage& picture) {
  auto* doc = context_->manager->get_configuration(context_->analytics_name);
  if (!doc) return;
  if (!doc->has_section(PROPERTY_SECTION)) doc->add_section(PROPERTY_SECTION);
  // The width key stands for both: when it is missing, width and height are written together, so
  // the two defaults always belong to each other.
  if (!doc->has_option(PROPERTY_SECTION, CONFIG_WIDTH_KEY)) {
    doc->set(PROPERTY_SECTION, CONFIG_WIDTH_KEY, DEFAULT_CONFIG_IMG_WIDTH);
    doc->set(PROPERTY_SECTION, CONFIG_HEIGHT_KEY, DEFAULT_CONFIG_IMG_HEIGHT);
    doc->notify_changed(PROPERTY_SECTION, this);
  }
  // The old size is kept to tell whether the shapes need rebuilding; a new picture in the same
  // space only replaces the background.
  const QSize before = context_->img_size;
  read_img_size();
  context_->view->set_background_img(picture, context_->img_size);
  // Shapes clamp into the space, so they are rebuilt when it changed.
  if (context_->img_size != before)
    for (AnalyticsKindPage* page : pages_) page->manipulator()->reload_ui();
}

void AnalyticsManagement::show_stored_background() {
  const std::optional<QString> path =
      config::ConfigurationManager::get_configuration_stream_background_name(context_->manager,
                                                                             context_->stream_id);
  // The picture stays null when there is no path or loading fails, and is still passed on, so the
  // size keys get set up without a background too.
  QImage picture;
  if (path && !picture.load(*path))
    qCWarning(LOG_ANALYTICS) << "The background of" << context_->stream_id
                             << "is not a picture:" << *path;
  set_background_img(picture);
}

bool AnalyticsManagement::is_my_background(const QString& name) const {
  const QString file = QFileInfo(name).fileName();
  // The whole file name is compared, not just its start: for stream "cam1", "cam1_background.JPG"
  // matches while "cam12_background.jpg" does not.
  const QString stem = context_->stream_id + "_background.";
  return file.compare(stem + "jpg", Qt::CaseInsensitive) == 0 ||
         file.compare(stem + "png", Qt::CaseInsensitive) == 0;
}

void AnalyticsManagement::on_config_loaded(const QString& name) {
  if (stopped_) return;
  if (name == context_->pipeline_name) {
    update_position();
    for (AnalyticsKindPage* page : pages_) page->manipulator()->reload_ui();
  } else if (name == context_->analytics_name) {
    // Defaults come first so that the lists and the replication below find the sections complete.
    // The size is read before the shapes reload, as they clamp into it; when it was already
    // stored, show_stored_background finds it unchanged and does not rebuild them again.
    for (AnalyticsKindPage* page : pages_) page->set_default_values();
    read_img_size();
    for (AnalyticsKindPage* page : pages_) page->manipulator()->reload_ui();
    config_replicator_all();
    show_stored_background();
  } else if (name == context_->stream_name) {
    update_header();
  } else if (is_my_background(name)) {
    show_stored_background();
  }
}

void AnalyticsManagement::on_config_changed(const QString& name, const QString& section,
                                            QObject* origin) {
  // Replication notifies from inside this handler, with this widget as origin; without the check
  // those notifications would come back in here.
  if (stopped_ || origin == this) return;
  if (name == context_->pipeline_name && section == "source") {
    update_position();
  } else if (name == context_->analytics_name) {
    EditorSectionName parsed;
    // The analytics file holds the sections of several streams, so an edit to another stream's
    // section is left alone.
    if (parse_editor_section_name(section, &parsed) && parsed.stream_id == context_->stream_id)
      config_replicator(section);
  } else if (name == context_->stream_name) {
    update_header();
  }
}

void AnalyticsManagement::stop() {
  if (stopped_) return;
  // Set before the pages stop, so that any notification their stopping sets off is already ignored
  // by the handlers.
  stopped_ = true;
  for (AnalyticsKindPage* page : pages_) page->stop();
  disconnect(context_->manager, nullptr, this, nullptr);
}

}  // namespace corvexa::pipelines
