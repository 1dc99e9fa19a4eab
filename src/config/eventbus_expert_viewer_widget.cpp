/*
 * Shows text by the route that `type` picks at construction: cached documents come from the
 * manager, tester data straight from disk. Both routes end in show_text(), which sets writability
 * and colouring before the text. With a type that has no route show_config() does nothing, so such
 * an editor keeps what it holds.
 */
#include "config/eventbus_expert_viewer_widget.h"

#include <QFile>
#include <QJsonDocument>
#include <QVBoxLayout>

#include "config/config_text_editor.h"
#include "config/configuration_manager.h"
#include "widgets/fonts.h"

namespace corvexa::config::eventbus {

namespace {

// Qt indents by four spaces; tester data is shown with two. Strings carry
// their line breaks escaped, so every leading blank is indentation.
QString indented_by_two(const QJsonDocument& document) {
  QStringList lines = QString::fromUtf8(document.toJson(QJsonDocument::Indented)).split('\n');
  for (QString& line : lines) {
    qsizetype blanks = 0;
    while (blanks < line.size() && line[blanks] == QLatin1Char(' ')) ++blanks;
    // Half of the blanks go: a line at depth three comes with 12, loses 6 and keeps 6.
    line.remove(0, blanks / 2);
  }
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines.join('\n');
}

}  // namespace

ExpertViewerWidget::ExpertViewerWidget(ConfigurationManager* configuration_manager,
                                       const QString& type, QWidget* parent)
    : QWidget(parent),
      manager_(configuration_manager),
      type_(type),
      editor_(new ConfigTextEditor(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor_);
  QFont font = default_font_mono();
  // A font sized in pixels reports -1 points, and setPointSize() wants a value above zero, hence
  // the floor of 1.
  font.setPointSize(qMax(1, font.pointSize() - 2));
  editor_->set_text_font(font);
  editor_->setMinimumHeight(MIN_HEIGHT);
}

void ExpertViewerWidget::show_config(const QString& name) {
  if (type_ == QLatin1String("all")) {
    show_document(name, Highlighting::JSON);
    // Has to follow show_document(), which makes the editor writable again through show_text().
    editor_->setReadOnly(true);
  } else if (type_ == QLatin1String("rules")) {
    show_document(name, Highlighting::JSON);
  } else if (type_ == QLatin1String("template")) {
    show_document(name, Highlighting::TEMPLATE);
  } else if (type_ == QLatin1String("data")) {
    show_data_file(name);
  }
}

void ExpertViewerWidget::show_document(const QString& name, Highlighting highlighting) {
  // Without a manager or a cached document the editor gets empty text, so the previous document
  // does not stay under a new name.
  const TextConfigNotifable* document = manager_ ? manager_->get_text_configuration(name) : nullptr;
  show_text(document ? document->data() : QString(), highlighting, false);
}

void ExpertViewerWidget::show_data_file(const QString& path) {
  QFile file(path);
  // A file that cannot be opened or parsed leaves the editor as it was, unlike a document missing
  // from the cache.
  if (!file.open(QIODevice::ReadOnly)) return;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) return;
  show_text(indented_by_two(document), Highlighting::JSON, false);
}

void ExpertViewerWidget::show_text(const QString& text, Highlighting highlighting, bool read_only) {
  editor_->setReadOnly(read_only);
  editor_->set_highlighting(highlighting);
  editor_->show_text(text);
}

void ExpertViewerWidget::clear_editor(Highlighting highlighting) {
  editor_->clear_editor(highlighting);
}

}  // namespace corvexa::config::eventbus
