/*
 * Sends a GET through the shared manager and, once the reply has finished, decodes its body and
 * emits the image.
 */
#include "widgets/image_downloader.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/logging.h"

namespace corvexa {

QNetworkAccessManager* application_network_manager() {
  static QNetworkAccessManager* manager = nullptr;
  if (!manager) {
    // The application object must exist before the first call, or the manager is left without an
    // owner.
    manager = new QNetworkAccessManager(QCoreApplication::instance());
    // Following a redirect from https to http would leak what the page asked for.
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  }
  return manager;
}

ImageDownloader::ImageDownloader(QObject* parent) : QObject(parent) {}

void ImageDownloader::start_download(const QUrl& url) {
  QNetworkReply* reply = application_network_manager()->get(QNetworkRequest(url));
  // Passing this as context drops the connection when the downloader is destroyed.
  connect(reply, &QNetworkReply::finished, this, [this, reply] { on_reply(reply); });
}

void ImageDownloader::on_reply(QNetworkReply* reply) {
  // Deletion waits for the event loop, so the reply stays readable below and all the returns are
  // covered.
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) {
    qCCritical(LOG_APP).noquote() << reply->errorString();
    return;
  }
  QImage image;
  if (!image.loadFromData(reply->readAll())) {
    qCCritical(LOG_APP).noquote() << "Not a picture:" << reply->url().toString();
    return;
  }
  Q_EMIT finished(image);
}

}  // namespace corvexa
