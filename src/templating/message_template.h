#pragma once
// An alert message template: plain text in which each @!...!@ span is replaced
// by the text of the expression inside, evaluated with `data` bound to the
// event message. Parse once, render many times; rendering never throws.
//
// A span whose expression fails shows "[error: <Python exception>: <detail>]"
// in its place (for example "[error: KeyError: 'roi_name']") and the same
// error, with its line and span, in RenderResult::errors; the rest renders.
// Problems of the text itself are listed once, at parse, in warnings():
//   - an `@!` with no `!@` after it on the same line (a span never crosses a
//     line break) is copied as text, as is a stray `!@`;
//   - a span that does not compile (SyntaxError, NameError) is listed there
//     and, as it fails on every render, in each render's errors too;
//   - block lines (a line that starts with `<!--(` and ends with `)-->`) are
//     block statements of the device's renderer, which the console does not
//     run: such a line is copied as text, unsubstituted, with a warning, as is
//     a line starting with `<!--(` that never closes.

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "templating/expression.h"

namespace corvexa::templating {

struct RenderOptions {
  // The tester shows the result as rich text: `&`, `<`, `>`, `'` and `"` of
  // each substituted value (and in-place error) become character entities.
  // Text outside the spans is never escaped.
  bool escape_html = false;
};

struct RenderResult {
  QString text;
  QStringList errors;  // "line 2: @!data["x"]!@: KeyError: 'x'", in template order
  bool ok() const { return errors.isEmpty(); }
};

class MessageTemplate {
public:
  static MessageTemplate parse(const QString& text);

  RenderResult render(const QJsonValue& data, const RenderOptions& options = {}) const;
  const QStringList& warnings() const { return warnings_; }

private:
  struct Segment {
    QString text;  // literal text, or the span's expression source
    bool is_expression = false;
    int line = 0;
    std::optional<Expression> expression;
    QString compile_error;  // "SyntaxError: ..." when the span did not compile
  };

  void parse_line(const QString& line, int number);
  void add_literal(QStringView text);
  void add_expression(const QString& source, int line);

  std::vector<Segment> segments_;
  QStringList warnings_;
};

}  // namespace corvexa::templating
