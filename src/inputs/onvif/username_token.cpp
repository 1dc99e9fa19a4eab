#include "inputs/onvif/username_token.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace corvexa::inputs::onvif {

QByteArray password_digest(const QByteArray& nonce, const QString& created,
                           const QString& password) {
  QCryptographicHash sha1(QCryptographicHash::Sha1);
  sha1.addData(nonce);
  sha1.addData(created.toUtf8());
  sha1.addData(password.toUtf8());
  return sha1.result().toBase64();
}

UsernameToken make_username_token(const QString& user, const QString& password,
                                  const QDateTime& created, const QByteArray& nonce) {
  UsernameToken token;
  token.user = user;
  token.nonce = nonce;
  if (token.nonce.isEmpty()) {
    // A camera may refuse a nonce it has seen before, so it must not repeat
    // between requests, threads or console runs.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    token.nonce = QByteArray(reinterpret_cast<const char*>(words), sizeof(words));
  }
  token.created = created.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
  token.digest = password_digest(token.nonce, token.created, password);
  return token;
}

}  // namespace corvexa::inputs::onvif
