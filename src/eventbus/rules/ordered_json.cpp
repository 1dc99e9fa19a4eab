/*
 * Reads the order of the top-level keys from JSON text and writes members back in a given order.
 * The reader scans bytes instead of parsing, since a parsed QJsonObject has already lost the
 * order. The writer recurses through write_value(), which sends containers to write_object() or
 * write_array() and leaves scalars to to_settings_json().
 */
#include "eventbus/rules/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/json_format.h"

namespace corvexa::eventbus {
namespace {

constexpr int INDENT = 4;

// Skips a JSON string starting at its opening quote; returns the index just
// after the closing quote.
qsizetype skip_string(const QByteArray& text, qsizetype at) {
  for (qsizetype i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Steps over the escaped character, so the inner quote of "a\"b" does not end the string.
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

QString decoded_key(const QByteArray& quoted) {
  // The key as JSON decodes it, escapes included.
  const QJsonDocument doc = QJsonDocument::fromJson("[" + quoted + "]");
  return doc.array().at(0).toString();
}

void write_value(QByteArray& out, const QJsonValue& value, int depth);

void write_newline(QByteArray& out, int depth) {
  out += '\n';
  out += QByteArray(depth * INDENT, ' ');
}

void write_object(QByteArray& out, const OrderedMembers& members, int depth) {
  if (members.isEmpty()) {
    out += "{}";
    return;
  }
  out += '{';
  for (qsizetype i = 0; i < members.size(); ++i) {
    write_newline(out, depth + 1);
    out += to_settings_json(QJsonValue(members[i].first));
    out += ": ";
    write_value(out, members[i].second, depth + 1);
    if (i + 1 < members.size()) out += ',';
  }
  write_newline(out, depth);
  out += '}';
}

void write_array(QByteArray& out, const QJsonArray& array, int depth) {
  if (array.isEmpty()) {
    out += "[]";
    return;
  }
  out += '[';
  for (qsizetype i = 0; i < array.size(); ++i) {
    write_newline(out, depth + 1);
    write_value(out, array[i], depth + 1);
    if (i + 1 < array.size()) out += ',';
  }
  write_newline(out, depth);
  out += ']';
}

// The caller has already written the indentation and key before the value. At depth 1 an object's
// members are indented by 8 spaces and its closing brace by 4.
void write_value(QByteArray& out, const QJsonValue& value, int depth) {
  if (value.isObject()) {
    OrderedMembers members;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
      members.append({it.key(), it.value()});
    write_object(out, members, depth);
  } else if (value.isArray()) {
    write_array(out, value.toArray(), depth);
  } else {
    out += to_settings_json(value);
  }
}

}  // namespace

QStringList top_level_keys(const QByteArray& text) {
  QStringList keys;
  int depth = 0;
  bool expect_key = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '"') {
      const qsizetype end = skip_string(text, i);
      if (depth == 1 && expect_key) {
        const QString key = decoded_key(text.mid(i, end - i));
        if (!keys.contains(key)) keys << key;
        expect_key = false;
      }
      // The loop's own increment then lands just after the closing quote, so brackets and commas
      // inside strings are never counted.
      i = end - 1;
    } else if (ch == '{' || ch == '[') {
      ++depth;
      expect_key = depth == 1 && ch == '{';
    } else if (ch == '}' || ch == ']') {
      --depth;
    } else if (ch == ',' && depth == 1) {
      // In {"a":{"b":1},"c":2} this comma makes "c" a key; "b" sits at depth 2 and is passed over.
      expect_key = true;
    }
  }
  return keys;
}

QByteArray write_indented_ascii(const OrderedMembers& members) {
  QByteArray out;
  write_object(out, members, 0);
  return out;
}

}  // namespace corvexa::eventbus
