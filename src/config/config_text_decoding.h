#pragma once
// Turns the bytes of a configuration file into text, refusing bytes that are
// not text in the file's encoding: a replacement character written back to a
// device would silently change the file there.

#include <QByteArray>
#include <QString>

namespace corvexa::config {

// Throws ConfigError (Kind::Encoding) naming the source, the line and the
// first offending byte. An encoding Qt does not know is read as UTF-8.
QString decode_config_text(const QByteArray& bytes, const QString& encoding, const QString& source);

// Offset of the first byte that does not belong to well-formed UTF-8
// (overlong forms, surrogates and values past U+10FFFF included), or -1.
qsizetype first_invalid_utf8(const QByteArray& bytes);

}  // namespace corvexa::config
