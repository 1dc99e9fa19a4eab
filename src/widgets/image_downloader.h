#pragma once
// Fetches one picture over HTTP(S) through the application's network access
// manager. Event-loop thread; emits `finished` once on success, nothing on
// failure (the error is logged).

#include <QImage>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace corvexa {

// One manager per process, owned by the application object.
QNetworkAccessManager* application_network_manager();

class ImageDownloader : public QObject {
  Q_OBJECT
public:
  explicit ImageDownloader(QObject* parent = nullptr);
  void start_download(const QUrl& url);

Q_SIGNALS:
  void finished(const QImage& image);

private:
  void on_reply(QNetworkReply* reply);
};

}  // namespace corvexa
