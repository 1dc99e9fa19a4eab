#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <mutex>

namespace corvexa::devsim {

// Faults a test asks for, read again from a small JSON file on every request
// so that they can change while the simulator runs:
//   {"guest": {"status": 500}, "oper": {"garbage": true},
//    "admin": {"delay_ms": 5000}, "upload_fail_at": 3,
//    "media_cut_after_bytes": 4096, "media_status": 500, "alerts_per_second": 100}
// Every member is thread-safe: the API threads and the event-bus feeder's
// threads all ask.
class Faults {
public:
  struct ApiFault {
    int status = 0;
    bool garbage = false;
    int delay_ms = 0;
    bool any() const { return status != 0 || garbage || delay_ms > 0; }
  };

  // Downloads under /rec/ only: the attachments and recorded segments.
  struct MediaFault {
    int status = 0;
    qint64 cut_after_bytes = -1;  // negative: the whole file is sent
  };

  explicit Faults(QString path);

  ApiFault for_api(const QString& api);
  MediaFault for_media();
  // Live alerts a second that the test bed asks for; 0 leaves the device at
  // its own leisurely cadence.
  double alerts_per_second();
  // Counts configuration uploads since the file last changed; true for the one
  // the file wants refused.
  bool next_upload_fails();

private:
  QByteArray refresh();
  QJsonObject current();

  QString path_;
  std::mutex mutex_;
  QByteArray last_content_;
  int uploads_seen_ = 0;
};

}  // namespace corvexa::devsim
