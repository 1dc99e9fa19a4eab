/*
 * Checks that parse_export gives the same series or the same error as a plain reading with Qt's
 * JSON parser, whichever reader handles a line. Each entry of a table of single lines is parsed
 * alone, parsed with a line after it, and given straight to the simdjson reader. One dense line is
 * then cut and altered byte by byte, with Qt's reading as the reference. Last, a twelve-line
 * answer is split among threads in many ways. All parses pass through outcome_of, so that series
 * and errors are compared by the same helpers.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "api/authenticated_conn.h"
#include "api/export_line_reader.h"
#include "api/series_map.h"

namespace corvexa::api {
namespace {

// What reading an answer gave: a series map, or the text of what was thrown.
struct Outcome {
  // Empty if the reading threw. An answer without series still gives a map, so emptiness of the
  // map itself is no sign of failure.
  std::optional<SeriesMap> map;
  QString error;
};

// Runs one reading and turns the two expected exception types into text. Any other exception
// passes through and fails the test. The prefix on invalid_argument keeps the two kinds apart, so
// a comparison of error texts also notices when the wrong kind was thrown.
Outcome outcome_of(const std::function<SeriesMap()>& read) {
  try {
    return {read(), {}};
  } catch (const BadAnswerError& error) {
    return {std::nullopt, QString::fromUtf8(error.what())};
  } catch (const std::invalid_argument& error) {
    return {std::nullopt, "invalid_argument: " + QString::fromUtf8(error.what())};
  }
}

// Points equal down to the bit, so that -0 and +0 differ.
bool same_points(const QList<SeriesPoint>& a, const QList<SeriesPoint>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    // The doubles are compared as bytes because == would take -0.0 and 0.0 for equal, and would
    // call a NaN different from itself.
    if (a[i].end_ms != b[i].end_ms || a[i].start_ms != b[i].start_ms || a[i].text != b[i].text ||
        std::memcmp(&a[i].value, &b[i].value, sizeof(double)) != 0)
      return false;
  }
  return true;
}

bool same_maps(const SeriesMap& a, const SeriesMap& b) {
  // With equal sizes and unique keys, finding each key of a in b is enough: b has no room for a
  // further one.
  if (a.size() != b.size()) return false;
  for (auto it = a.begin(); it != a.end(); ++it) {
    const auto other = b.constFind(it.key());
    if (other == b.cend() || other->m != it->m || !same_points(other->v, it->v)) return false;
  }
  return true;
}

bool same_outcomes(const Outcome& a, const Outcome& b) {
  // The order matters: once both are known to have a map or both to have none, testing a.map alone
  // allows both to be dereferenced.
  return a.error == b.error && a.map.has_value() == b.map.has_value() &&
         (!a.map || same_maps(*a.map, *b.map));
}

std::string describe(const Outcome& outcome) {
  if (!outcome.map) return "error: " + outcome.error.toStdString();
  std::string text = std::to_string(outcome.map->size()) + " series:";
  for (const Series& series : *outcome.map) {
    text += "\n  " + QJsonDocument(series.m).toJson(QJsonDocument::Compact).toStdString();
    // 17 significant digits tell any two different finite doubles apart, so a mismatch in the last
    // bit is visible in the failure message. The point's text is compared by same_points but not
    // printed here.
    for (const SeriesPoint& point : series.v)
      text += QStringLiteral(" [%1, %2, %3]")
                  .arg(point.end_ms)
                  .arg(point.value, 0, 'g', 17)
                  .arg(point.start_ms)
                  .toStdString();
  }
  return text;
}

// The reference for the comparisons: it reads the whole body with Qt, without simdjson and without
// an ExportSplit.
SeriesMap parse_with_qt(const QByteArray& body) { return ExportLineReader::read_all_with_qt(body); }

// A line of the store's own shape long enough to pad whatever precedes it.
const QByteArray FILLER =
    R"({"metric":{"__name__":"filler.count_val","pipeline":"p9"},"values":[1,2.5,3],)"
    R"("timestamps":[1000,2000,3000]})";

LabelSet labels(std::initializer_list<std::pair<QString, QJsonValue>> pairs) {
  LabelSet set;
  for (const auto& [name, value] : pairs) set.insert(name, value);
  return set;
}

// Builds expected points from end time and value; the start is the end less the window. With the
// default of 5000, {1000, 2} becomes end 1000, start -4000, value 2. The series named with max10s
// is expected with a window of 10000 instead, so its first point starts at 1699999990000. The text
// stays empty, also where the line holds a string such as "7" among its values.
QList<SeriesPoint> points(std::initializer_list<std::pair<qint64, double>> pairs,
                          qint64 window_ms = 5000) {
  QList<SeriesPoint> list;
  for (const auto& [time, value] : pairs) list.append({time, value, time - window_ms, {}});
  return list;
}

struct LineCase {
  // Also becomes the test's name, so it must be unique and made of letters, digits or underscores,
  // as GoogleTest demands.
  const char* name;
  QByteArray line;
  // Labels and points are looked at only when error is null. Both may then be empty: the line {}
  // is expected to give one series with no labels and no points, not an empty map.
  LabelSet labels;
  QList<SeriesPoint> points;
  // Compared as a prefix, so an entry can stop before the parser's own wording or the byte
  // position. The line number in it is 1 because the tested line comes first in both bodies.
  const char* error = nullptr;  // start of the error text instead of a series
  // False doesn't mean that the line is refused: parse_export must still give the expected series
  // by way of Qt, as for a numeric label or a repeated "values" field. For lines with an error it
  // is false too, since the fast reader has to hand them on rather than report the error itself.
  bool store_shape = false;     // read by simdjson rather than QJsonDocument
};

// GoogleTest prints parameters through this operator; without it a failing case would be shown as
// a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.name; }

const QString U_UML = QString::fromUtf8("\xC3\xBC");                  // ü
const QString TOKYO = QString::fromUtf8("\xE6\x9D\xB1\xE4\xBA\xAC");  // 東京
const QString GRIN = QString::fromUtf8("\xF0\x9F\x98\x80");           // U+1F600
// 15 followed by 299 zeros is 15 * 10^299, hence 1.5e300. Written as an integer it doesn't fit 64
// bits, so the case using it is expected to leave the fast path.
const QByteArray DIGITS_301 = "15" + QByteArray(299, '0');            // as the store writes 1.5e300

// The number cases mark where the two readers part. 18446744073709551615 still fits an unsigned
// 64-bit integer and stays on the fast path, while 18446744073709551616 goes to Qt.
// 9007199254740993 is 2^53 + 1, which a double can't hold, so 9007199254740992 is expected. Zeros
// must come out positive: the integer -0 does so on the fast path, whereas 0.0 and -0.0 are left
// to Qt. Some literals are broken after a \x escape because a following d, b or e would be taken
// as a further hex digit.
const LineCase LINE_CASES[] = {
    {"StoreLineOfIntegersAndFractions",
     R"({"metric":{"__name__":"detection.objects_on_scene.max10s_val","pipeline":"p1"},)"
     R"("values":[3,0,24.935342196751,-7.25],)"
     R"("timestamps":[1700000000000,1700000010000,1700000020000,1700000030000]})",
     labels({{"__name__", "detection.objects_on_scene.max10s_val"}, {"pipeline", "p1"}}),
     points({{1700000000000, 3},
             {1700000010000, 0},
             {1700000020000, 24.935342196751},
             {1700000030000, -7.25}},
            10000),
     nullptr, true},
    {"FieldsInAnyOrder",
     R"({"timestamps":[1000],"values":[2],"metric":{"pipeline":"p1","__name__":"m"}})",
     labels({{"__name__", "m"}, {"pipeline", "p1"}}), points({{1000, 2}}), nullptr, true},
    {"EscapedLabels",
     R"({"metric":{"__name__":"m","lbl":"a\"b\\c\t\u0001\/d\n"},"values":[1],"timestamps":[1000]})",
     labels({{"__name__", "m"}, {"lbl", QString("a\"b\\c\t\x01/d\n")}}), points({{1000, 1}}),
     nullptr, true},
    {"UnicodeLabelsAsUtf8",
     "{\"metric\":{\"__name__\":\"m\",\"kamera\":\"S\xC3\xBC"
     "d \xE6\x9D\xB1\xE4\xBA\xAC "
     "\xF0\x9F\x98\x80\"},\"values\":[1],\"timestamps\":[1000]}",
     labels({{"__name__", "m"}, {"kamera", "S" + U_UML + "d " + TOKYO + " " + GRIN}}),
     points({{1000, 1}}), nullptr, true},
    {"UnicodeLabelsAsEscapes",
     R"({"metric":{"__name__":"m","kamera":"\u00fc\u6771\u4eac \ud83d\ude00"},)"
     R"("values":[1],"timestamps":[1000]})",
     labels({{"__name__", "m"}, {"kamera", U_UML + TOKYO + " " + GRIN}}), points({{1000, 1}}),
     nullptr, true},
    {"UnicodeInLabelNames",
     "{\"metric\":{\"__name__\":\"m\",\"gr\xC3\xB6\xC3\x9F"
     "e\":\"x\"},\"values\":[1],"
     "\"timestamps\":[1000]}",
     labels({{"__name__", "m"},
             {QString::fromUtf8("gr\xC3\xB6\xC3\x9F"
                                "e"),
              "x"}}),
     points({{1000, 1}}), nullptr, true},
    {"LoneSurrogateOnlyQtAccepts",
     R"({"metric":{"__name__":"m","lbl":"\ud800"},"values":[1],"timestamps":[1000]})",
     labels({{"__name__", "m"}, {"lbl", QString(QChar(0xD800))}}), points({{1000, 1}}), nullptr,
     false},
    {"RawControlCharacterOnlyQtAccepts",
     "{\"metric\":{\"__name__\":\"m\",\"lbl\":\"a\x01"
     "b\"},\"values\":[1],\"timestamps\":[1000]}",
     labels({{"__name__", "m"},
             {"lbl", QString("a\x01"
                             "b")}}),
     points({{1000, 1}}), nullptr, false},
    {"InvalidUtf8",
     "{\"metric\":{\"__name__\":\"m\",\"lbl\":\"\xC3\x28\"},\"values\":[1],"
     "\"timestamps\":[1000]}",
     {},
     {},
     "Export line 1: not a JSON object (invalid UTF8 string at byte "},
    {"EscapedFieldName", R"({"met\u0072ic":{"__name__":"m"},"values":[1],"timestamps":[1000]})",
     labels({{"__name__", "m"}}), points({{1000, 1}}), nullptr, true},
    {"RepeatedLabelKeepsTheLast",
     R"({"metric":{"__name__":"m","a":"1","a":"2"},"values":[1],"timestamps":[1000]})",
     labels({{"__name__", "m"}, {"a", "2"}}), points({{1000, 1}}), nullptr, true},
    {"NumericLabel", R"({"metric":{"__name__":"m","a":5},"values":[1],"timestamps":[1000]})",
     labels({{"__name__", "m"}, {"a", 5}}), points({{1000, 1}}), nullptr, false},
    {"EmptyValues",
     R"({"metric":{"__name__":"m"},"values":[],"timestamps":[]})",
     labels({{"__name__", "m"}}),
     {},
     nullptr,
     true},
    {"NoValuesNoTimestamps",
     R"({"metric":{"__name__":"m"}})",
     labels({{"__name__", "m"}}),
     {},
     nullptr,
     true},
    {"NoMetric", R"({"values":[4],"timestamps":[1000]})", {}, points({{1000, 4}}), nullptr, true},
    {"EmptyObject", "{}", {}, {}, nullptr, true},
    {"MetricThatIsNoObject",
     R"({"metric":"m","values":[4],"timestamps":[1000]})",
     {},
     points({{1000, 4}}),
     nullptr,
     false},
    {"MoreValuesThanTimestamps",
     R"({"metric":{"__name__":"m"},"values":[1,2],"timestamps":[1000]})",
     {},
     {},
     "Export line 1: 2 values for 1 timestamps"},
    {"MoreTimestampsThanValues",
     R"({"metric":{"__name__":"m"},"values":[1],"timestamps":[1000,2000,3000]})",
     {},
     {},
     "Export line 1: 1 values for 3 timestamps"},
    {"ValuesWithoutTimestamps",
     R"({"metric":{"__name__":"m"},"values":[1]})",
     {},
     {},
     "Export line 1: 1 values for 0 timestamps"},
    {"NullBooleansAndTextsAreZero",
     R"({"metric":{"__name__":"m"},"values":[null,"Infinity","-Infinity",true,false,"7"],)"
     R"("timestamps":[1000,2000,3000,4000,5000,6000]})",
     labels({{"__name__", "m"}}),
     points({{1000, 0}, {2000, 0}, {3000, 0}, {4000, 0}, {5000, 0}, {6000, 0}}), nullptr, true},
    {"NestedValuesAreZero",
     R"({"metric":{"__name__":"m"},"values":[[1],{"a":2}],"timestamps":[1000,2000]})",
     labels({{"__name__", "m"}}), points({{1000, 0}, {2000, 0}}), nullptr, false},
    {"BareInfinityAsTheStoreWritesIt",
     R"({"metric":{"__name__":"m"},"values":[+Inf,7],"timestamps":[1000,2000]})",
     {},
     {},
     "Export line 1: not a JSON object ("},
    {"IntegersAndFractionsAlike",
     R"({"metric":{"__name__":"m"},"values":[3,3.0,3e0,30e-1,0.3e1],)"
     R"("timestamps":[1000,2000,3000,4000,5000]})",
     labels({{"__name__", "m"}}), points({{1000, 3}, {2000, 3}, {3000, 3}, {4000, 3}, {5000, 3}}),
     nullptr, true},
    {"LargestNumbersWithin64Bits",
     R"({"metric":{"__name__":"m"},"values":[1.7976931348623157e308,-1.7976931348623157e308,)"
     R"(18446744073709551615,9223372036854775808,9007199254740993],)"
     R"("timestamps":[1000,2000,3000,4000,5000]})",
     labels({{"__name__", "m"}}),
     points({{1000, 1.7976931348623157e308},
             {2000, -1.7976931348623157e308},
             {3000, 18446744073709551615.0},
             {4000, 9223372036854775808.0},
             {5000, 9007199254740992.0}}),
     nullptr, true},
    {"IntegersBeyond64Bits",
     R"({"metric":{"__name__":"m"},"values":[18446744073709551616,)" + DIGITS_301 +
         R"(],"timestamps":[1000,2000]})",
     labels({{"__name__", "m"}}), points({{1000, 18446744073709551616.0}, {2000, 1.5e300}}),
     nullptr, false},
    {"NumberOutOfRange",
     R"({"metric":{"__name__":"m"},"values":[1e400],"timestamps":[1000]})",
     {},
     {},
     "Export line 1: not a JSON object (illegal number at byte "},
    {"UnderflowOnlyQtRefuses",
     R"({"metric":{"__name__":"m"},"values":[1e-400],"timestamps":[1000]})",
     {},
     {},
     "Export line 1: not a JSON object (illegal number at byte "},
    {"SmallestSubnormal", R"({"metric":{"__name__":"m"},"values":[4.9e-324],"timestamps":[1000]})",
     labels({{"__name__", "m"}}), points({{1000, 4.9406564584124654e-324}}), nullptr, true},
    {"ZeroWrittenAsFractionIsPositive",
     R"({"metric":{"__name__":"m"},"values":[0.0,-0.0,-0e5],"timestamps":[1000,2000,3000]})",
     labels({{"__name__", "m"}}), points({{1000, 0.0}, {2000, 0.0}, {3000, 0.0}}), nullptr, false},
    {"NegativeIntegerZeroIsPositive",
     R"({"metric":{"__name__":"m"},"values":[-0,0],"timestamps":[1000,2000]})",
     labels({{"__name__", "m"}}), points({{1000, 0.0}, {2000, 0.0}}), nullptr, true},
    {"MantissasLongerThan19Digits",
     R"({"metric":{"__name__":"m"},"values":[0.30000000000000004441,0.95000000000000000000,)"
     R"(1000000000.000000001,3.14159265358979323846264338327950288],)"
     R"("timestamps":[1000,2000,3000,4000]})",
     labels({{"__name__", "m"}}),
     points({{1000, 0.30000000000000004},
             {2000, 0.95},
             {3000, 1000000000.0},
             {4000, 3.141592653589793}}),
     nullptr, true},
    {"TimestampsAtTheEdgesOfInt64",
     R"({"metric":{"__name__":"m"},"values":[1,2,3],)"
     R"("timestamps":[-1000,0,9223372036854775807]})",
     labels({{"__name__", "m"}}), points({{-1000, 1}, {0, 2}, {9223372036854775807, 3}}), nullptr,
     true},
    {"TimestampsThatAreNoIntegers",
     R"({"metric":{"__name__":"m"},"values":[1,2,3,4,5],)"
     R"("timestamps":[1.7e12,1700000000000.5,"1700000000000",null,9223372036854775808]})",
     labels({{"__name__", "m"}}), points({{1700000000000, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}),
     nullptr, false},
    {"RepeatedFieldKeepsTheLast",
     R"({"metric":{"__name__":"m"},"values":[1],"values":[2],"timestamps":[1000]})",
     labels({{"__name__", "m"}}), points({{1000, 2}}), nullptr, false},
    {"UnknownFieldIsIgnored",
     R"({"metric":{"__name__":"m"},"values":[1],"timestamps":[1000],"extra":{"x":[1,2]}})",
     labels({{"__name__", "m"}}), points({{1000, 1}}), nullptr, false},
    {"UnknownFieldIsStillRead",
     R"({"metric":{"__name__":"m"},"values":[1],"timestamps":[1000],"extra":[1e-400]})",
     {},
     {},
     "Export line 1: not a JSON object (illegal number at byte "},
    {"TruncatedInTheValues",
     R"({"metric":{"__name__":"m"},"values":[1,2)",
     {},
     {},
     "Export line 1: not a JSON object ("},
    {"TruncatedInALabel",
     R"({"metric":{"__name__":"m","pipeline":"ent)",
     {},
     {},
     "Export line 1: not a JSON object ("},
    {"TwoObjectsOnOneLine",
     R"({"values":[1],"timestamps":[1000]}{"values":[2],"timestamps":[2000]})",
     {},
     {},
     "Export line 1: not a JSON object (garbage at the end of the document at byte "},
    {"ByteOrderMark",
     "\xEF\xBB\xBF{\"metric\":{\"__name__\":\"m\"},\"values\":[1],\"timestamps\":[1000]}",
     labels({{"__name__", "m"}}), points({{1000, 1}}), nullptr, false},
    {"WindowsLineEnding",
     "{\"metric\":{\"__name__\":\"m\"},\"values\":[1],\"timestamps\":[1000]}\r",
     labels({{"__name__", "m"}}), points({{1000, 1}}), nullptr, true},
    {"SpacesAroundEverything",
     R"(  { "metric" : { "__name__" : "m" } , "values" : [ 1 , 2 ] , "timestamps" : [ 1000 , 2000 ] }  )",
     labels({{"__name__", "m"}}), points({{1000, 1}, {2000, 2}}), nullptr, true},
    {"ArrayInsteadOfObject",
     "[1,2,3]",
     {},
     {},
     "Export line 1: not a JSON object (no object at byte 0)"},
    {"NotJsonAtAll", "<html>not found</html>", {}, {}, "Export line 1: not a JSON object ("},
};

class ExportLine : public ::testing::TestWithParam<LineCase> {
protected:
  // The map the case expects with `others` beside it, or its error.
  Outcome expected(const SeriesMap& others = {}) const {
    const LineCase& c = GetParam();
    if (c.error) return {std::nullopt, QString::fromUtf8(c.error)};
    // The case's series is added to the others under its own key. No case may use the filler's
    // labels: in the body the filler comes later and would replace the case's series, while here
    // the case would replace the filler.
    SeriesMap map = others;
    map.insert(series_key(c.labels), Series{c.labels, c.points});
    return {map, {}};
  }
  // An error's text is only given up to where Qt's wording takes over.
  static bool matches(const Outcome& got, const Outcome& want) {
    // An expected map must match exactly, down to the bits of its values. For an expected error it
    // is enough that no map came back and that the text begins as given.
    if (want.map) return same_outcomes(got, want);
    return !got.map && got.error.startsWith(want.error);
  }
};

TEST_P(ExportLine, AloneInTheAnswer) {
  // A short last line: read from a padded copy.
  const Outcome got = outcome_of([] { return parse_export(GetParam().line); });
  EXPECT_TRUE(matches(got, expected())) << describe(got);
}

TEST_P(ExportLine, FollowedByAnotherLine) {
  // Read in place, the next line being the padding simdjson may look into.
  const QByteArray body = GetParam().line + "\n" + FILLER + "\n";
  const Outcome got = outcome_of([&] { return parse_export(body); });
  // The filler's series is taken from Qt's reading rather than written out, and must come through
  // unharmed by the odd line before it.
  EXPECT_TRUE(matches(got, expected(parse_with_qt(FILLER)))) << describe(got);
}

TEST_P(ExportLine, SimdjsonReadsTheStoreShapeAsQtDoes) {
  const LineCase& c = GetParam();
  ExportLineReader reader;
  const std::optional<Series> fast = reader.read_store_shape(c.line, false);
  // Checks which reader took the line, not only the result. A line that quietly moved from
  // simdjson to Qt would still pass the two tests above, as both give the same series.
  EXPECT_EQ(fast.has_value(), c.store_shape);
  if (!fast) return;
  // Where the fast reader took the line, Qt must agree on labels and points. The table's own
  // expectation isn't used here, so this holds even for a case whose expected values are wrong.
  const Series qt = ExportLineReader::read_with_qt(c.line, 1);
  EXPECT_EQ(fast->m, qt.m);
  EXPECT_TRUE(same_points(fast->v, qt.v));
}

// Each entry runs once through each of the three tests, and the lambda puts its name in place of
// the running index.
INSTANTIATE_TEST_SUITE_P(Cases, ExportLine, ::testing::ValuesIn(LINE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A store-shaped line with something of everything the reading has to get right.
const QByteArray RICH_LINE =
    R"({"metric":{"__name__":"detection.line_crossing.sum5s_val","lc_name":"door \"A\"\\\u00fc",)"
    R"("pipeline":"entrance"},"values":[0,12,24.935342196751,-7.25,1e-5,null,"Infinity"],)"
    R"("timestamps":[1700000000000,1700000010000,1700000020000,1700000030000,1700000040000,)"
    R"(1700000050000,1700000060000]})";

// Compares parse_export with Qt's reading of the same bytes, without any hand-written expectation.
// Error texts must be equal in full here, including line number and byte position, not just in
// their beginning as in the table tests.
void expect_read_as_qt_reads(const QByteArray& body) {
  const Outcome got = outcome_of([&] { return parse_export(body); });
  const Outcome want = outcome_of([&] { return parse_with_qt(body); });
  EXPECT_TRUE(same_outcomes(got, want))
      << body.constData() << "\ngot " << describe(got) << "\nwant " << describe(want);
}

TEST(ExportParse, EveryTruncationReadsAsQtReadsIt) {
  // Runs from the empty cut, which leaves a blank line, up to and including the whole line, so the
  // last round checks the uncut text.
  for (qsizetype size = 0; size <= RICH_LINE.size(); ++size) {
    SCOPED_TRACE(size);
    const QByteArray cut = RICH_LINE.left(size);
    expect_read_as_qt_reads(FILLER + "\n" + cut);  // the answer ends inside the line
    expect_read_as_qt_reads(cut + "\n" + FILLER);  // the bytes after the cut are the next line's
  }
}

TEST(ExportParse, EveryByteChangeReadsAsQtReadsIt) {
  // These bytes can open, close or break strings, numbers, arrays, objects and escapes, or make
  // the UTF-8 invalid. In the literal, \\0 is a backslash and then the digit 0, not a NUL.
  QByteArray replacements = " \"\\0-.e,:[]{}nt\x01\xC3\xFF";
  // Added separately because the constructor from a C string would stop at a NUL.
  replacements.append('\0');
  for (qsizetype at = 0; at < RICH_LINE.size(); ++at) {
    for (const char replacement : replacements) {
      // A fresh copy each time, so that exactly one byte differs from the rich line, or none where
      // the replacement is the byte already there.
      QByteArray line = RICH_LINE;
      line[at] = replacement;
      SCOPED_TRACE(line.constData());
      expect_read_as_qt_reads(line);
      expect_read_as_qt_reads(line + "\n" + FILLER);
    }
  }
}

// Writes a line with two points whose values are first_value and the next integer: ("a", "p1", 9)
// gives values [9,10] at 1000 and 2000. Different first values show which line a series came from.
// Name and pipeline are put in unescaped, so they must not hold quotes or backslashes.
QByteArray line_of(const QByteArray& name, const QByteArray& pipeline, int first_value) {
  return R"({"metric":{"__name__":")" + name + R"(","pipeline":")" + pipeline + R"("},"values":[)" +
         QByteArray::number(first_value) + "," + QByteArray::number(first_value + 1) +
         R"(],"timestamps":[1000,2000]})";
}

// Twelve lines: blank ones, a series that a later line replaces, a line
// QJsonDocument must read, a line ending in CR.
QByteArray many_lines() {
  QByteArray body;
  body += line_of("a", "p1", 1) + "\n";
  body += line_of("b", "p1", 3) + "\n";
  body += "\n";
  body += line_of("c", "p1", 5) + "\r\n";
  // \v and \f aren't whitespace in JSON, yet this line has to be skipped as blank instead of
  // failing as a broken object.
  body += " \t\v\f\r\n";
  body += R"({"metric":{"__name__":"d","x":"\ud800"},"values":[7],"timestamps":[1000]})"
          "\n";
  body += line_of("a", "p1", 9) + "\n";  // replaces the first line's series
  body += line_of("e", "p2", 11) + "\n";
  body += line_of("f", "p2", 13) + "\n";
  body += line_of("g", "p2", 15) + "\n";
  body += line_of("h", "p2", 17) + "\n";
  // No newline follows, so the last line is ended by the end of the answer.
  body += line_of("i", "p2", 19);
  return body;
}

// Replaces one line, counted from 1 as in the error texts, so number must lie between 1 and the
// count of lines. Split and join keep blank lines, which leaves the numbers of the other lines
// unchanged.
QByteArray with_line(QByteArray body, int number, const QByteArray& line) {
  QList<QByteArray> lines = body.split('\n');
  lines[number - 1] = line;
  return lines.join('\n');
}

TEST(ExportParse, SplittingAmongThreadsChangesNothing) {
  const QByteArray good = many_lines();
  const QByteArray truncated = with_line(good, 9, R"({"metric":{"__name__":"f","values":[1)");
  // A line that reads but whose label set has no key comes before the bad one.
  const QByteArray unkeyable = with_line(
      truncated, 5, R"({"metric":{"__name__":"z","bad":[1]},"values":[],"timestamps":[]})");
  const QByteArray two_bad = with_line(truncated, 11, "not json either");
  struct Case {
    const char* what;
    QByteArray body;
    const char* error;  // start of the error every split must give, or none
  };
  const Case cases[] = {
      {"good", good, nullptr},
      {"a truncated line", truncated, "Export line 9: not a JSON object ("},
      {"the first failure wins", two_bad, "Export line 9: not a JSON object ("},
      {"an earlier failure of another kind", unkeyable, "invalid_argument: dict_hash"},
  };
  // Twelve lines less two blank ones make ten series, and the second "a" with pipeline p1 replaces
  // the first, which leaves nine.
  ASSERT_EQ(parse_export(good).size(), 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reference is itself checked against the expected error below; otherwise two readings
    // that fail in the same wrong way would pass.
    const Outcome whole = outcome_of([&] { return parse_with_qt(c.body); });
    if (c.error) {
      EXPECT_TRUE(whole.error.startsWith(c.error)) << describe(whole);
    } else {
      EXPECT_TRUE(whole.map) << describe(whole);
    }
    // A short line here has 83 bytes, so 1 and 60 are less than a line, 250 is about three lines,
    // and 1 << 30 is far more than the whole body. All entries are cast to qsizetype because a
    // braced list needs a single type.
    for (const qsizetype bytes :
         {qsizetype(1), qsizetype(60), qsizetype(250), qsizetype(1) << 30}) {
      // One thread is the plain case, 2 and 3 put several lines on a thread, and 12 equals the
      // number of lines. With four sizes this makes 16 splits for each body.
      for (const int threads : {1, 2, 3, 12}) {
        SCOPED_TRACE(QStringLiteral("%1 bytes, %2 threads").arg(bytes).arg(threads).toStdString());
        const Outcome split = outcome_of([&] {
          return parse_export(c.body,
                              ExportSplit{.bytes_per_thread = bytes, .max_threads = threads});
        });
        // Besides the errors this checks the order of merging: the later "a" line, with values 9
        // and 10, must win over the first even when another thread read it. An error found on a
        // worker thread has to reach the caller, since outcome_of can catch it only there.
        EXPECT_TRUE(same_outcomes(split, whole)) << describe(split);
      }
    }
  }
}

}  // namespace
}  // namespace corvexa::api
