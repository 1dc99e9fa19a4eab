#pragma once
// The "Alert details" tab: the selected alert's category icon, title and
// favourite star, its message and device, the buttons to its stream's or
// pipeline's video (only those its tags allow), the attachment player and
// when it was created and synchronised.
// Event-loop thread only.

#include <QSqlRecord>
#include <QWidget>
#include <chrono>

#include "shell/app_services.h"

class QLabel;
class QPushButton;

namespace corvexa::dashboards {

class AttachmentPlayer;

class AlertDetailsWidget : public QWidget {
  Q_OBJECT
public:
  AlertDetailsWidget(const shell::AppServices& services, std::chrono::milliseconds player_delay,
                     QWidget* parent = nullptr);

  // A newly selected row.
  void bind(const QSqlRecord& record);
  // The selected row's data changed (read mark, favourite, attachments).
  void refresh(const QSqlRecord& record);
  void clear();
  // Disconnects the buttons and stops the player at once.
  void stop();

  QLabel* icon_label() const { return icon_; }
  QLabel* title_label() const { return title_; }
  QPushButton* star_button() const { return star_; }
  QLabel* message_label() const { return message_; }
  QLabel* device_label() const { return device_; }
  QPushButton* stream_archive_button() const { return stream_archive_; }
  QPushButton* pipeline_archive_button() const { return pipeline_archive_; }
  QPushButton* pipeline_live_button() const { return pipeline_live_; }
  QLabel* created_label() const { return created_; }
  QLabel* synchronized_label() const { return synchronized_; }
  AttachmentPlayer* attachment_player() const { return player_; }

Q_SIGNALS:
  void favourite_clicked();
  void stream_archive_clicked();
  void pipeline_archive_clicked();
  void pipeline_live_clicked();

private:
  QWidget* build_title_line();
  QWidget* build_link_line();
  QWidget* build_time_line();
  void show_texts(const QSqlRecord& record);

  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* star_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* device_ = nullptr;
  QPushButton* stream_archive_ = nullptr;
  QPushButton* pipeline_archive_ = nullptr;
  QPushButton* pipeline_live_ = nullptr;
  AttachmentPlayer* player_ = nullptr;
  QLabel* created_ = nullptr;
  QLabel* synchronized_ = nullptr;
};

}  // namespace corvexa::dashboards
