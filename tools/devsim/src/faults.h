#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>

namespace corvexa::devsim {

// Faults a test asks for, read again from a small JSON file on every request
// so that they can change while the simulator runs:
//   {"guest": {"status": 500}, "oper": {"garbage": true},
//    "admin": {"delay_ms": 5000}, "upload_fail_at": 3}
class Faults {
public:
  struct ApiFault {
    int status = 0;
    bool garbage = false;
    int delay_ms = 0;
    bool any() const { return status != 0 || garbage || delay_ms > 0; }
  };

  explicit Faults(QString path);

  ApiFault for_api(const QString& api);
  // Counts configuration uploads since the file last changed; true for the one
  // the file wants refused.
  bool next_upload_fails();

private:
  QByteArray refresh();

  QString path_;
  std::mutex mutex_;
  QByteArray last_content_;
  int uploads_seen_ = 0;
};

}  // namespace corvexa::devsim
