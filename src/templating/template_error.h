#pragma once
// An error raised while compiling or evaluating a template expression, named
// like the Python exception the device's renderer would raise for it.

#include <QString>
#include <exception>

namespace corvexa::templating {

class TemplateError : public std::exception {
public:
  TemplateError(QString kind, QString message)
      : kind_(std::move(kind)), message_(std::move(message)) {}

  const QString& kind() const { return kind_; }
  const QString& message() const { return message_; }
  // "KeyError: 'roi_name'", the form a Python traceback ends with.
  QString text() const { return message_.isEmpty() ? kind_ : kind_ + ": " + message_; }
  const char* what() const noexcept override { return "template expression error"; }

private:
  QString kind_;
  QString message_;
};

}  // namespace corvexa::templating
