#pragma once
// The content of the inputs editor's main tab: the tile list on the left and
// the right tabs, in a splitter. Selecting a tile or adding an input shows
// that stream in the right tabs. Event-loop thread only.

#include <QByteArray>
#include <QWidget>

#include "inputs/editor/input_type_page.h"
#include "inputs/editor/inputs_editor_options.h"
#include "shell/app_services.h"

class QSplitter;

namespace corvexa::inputs {

class InputManagementRightTabs;
class InputsListWidget;

class InputsManagementEditorWidget : public QWidget {
  Q_OBJECT
public:
  InputsManagementEditorWidget(const InputTypePageContext& context,
                               const shell::AppServices& services, const QString& device_id,
                               InputsEditorDialogs dialogs, QWidget* parent = nullptr);

  void select_input(const QString& stream_id);
  void new_input(const QString& stream_id);
  void initial_reload_inputs_list();
  // The cache was filled again: no stream is shown any more.
  void forget_streams();
  void collapseSplitter(bool left = true);
  void restoreSplitter();
  void stop();

  InputsListWidget* inputs_list() const { return list_; }
  InputManagementRightTabs* right_tabs() const { return right_; }
  QSplitter* splitter() const { return splitter_; }

private:
  QSplitter* splitter_;
  InputsListWidget* list_;
  InputManagementRightTabs* right_;
  QByteArray splitter_state_;
};

}  // namespace corvexa::inputs
