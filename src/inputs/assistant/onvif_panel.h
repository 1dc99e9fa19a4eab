#pragma once
// What both ONVIF panels of the assistant show and do once an answer is in:
// the found devices, the credentials, the listed streams and the stream URL
// composed from the chosen one. The panels differ in who asks the cameras.
// Event-loop thread only; answers from elsewhere come back to it first.

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvexa::inputs {

class OnvifPanel : public QWidget {
  Q_OBJECT
public:
  // Answers still under way are dropped when they arrive (the dialog closed);
  // the buttons they held are free again, should the dialog be shown anew.
  void abandon_pending();
  // Which answers still count; bumped whenever older ones must be dropped.
  int generation_of_answers() const { return generation_; }

Q_SIGNALS:
  void url_composed(const QString& url);

protected:
  OnvifPanel(const QString& explanation, QWidget* parent);

  virtual void search() = 0;
  virtual void get_streams() = 0;
  // Whether "Get streams" may be pressed beyond the filled-in fields.
  virtual bool listing_allowed() const { return true; }
  virtual void address_chosen() {}
  virtual void answers_abandoned() {}

  // Clears both lists and the host, and holds "Search" until the answer.
  void begin_search();
  void show_found(const QStringList& addresses);
  void end_search();
  void show_streams(const QJsonArray& streams);
  void show_listing_error(const QString& message);
  void update_get_streams();

  QString host() const;
  QString user() const;
  QString password() const;
  void set_host(const QString& host);
  void set_message(const QString& message);
  void clear_streams();
  void set_get_streams_enabled(bool enabled);

private:
  void found_chosen(int row);
  void stream_chosen(int row);
  void credentials_changed();

  QLineEdit* host_ = nullptr;
  QPushButton* search_ = nullptr;
  QListWidget* found_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* get_streams_ = nullptr;
  QListWidget* streams_ = nullptr;
  QStringList stream_uris_;
  // The chosen stream's URI without scheme and query; the credentials around
  // it are put in again whenever they change.
  std::optional<QString> chosen_rest_;
  int generation_ = 0;
};

}  // namespace corvexa::inputs
