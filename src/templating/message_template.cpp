/*
 * Cuts template text into literal and expression segments once, then joins them into a message for
 * each render. parse() feeds the text line by line to parse_line(), which hands pieces to
 * add_literal() and add_expression() in text order, so the order of segments_ is the order of the
 * output. render() only reads the segments, evaluating each compiled expression against the same
 * bound data and turning failures into visible text.
 */
#include "templating/message_template.h"

#include "templating/template_error.h"

namespace corvexa::templating {
namespace {

const QString OPEN = "@!";
const QString CLOSE = "!@";
const QString BLOCK_OPEN = "<!--(";
const QString BLOCK_CLOSE = ")-->";

// Works on the source characters in a single pass, so the `&` of an entity just written is not
// escaped a second time.
QString html_escaped(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#x27;"; break;
      default: out += c;
    }
  }
  return out;
}

QString located(int line, const QString& what) {
  return QString("line %1: %2").arg(line).arg(what);
}

QString span_text(const QString& source) { return OPEN + source + CLOSE; }

}  // namespace

MessageTemplate MessageTemplate::parse(const QString& text) {
  MessageTemplate parsed;
  qsizetype start = 0;
  int number = 1;
  while (start < text.size()) {
    const qsizetype newline = text.indexOf('\n', start);
    const qsizetype end = newline < 0 ? text.size() : newline + 1;
    parsed.parse_line(text.mid(start, end - start), number++);
    start = end;
  }
  return parsed;
}

// `line` keeps its line break, so literal text is copied exactly.
void MessageTemplate::parse_line(const QString& line, int number) {
  const QString content = line.trimmed();
  if (content.startsWith(BLOCK_OPEN)) {
    warnings_ << located(
        number, content.endsWith(BLOCK_CLOSE)
                    ? "block line " + content + " is not run by the console; copied as text"
                    : "'" + BLOCK_OPEN + "' without '" + BLOCK_CLOSE + "'; copied as text");
    add_literal(line);
    return;
  }
  qsizetype at = 0;
  while (at < line.size()) {
    const qsizetype open = line.indexOf(OPEN, at);
    const qsizetype stray = line.indexOf(CLOSE, at);
    if (stray >= 0 && (open < 0 || stray < open))
      warnings_ << located(number, "'!@' without an opening '@!'; copied as text");
    if (open < 0) break;
    // The search begins behind the whole `@!`, because its `!` could otherwise pair with a
    // following `@`: in `@!@` the `!@` at index 1 is not a close.
    const qsizetype close = line.indexOf(CLOSE, open + OPEN.size());
    if (close < 0) {
      warnings_ << located(number, "'@!' without a closing '!@'; copied as text");
      break;
    }
    add_literal(QStringView(line).mid(at, open - at));
    add_expression(line.mid(open + OPEN.size(), close - open - OPEN.size()), number);
    at = close + CLOSE.size();
  }
  // Copies what follows the last complete span. After a break above, this includes the unmatched
  // `@!`, since `at` has not moved past it.
  add_literal(QStringView(line).mid(at));
}

void MessageTemplate::add_literal(QStringView text) {
  if (text.isEmpty()) return;
  // Neighbouring literals are merged, so plain lines in a row form one segment and two literal
  // segments never stand side by side.
  if (!segments_.empty() && !segments_.back().is_expression) {
    segments_.back().text += text;
    return;
  }
  segments_.push_back(Segment{text.toString(), false, 0, std::nullopt, {}});
}

void MessageTemplate::add_expression(const QString& source, int line) {
  Segment segment{source, true, line, std::nullopt, {}};
  try {
    segment.expression = Expression::compile(source);
  } catch (const TemplateError& error) {
    segment.compile_error = error.text();
    warnings_ << located(line, span_text(source) + ": " + segment.compile_error);
  }
  // Stored even when compilation failed, with compile_error in place of the expression, so that
  // render() can show the error at the span's position.
  segments_.push_back(std::move(segment));
}

RenderResult MessageTemplate::render(const QJsonValue& data, const RenderOptions& options) const {
  RenderResult result;
  const Value bound = Value::from_json(data);
  for (const Segment& segment : segments_) {
    if (!segment.is_expression) {
      result.text += segment.text;
      continue;
    }
    QString value;
    // An error text that is not empty is what marks a failure below. A span that did not compile
    // starts with its stored error and skips evaluation.
    QString error = segment.compile_error;
    if (segment.expression) {
      try {
        value = segment.expression->evaluate(bound).str();
      } catch (const TemplateError& failure) {
        error = failure.text();
      } catch (const std::exception& failure) {
        // Also catches what is not a TemplateError, such as a standard library exception, so that
        // one span cannot stop the rest of the message.
        error = QString("InternalError: %1").arg(failure.what());
      }
    }
    if (!error.isEmpty()) {
      value = "[error: " + error + "]";
      result.errors << located(segment.line, span_text(segment.text) + ": " + error);
    }
    result.text += options.escape_html ? html_escaped(value) : value;
  }
  return result;
}

}  // namespace corvexa::templating
