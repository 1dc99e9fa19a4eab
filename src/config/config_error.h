#pragma once
// The one error type of the configuration documents: reading a file that
// breaks the INI rules, or asking for a section or key that is not there.

#include <QString>
#include <stdexcept>

namespace corvexa::config {

class ConfigError : public std::runtime_error {
public:
  enum class Kind {
    MissingSectionHeader,  // a key line before the first section header
    Parsing,               // a key line without "=" or ":", or with an empty key
    DuplicateSection,      // the same section twice in one text
    DuplicateOption,       // the same key twice in one section of one text
    NoSection,             // the section does not exist
    NoOption,              // the key is neither in the section nor in DEFAULT
    Value,                 // a value that is not a number or truth value, or a bad section name
    Encoding,              // a file whose bytes are not text in the expected encoding
  };

  ConfigError(Kind kind, const QString& message);

  Kind kind() const { return kind_; }
  QString message() const { return QString::fromUtf8(what()); }

private:
  Kind kind_;
};

}  // namespace corvexa::config
