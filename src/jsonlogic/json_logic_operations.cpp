/*
 * Evaluates the nodes of a compiled rule. The compiler gets an operator's function from
 * find_operation; when the rule is applied, that function evaluates the operands it needs, so
 * values flow up from literals and "var"s to the root. Operators that iterate open a new scope for
 * each item, without the message's shared path values. Once a node's operands are compiled,
 * specialise may swap in a faster evaluator, recognising the general one by its function address.
 * Such a node also carries a test giving a plain bool, which an enclosing "and" or "or" can call
 * directly.
 */
#include "jsonlogic/json_logic_operations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "jsonlogic/json_logic_shared_paths.h"
#include "jsonlogic/json_logic_values.h"

namespace corvexa::jsonlogic {
namespace {

Q_LOGGING_CATEGORY(lc_jsonlogic, "app.jsonlogic")

using Node = JsonLogicNode;
using Scope = JsonLogicScope;

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// An operand the rule did not give is undefined, as in JavaScript.
QJsonValue operand(const Node& node, size_t i, const Scope& scope) {
  // The bounds check lets evaluators ask for a fixed operand without checking the count first,
  // which is why nearly all operators can have a minimum of 0 operands.
  return i < node.args.size() ? node.args[i](scope) : QJsonValue(QJsonValue::Undefined);
}

// Lets a single option stand without an array around it: "a" is treated as ["a"].
QJsonArray as_array(const QJsonValue& value) {
  return value.isArray() ? value.toArray() : QJsonArray{value};
}

// --- data access

QJsonValue fallback(const Node& node, const Scope& scope) {
  // Evaluated only once the path has come up empty, so a costly default costs nothing while the
  // value is there.
  return node.args.size() > 1 ? node.args[1](scope) : QJsonValue(QJsonValue::Null);
}

QJsonValue var(const Node& node, const Scope& scope) {
  // Both conditions matter: a computed path has no shared position, and the scope of an item has
  // no shared values, so either one leads to the plain lookup below.
  if (node.shared_path >= 0 && scope.shared_paths) {
    const QJsonValue& found = scope.shared_paths->value(node.shared_path);
    return found.isUndefined() ? fallback(node, scope) : found;
  }
  // Undefined marks "not there" and must stay distinct from null: a null found in the data is
  // returned as it is and does not bring in the default.
  const QJsonValue not_found(QJsonValue::Undefined);
  QJsonValue found = node.fixed_path
                         ? node.fixed_path->look_up(scope.data, not_found)
                         : VarPath::parse(operand(node, 0, scope)).look_up(scope.data, not_found);
  return found.isUndefined() ? fallback(node, scope) : found;
}

// Null and the empty text count as missing just like an absent key; 0 and false count as present.
bool is_missing(const QJsonValue& data, const QJsonValue& key) {
  const QJsonValue value = VarPath::parse(key).look_up(data, QJsonValue(QJsonValue::Null));
  return value.isNull() || (value.isString() && value.toString().isEmpty());
}

QJsonArray missing_keys(const QJsonArray& keys, const QJsonValue& data) {
  QJsonArray missing;
  for (const QJsonValue& key : keys) {
    if (is_missing(data, key)) missing.append(key);
  }
  return missing;
}

// The operands are evaluated first, so keys can be computed. If the first result is an array, it
// replaces the whole list and any later operands are ignored.
QJsonValue missing(const Node& node, const Scope& scope) {
  QJsonArray keys;
  for (const Node& arg : node.args) keys.append(arg(scope));
  // The keys may come as one array, for instance from "merge".
  if (!keys.isEmpty() && keys.first().isArray()) keys = keys.first().toArray();
  return missing_keys(keys, scope.data);
}

// Gives an empty array once enough keys are present, otherwise the missing ones. With 2 needed of
// ["a", "b", "c"] and only "c" missing, 3 - 1 = 2 is enough. The count is compared as a double, so
// a NaN requirement is never met and the missing keys are returned.
QJsonValue missing_some(const Node& node, const Scope& scope) {
  const double needed = to_number(operand(node, 0, scope));
  const QJsonArray options = as_array(operand(node, 1, scope));
  const QJsonArray missing = missing_keys(options, scope.data);
  if (double(options.size() - missing.size()) >= needed) return QJsonArray();
  return missing;
}

// --- logic

QJsonValue if_then_else(const Node& node, const Scope& scope) {
  size_t i = 0;
  // Operands are read as condition and value pairs, and only the chosen value is evaluated. With
  // three operands the loop ends at i = 2, the "else"; with four it ends at i = 4, past the end,
  // which gives null. A lone operand is returned itself.
  for (; i + 1 < node.args.size(); i += 2) {
    if (jsonlogic_truthy(node.args[i](scope))) return node.args[i + 1](scope);
  }
  return i < node.args.size() ? node.args[i](scope) : QJsonValue(QJsonValue::Null);
}

// "and" and "or" give the operand that decided, not a boolean.
QJsonValue first_deciding(const Node& node, const Scope& scope, bool decides_when) {
  // Stops at the first deciding operand and leaves the rest unevaluated. If none decides, the last
  // one is the result: "and" of 1 and 5 gives 5, "or" of 0 and "" gives "". Without operands the
  // result is null.
  QJsonValue current(QJsonValue::Null);
  for (const Node& arg : node.args) {
    current = arg(scope);
    if (jsonlogic_truthy(current) == decides_when) return current;
  }
  return current;
}

QJsonValue logical_and(const Node& node, const Scope& scope) {
  return first_deciding(node, scope, false);
}

QJsonValue logical_or(const Node& node, const Scope& scope) {
  return first_deciding(node, scope, true);
}

QJsonValue logical_not(const Node& node, const Scope& scope) {
  return !jsonlogic_truthy(operand(node, 0, scope));
}

QJsonValue to_boolean(const Node& node, const Scope& scope) {
  return jsonlogic_truthy(operand(node, 0, scope));
}

// --- comparison

QJsonValue equals(const Node& node, const Scope& scope) {
  return loose_equals(operand(node, 0, scope), operand(node, 1, scope));
}

QJsonValue not_equals(const Node& node, const Scope& scope) {
  return !loose_equals(operand(node, 0, scope), operand(node, 1, scope));
}

QJsonValue strictly_equals(const Node& node, const Scope& scope) {
  return strict_equals(operand(node, 0, scope), operand(node, 1, scope));
}

QJsonValue strictly_not_equals(const Node& node, const Scope& scope) {
  return !strict_equals(operand(node, 0, scope), operand(node, 1, scope));
}

// With three operands, "<" and "<=" ask whether the middle one lies between.
template <bool (*ORDERED)(const QJsonValue&, const QJsonValue&)>
QJsonValue ordered_chain(const Node& node, const Scope& scope) {
  // The middle operand is evaluated once and used in both comparisons. Operands after the third
  // are ignored.
  const QJsonValue a = operand(node, 0, scope);
  const QJsonValue b = operand(node, 1, scope);
  if (node.args.size() < 3) return ORDERED(a, b);
  const QJsonValue c = node.args[2](scope);
  return ORDERED(a, b) && ORDERED(b, c);
}

// Reads two operands only, since the three-operand form exists just for "<" and "<="; a > b is
// computed as b < a, so both directions share one set of conversion rules.
QJsonValue greater(const Node& node, const Scope& scope) {
  return less_than(operand(node, 1, scope), operand(node, 0, scope));
}

QJsonValue greater_or_equal(const Node& node, const Scope& scope) {
  return less_or_equal(operand(node, 1, scope), operand(node, 0, scope));
}

// --- comparison with a literal text or number on a side, whose text and
// number were worked out when the rule was compiled

bool is_text_constant(const Node& node) {
  // The evaluator is checked along with the flag, so only a node that really gives its literal
  // value is taken for a constant.
  return node.evaluate == evaluate_literal && node.is_text_constant;
}

// Also true for a literal text, because the compiler works out a number for texts as well as for
// numbers.
bool is_number_constant(const Node& node) {
  return node.evaluate == evaluate_literal && node.is_number_constant;
}

// The value of a "var" the message has at a shared path, without a copy;
// nullptr for any other operand, and where the "var" falls back to its default.
const QJsonValue* shared_value(const Node& node, const Scope& scope) {
  // The pointer leads into the shared values of the current scope, so it must not be kept beyond
  // this evaluation.
  if (node.evaluate != evaluate_var || node.shared_path < 0 || !scope.shared_paths) return nullptr;
  const QJsonValue& found = scope.shared_paths->value(node.shared_path);
  return found.isUndefined() ? nullptr : &found;
}

// The same for the value's text, made once however often it is compared.
const QString* shared_text(const Node& node, const Scope& scope) {
  // The text is asked for only when a value was found; a "var" that needs its default goes through
  // its evaluator instead.
  return shared_value(node, scope) ? &scope.shared_paths->text(node.shared_path) : nullptr;
}

// With a text on a side, == compares both sides as texts.
template <bool NEGATED>
bool equals_text_constant(const Node& node, const Scope& scope) {
  // Needs exactly two operands with a literal text among them, as specialise_comparison ensures.
  // If both are literal texts, the first is taken as the constant and the second is evaluated like
  // any other operand.
  const bool constant_first = is_text_constant(node.args[0]);
  const Node& constant = node.args[constant_first ? 0 : 1];
  const Node& other = node.args[constant_first ? 1 : 0];
  const QString* text = shared_text(other, scope);
  const bool same = text ? *text == constant.text : to_text(other(scope)) == constant.text;
  // For "!=" NEGATED is true, which turns the answer round.
  return same != NEGATED;
}

// JavaScript's < and <= as less_than and less_or_equal make them, with the
// literal's side already converted: two texts compare as texts, anything
// else as numbers.
template <bool OR_EQUAL>
bool ordered_against_constant(const Node& constant, const QJsonValue& value, bool constant_first) {
  const QJsonValue::Type type = value.type();
  // An array or object is compared through its text, so the call repeats once with a string and
  // goes no deeper.
  if (type == QJsonValue::Array || type == QJsonValue::Object) {
    return ordered_against_constant<OR_EQUAL>(constant, QJsonValue(to_text(value)), constant_first);
  }
  // Which rule applies depends on both sides: "10" < "9" holds between texts, but "10" < 9
  // compares 10 with 9 and fails.
  if (constant.is_text_constant && type == QJsonValue::String) {
    const QString text = value.toString();
    const QString& a = constant_first ? constant.text : text;
    const QString& b = constant_first ? text : constant.text;
    // For texts, "not b < a" is the same as a <= b. The numbers below need a real <=, because with
    // NaN b < a is false and its negation would wrongly give true.
    return OR_EQUAL ? !(b < a) : a < b;
  }
  const double number = type == QJsonValue::Double ? value.toDouble() : to_number(value);
  const double a = constant_first ? constant.number : number;
  const double b = constant_first ? number : constant.number;
  return OR_EQUAL ? a <= b : a < b;
}

// a < b or a <= b of two operands, one of them a literal; ">" and ">=" are
// the same with the operands the other way round.
template <bool OR_EQUAL, bool SWAPPED>
bool ordered_with_constant(const Node& node, const Scope& scope) {
  // For ">" the operands trade places: {">": [{"var": "t"}, 30]} makes 30 the a side and the "var"
  // the b side, so t = 31 is tested as 30 < 31.
  const Node& a = node.args[SWAPPED ? 1 : 0];
  const Node& b = node.args[SWAPPED ? 0 : 1];
  // If a is no constant, b must be one; specialise_comparison ensures that at least one side is.
  const bool constant_first = is_number_constant(a);
  const Node& constant = constant_first ? a : b;
  const Node& other = constant_first ? b : a;
  // Uses the message's value in place; the general evaluator below would return a copy, and is
  // needed only for defaults and other kinds of operand.
  if (const QJsonValue* value = shared_value(other, scope)) {
    return ordered_against_constant<OR_EQUAL>(constant, *value, constant_first);
  }
  return ordered_against_constant<OR_EQUAL>(constant, other(scope), constant_first);
}

// "and" and "or" whose operands are all true or false give true or false.
bool all_true(const Node& node, const Scope& scope) {
  // Relies on every operand having a test, which specialise checks before choosing this function.
  for (const Node& arg : node.args) {
    if (!arg.test(arg, scope)) return false;
  }
  return true;
}

bool any_true(const Node& node, const Scope& scope) {
  for (const Node& arg : node.args) {
    if (arg.test(arg, scope)) return true;
  }
  return false;
}

// Wraps a test as an evaluator, so the node can also stand where a QJsonValue is expected, such as
// at the root or inside "if".
template <JsonLogicTest TEST>
QJsonValue tested(const Node& node, const Scope& scope) {
  return TEST(node, scope);
}

// --- arithmetic

QJsonValue sum(const Node& node, const Scope& scope) {
  double total = 0;
  // A single operand works as a conversion to a number: {"+": ["3"]} gives 3. No operands give 0.
  for (const Node& arg : node.args) total += to_number(arg(scope));
  return total;
}

QJsonValue product(const Node& node, const Scope& scope) {
  double total = 1;
  for (const Node& arg : node.args) total *= to_number(arg(scope));
  return total;
}

QJsonValue difference(const Node& node, const Scope& scope) {
  const double a = to_number(operand(node, 0, scope));
  // One operand is negated, so {"-": [5]} gives -5. Operands after the second are not used.
  if (node.args.size() < 2) return -a;
  return a - to_number(node.args[1](scope));
}

QJsonValue quotient(const Node& node, const Scope& scope) {
  return to_number(operand(node, 0, scope)) / to_number(operand(node, 1, scope));
}

QJsonValue remainder(const Node& node, const Scope& scope) {
  // fmod keeps the sign of the dividend and accepts fractions, as JavaScript's % does: -7 % 3 is
  // -1 and 5.5 % 2 is 1.5.
  return std::fmod(to_number(operand(node, 0, scope)), to_number(operand(node, 1, scope)));
}

// Math.min and Math.max: NaN wins, no operands give the neutral infinity.
template <bool MINIMUM>
QJsonValue extreme(const Node& node, const Scope& scope) {
  double best =
      MINIMUM ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  for (const Node& arg : node.args) {
    const double number = to_number(arg(scope));
    // Needs its own check because comparisons with NaN are false, so the line below would skip it
    // and return another operand.
    if (std::isnan(number)) return NOT_A_NUMBER;
    if (MINIMUM ? number < best : number > best) best = number;
  }
  return best;
}

// --- texts and arrays

QJsonValue contains(const Node& node, const Scope& scope) {
  const QJsonValue needle = operand(node, 0, scope);
  const QJsonValue haystack = operand(node, 1, scope);
  if (!jsonlogic_truthy(haystack)) return false;
  // In a text the needle is searched for as text, so 1 is in "a1". In an array below, items must
  // match in type too, so 1 is not in ["1"].
  if (haystack.isString()) return haystack.toString().contains(to_text(needle));
  if (!haystack.isArray()) return false;
  for (const QJsonValue& item : haystack.toArray()) {
    if (strict_equals(item, needle)) return true;
  }
  return false;
}

QJsonValue concatenate(const Node& node, const Scope& scope) {
  QString text;
  for (const Node& arg : node.args) text += to_text(arg(scope));
  return text;
}

// JavaScript's ToIntegerOrInfinity, clamped to a text position.
qsizetype position(double number, qsizetype size) {
  // Must come before the clamp, which would let NaN through to the integer conversion.
  if (std::isnan(number)) return 0;
  const double whole = std::trunc(number);
  // Clamping while still a double keeps infinities and huge numbers from overflowing the integer:
  // with size 5, 7.9 gives 5 and -2 gives 0.
  return qsizetype(std::clamp(whole, 0.0, double(size)));
}

// String.prototype.substr: a negative start counts from the end.
QString text_part(const QString& text, double start, std::optional<double> length) {
  const qsizetype size = text.size();
  // For "abcdef", a start of -2 becomes 6 - 2 = 4, the "e". A start of -10 falls before the text
  // and is clamped to 0.
  const qsizetype from =
      start < 0 ? position(size + std::trunc(start), size) : position(start, size);
  const qsizetype count = length ? position(*length, size) : size;
  return text.mid(from, std::min(count, size - from));
}

// A negative length leaves that many characters off the end.
QJsonValue substring(const Node& node, const Scope& scope) {
  const QString source = to_text(operand(node, 0, scope));
  const double start = to_number(operand(node, 1, scope));
  const QJsonValue length = operand(node, 2, scope);
  // Handled in two cuts: "corridor" from 2 with length -3 first gives "rridor", then its first 6 -
  // 3 = 3 characters, "rri". If the cut exceeds what is left, the count clamps to 0 and the result
  // is empty.
  if (less_than(length, QJsonValue(0))) {
    const QString rest = text_part(source, start, std::nullopt);
    return text_part(rest, 0, double(rest.size()) + to_number(length));
  }
  if (length.isUndefined()) return text_part(source, start, std::nullopt);
  return text_part(source, start, to_number(length));
}

QJsonValue merge(const Node& node, const Scope& scope) {
  QJsonArray merged;
  for (const Node& arg : node.args) {
    const QJsonValue value = arg(scope);
    // Opens one level only: merging 1 and [2, [3]] gives [1, 2, [3]].
    if (value.isArray()) {
      for (const QJsonValue& item : value.toArray()) merged.append(item);
    } else {
      merged.append(value);
    }
  }
  return merged;
}

// --- iteration: the first operand gives the items, the second is applied to each

QJsonArray items(const Node& node, const Scope& scope) {
  // Anything but an array counts as no items, so a list absent from the message makes "map" and
  // "filter" give an empty array instead of failing.
  const QJsonValue value = operand(node, 0, scope);
  return value.isArray() ? value.toArray() : QJsonArray();
}

QJsonValue apply_to_item(const Node& node, const QJsonValue& item) {
  // The new scope holds only a reference to the item, which must live until the call returns, and
  // leaves shared_paths null so that a "var" reads the item and not the message.
  return node.args.size() > 1 ? node.args[1](Scope{item}) : QJsonValue(QJsonValue::Null);
}

QJsonValue map(const Node& node, const Scope& scope) {
  QJsonArray mapped;
  for (const QJsonValue& item : items(node, scope)) mapped.append(apply_to_item(node, item));
  return mapped;
}

QJsonArray kept_items(const Node& node, const Scope& scope) {
  QJsonArray kept;
  for (const QJsonValue& item : items(node, scope)) {
    // Keeps the item itself, not the result of the condition. Without a second operand the
    // condition is null and nothing is kept.
    if (jsonlogic_truthy(apply_to_item(node, item))) kept.append(item);
  }
  return kept;
}

QJsonValue filter(const Node& node, const Scope& scope) { return kept_items(node, scope); }

// The second operand sees {"current": item, "accumulator": result so far}.
QJsonValue reduce(const Node& node, const Scope& scope) {
  // The starting value is evaluated in the outer scope, so it can read the message. It is also the
  // result when there are no items.
  QJsonValue accumulator =
      node.args.size() > 2 ? node.args[2](scope) : QJsonValue(QJsonValue::Null);
  const QJsonValue value = operand(node, 0, scope);
  if (!value.isArray()) return accumulator;
  for (const QJsonValue& item : value.toArray()) {
    // Each result feeds the next round: adding up [1, 2, 3] from 0 passes through 1, 3 and 6.
    accumulator = apply_to_item(node, QJsonObject{{"current", item}, {"accumulator", accumulator}});
  }
  return accumulator;
}

// No items: "all" is false, as in the JavaScript evaluator.
QJsonValue all(const Node& node, const Scope& scope) {
  const QJsonArray list = items(node, scope);
  if (list.isEmpty()) return false;
  for (const QJsonValue& item : list) {
    if (!jsonlogic_truthy(apply_to_item(node, item))) return false;
  }
  return true;
}

QJsonValue some(const Node& node, const Scope& scope) {
  for (const QJsonValue& item : items(node, scope)) {
    if (jsonlogic_truthy(apply_to_item(node, item))) return true;
  }
  return false;
}

// True when there are no items, since "some" is then false. "some" returns only booleans, so
// toBool loses nothing.
QJsonValue none(const Node& node, const Scope& scope) { return !some(node, scope).toBool(); }

// --- diagnostics

QByteArray shown_text(const QJsonValue& value) {
  if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  return to_text(value).toUtf8();
}

QJsonValue log(const Node& node, const Scope& scope) {
  const QJsonValue value = operand(node, 0, scope);
  // The value is turned into text only when debug output for this category is on.
  qCDebug(lc_jsonlogic).noquote() << "log:" << shown_text(value);
  // Passed on unchanged, so "log" can be wrapped around any operand without altering the rule's
  // result.
  return value;
}

// The columns are name, evaluator, fewest operands and whether the second operand is applied per
// item. The last one tells the compiler to leave that operand's paths out of the message's shared
// tree, so a new iterating operator must set it.
constexpr JsonLogicOperation OPERATIONS[] = {
    {"var", evaluate_var, 0},
    {"missing", missing, 0},
    {"missing_some", missing_some, 0},
    {"if", if_then_else, 0},
    {"?:", if_then_else, 0},
    {"and", logical_and, 0},
    {"or", logical_or, 0},
    {"!", logical_not, 0},
    {"!!", to_boolean, 0},
    {"==", equals, 0},
    {"!=", not_equals, 0},
    {"===", strictly_equals, 0},
    {"!==", strictly_not_equals, 0},
    {"<", ordered_chain<less_than>, 0},
    {"<=", ordered_chain<less_or_equal>, 0},
    {">", greater, 0},
    {">=", greater_or_equal, 0},
    {"+", sum, 0},
    {"-", difference, 0},
    {"*", product, 1},
    {"/", quotient, 0},
    {"%", remainder, 0},
    {"min", extreme<true>, 0},
    {"max", extreme<false>, 0},
    {"in", contains, 0},
    {"cat", concatenate, 0},
    {"substr", substring, 0},
    {"merge", merge, 0},
    {"map", map, 0, true},
    {"filter", filter, 0, true},
    {"reduce", reduce, 0, true},
    {"all", all, 0, true},
    {"some", some, 0, true},
    {"none", none, 0, true},
    {"log", log, 0},
};

}  // namespace

// A linear search with exact, case-sensitive names is enough, as it runs only while compiling. The
// result points into a constant table and stays valid for the whole program.
const JsonLogicOperation* find_operation(QStringView name) {
  for (const JsonLogicOperation& operation : OPERATIONS) {
    if (name == QLatin1String(operation.name)) return &operation;
  }
  return nullptr;
}

namespace {

template <JsonLogicTest TEST>
void give_test(JsonLogicNode& node) {
  // Both are set together so that the node gives the same answer through its test and through its
  // evaluator.
  node.test = TEST;
  node.evaluate = tested<TEST>;
}

void specialise_comparison(JsonLogicNode& node) {
  // The fast versions read exactly two operands; "<" with three, or a comparison with one left
  // out, keeps the general evaluator.
  if (node.args.size() != 2) return;
  const bool text_side = is_text_constant(node.args[0]) || is_text_constant(node.args[1]);
  const bool number_side = is_number_constant(node.args[0]) || is_number_constant(node.args[1]);
  if (node.evaluate == equals && text_side) return give_test<equals_text_constant<false>>(node);
  if (node.evaluate == not_equals && text_side) return give_test<equals_text_constant<true>>(node);
  // An "==" or "!=" with only a number literal ends here or falls through all the checks below,
  // and so stays general.
  if (!number_side) return;
  if (node.evaluate == ordered_chain<less_than>) {
    return give_test<ordered_with_constant<false, false>>(node);
  }
  if (node.evaluate == ordered_chain<less_or_equal>) {
    return give_test<ordered_with_constant<true, false>>(node);
  }
  if (node.evaluate == greater) return give_test<ordered_with_constant<false, true>>(node);
  if (node.evaluate == greater_or_equal) return give_test<ordered_with_constant<true, true>>(node);
}

}  // namespace

void specialise(JsonLogicNode& node) {
  // Comes after the operands were compiled, so their tests are already known here. A comparison
  // specialised by this call no longer matches the checks for "and" and "or" that follow.
  specialise_comparison(node);
  if (node.evaluate != logical_and && node.evaluate != logical_or) return;
  // An "and" or "or" of nothing gives null, not a boolean.
  if (node.args.empty()) return;
  // One operand without a test rules out the fast form, because the result may have to be that
  // operand's own value, not a boolean.
  for (const JsonLogicNode& arg : node.args) {
    if (!arg.test) return;
  }
  if (node.evaluate == logical_and) return give_test<all_true>(node);
  give_test<any_true>(node);
}

// Its address also marks a node as a literal, which both the compiler and the constant checks
// above rely on.
QJsonValue evaluate_literal(const JsonLogicNode& node, const JsonLogicScope&) {
  return node.literal;
}

QJsonValue evaluate_array(const JsonLogicNode& node, const JsonLogicScope& scope) {
  QJsonArray values;
  for (const JsonLogicNode& item : node.args) values.append(item(scope));
  return values;
}

// A named entry to var that the compiler and shared_value can compare a node's evaluator with; the
// operator table must therefore list this function.
QJsonValue evaluate_var(const JsonLogicNode& node, const JsonLogicScope& scope) {
  return var(node, scope);
}

}  // namespace corvexa::jsonlogic
