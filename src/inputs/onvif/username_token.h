#pragma once
// The WS-Security UsernameToken a camera checks on every authenticated
// request: a fresh nonce, the creation time and the password digest over
// both. The password itself never leaves this token's construction.
//
// Threads: plain values and free functions; safe from any thread.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace corvexa::inputs::onvif {

struct UsernameToken {
  QString user;
  QByteArray nonce;   // raw bytes; written base64
  QString created;    // UTC, yyyy-MM-ddTHH:mm:ssZ
  QByteArray digest;  // base64
};

// Base64(SHA-1(nonce + created + password)), over the password's UTF-8 bytes.
QByteArray password_digest(const QByteArray& nonce, const QString& created,
                           const QString& password);

// A token created at `created` (any time zone; written as UTC) with 16 fresh
// random nonce bytes, or with `nonce` when one is given.
UsernameToken make_username_token(const QString& user, const QString& password,
                                  const QDateTime& created, const QByteArray& nonce = {});

}  // namespace corvexa::inputs::onvif
