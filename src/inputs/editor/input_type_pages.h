#pragma once
// The settings pages of the input types that hold one text: the black test
// signal (nothing to set) and the types whose only setting is `uri`, each
// with its title, its check and a "Help me" button. The RTSP page has a file
// of its own. Event-loop thread only.

#include "inputs/editor/input_type_page.h"

class QLabel;
class QValidator;

namespace corvexa::inputs {

class InputTypeBlack : public InputTypePage {
  Q_OBJECT
public:
  explicit InputTypeBlack(const InputTypePageContext& context, QWidget* parent = nullptr);

protected:
  void fill_fields(config::RawConfigParserNotifable&) override {}
};

// One field bound to `uri`; stores the text when editing finished (with a
// check: only an acceptable text finishes editing).
class InputTypeUriField : public InputTypePage {
  Q_OBJECT
public:
  InputTypeUriField(const InputTypePageContext& context, const QString& title, bool url_check,
                    QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  QLabel* title_label() const { return title_; }
  QPushButton* help() const { return help_; }

protected:
  void fill_fields(config::RawConfigParserNotifable& document) override;

private:
  void on_editing_finished();

  QLabel* title_;
  QLineEdit* field_;
  QPushButton* help_;
};

class InputTypeLocalDevice : public InputTypeUriField {
  Q_OBJECT
public:
  explicit InputTypeLocalDevice(const InputTypePageContext& context, QWidget* parent = nullptr)
      : InputTypeUriField(context, tr("Device name"), false, parent) {}
};

class InputTypeUri : public InputTypeUriField {
  Q_OBJECT
public:
  explicit InputTypeUri(const InputTypePageContext& context, QWidget* parent = nullptr)
      : InputTypeUriField(context, tr("Uri of videofile"), true, parent) {}
};

class InputTypeMultiUri : public InputTypeUriField {
  Q_OBJECT
public:
  explicit InputTypeMultiUri(const InputTypePageContext& context, QWidget* parent = nullptr)
      : InputTypeUriField(context, tr("Comma separated uri of videofile(s)"), false, parent) {}
};

class InputTypeDeviceFolder : public InputTypeUriField {
  Q_OBJECT
public:
  explicit InputTypeDeviceFolder(const InputTypePageContext& context, QWidget* parent = nullptr)
      : InputTypeUriField(context, tr("Path do device folder"), true, parent) {}
};

}  // namespace corvexa::inputs
