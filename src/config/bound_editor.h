#pragma once
// The part every bound editor shares: which key of which section of which
// document it shows, the subscription to its manager's notifications, and the
// write-then-announce step. Event-loop thread only.
//
// A stored text the editor cannot read as its kind of value (a number editor
// over "auto") puts it in the invalid-value state: the control shows the text
// as invalid, writes nothing, and the document keeps the text until the user
// sets a value. Showing never lets an error out: it runs inside notifications
// of the manager, where an error would end the program.

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

namespace corvexa::config {

class ConfigurationManager;
class RawConfigParserNotifable;

class BoundEditor : public QWidget {
  Q_OBJECT
public:
  BoundEditor(QWidget* parent, ConfigurationManager* manager, const QString& config_name,
              const QString& section, const QString& prop, const QVariant& fallback);

  const QString& my_config() const { return my_config_; }
  const QString& section() const { return section_; }
  const QString& prop() const { return prop_; }
  const QVariant& fallback() const { return fallback_; }

  // Once set the editor neither reacts to notifications nor writes anything,
  // so the section it is bound to can be removed safely.
  bool waiting_to_delete() const { return waiting_to_delete_; }
  void set_waiting_to_delete(bool waiting) { waiting_to_delete_ = waiting; }

  // Shows the stored value, adding the section when it is missing so that
  // later writes succeed. Never throws.
  void reload_ui();
  // The stored text shown as invalid; nothing while a value is shown.
  const std::optional<QString>& invalid_value() const { return invalid_value_; }
  // Ends the subscription; the owner calls it before destroying the editor.
  void stop();

public Q_SLOTS:
  void on_config_loaded(const QString& name);
  void on_config_changed(const QString& name, const QString& section, QObject* origin);

protected:
  // Shows the value read from the document; only called with a document.
  virtual void show_value(RawConfigParserNotifable& document) = 0;
  // The editor's document, or nothing when waiting to be deleted or when the
  // manager has none.
  RawConfigParserNotifable* document() const;
  // Stores the value and announces the change with this editor as origin.
  // Returns false when there was no document or the write failed (logged
  // unless quiet).
  bool store(const QVariant& value, bool quiet = false);
  // Announces a change without storing (the colour editor announces always).
  void announce();
  // Shows the stored text as invalid without moving the control (so nothing
  // is written); the editors add their own marks to the base's tooltip.
  virtual void show_invalid_value(const QString& text);
  // Removes those marks again.
  virtual void clear_invalid_value();
  // The invalid-value text as editors show it.
  static QString invalid_value_text(const QString& text);

private:
  void enter_invalid_state(const QString& text, const QString& reason);
  void leave_invalid_state();
  // Numbers and truth values go in as such, so they get the document's text form.
  void write_value(RawConfigParserNotifable& document, const QVariant& value) const;

  QPointer<ConfigurationManager> manager_;
  QString my_config_;
  QString section_;
  QString prop_;
  QVariant fallback_;
  bool waiting_to_delete_ = false;
  std::optional<QString> invalid_value_;
};

}  // namespace corvexa::config
