// The expression language and the renderer around it: values shown as Python
// shows them, `%` formatting, HTML escaping, errors in place and the warnings
// about the template text.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "qstring_printer.h"
#include "templating/message_template.h"

using namespace corvexa::templating;

namespace {

// The cases below depend on details of this message: "tags" has exactly three entries, which len()
// counts, and no "roi_name", which gives the KeyError case. The name holds all five characters
// that HTML escaping replaces, and "ratio" is written as 2.0 but shown as 2.
const char* const MESSAGE = R"({
  "_data": {
    "fields": {"val": 90, "ratio": 2.0, "idle": 12.5},
    "tags": {"class_name": "person", "source": "cam-1", "name": "Dock <A> & 'B' \"C\""},
    "object": [{"analytics": [{"dirStatus": ["north", "south"]}]}]
  },
  "_data_ts": 1718000000.25
})";

QJsonObject message() { return QJsonDocument::fromJson(MESSAGE).object(); }

// Parses and renders in one go against the shared message. Escaping is off unless the caller asks
// for it, so the expected texts can hold plain quotes and brackets.
RenderResult render(const QString& text, RenderOptions options = {}) {
  return MessageTemplate::parse(text).render(message(), options);
}

struct ExpressionCase {
  const char* expression;
  const char* expected;
};

// Shared by the five suites below; each adds its own expressions to the same test body.
class ExpressionTest : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionTest, ShowsWhatPythonShows) {
  // The angle brackets make leading and trailing blanks count, as in "  3.1|". A single arg() call
  // does not scan the inserted text again, so expressions that contain "%" themselves, such as
  // "%.2f", pass through unchanged.
  const RenderResult result = render(QString("<@!%1!@>").arg(GetParam().expression));
  EXPECT_EQ(result.text, QString("<%1>").arg(QString::fromUtf8(GetParam().expected)));
  // An error is shown inside the text, so this tells a real value from an error message that
  // happens to match.
  EXPECT_TRUE(result.ok()) << result.errors.join("\n").toStdString();
}

// Values converted as str() converts them; message numbers without a fraction
// part are ints (Qt's JSON reader keeps no difference between 2 and 2.0), float
// literals stay floats.
INSTANTIATE_TEST_SUITE_P(
    Values, ExpressionTest,
    ::testing::Values(
        ExpressionCase{R"(data["_data"]["fields"]["val"])", "90"},
        ExpressionCase{R"(data["_data"]["fields"]["ratio"])", "2"}, ExpressionCase{"2.0", "2.0"},
        ExpressionCase{R"(data["_data_ts"])", "1718000000.25"}, ExpressionCase{"71.5", "71.5"},
        ExpressionCase{"1e20", "1e+20"}, ExpressionCase{"1e16", "1e+16"},
        ExpressionCase{"1e15", "1000000000000000.0"}, ExpressionCase{"0.0001", "0.0001"},
        ExpressionCase{"0.00001", "1e-05"}, ExpressionCase{"0.1 + 0.2", "0.30000000000000004"},
        ExpressionCase{"-1.5e-300", "-1.5e-300"}, ExpressionCase{"-0.0", "-0.0"},
        ExpressionCase{"True", "True"}, ExpressionCase{"None", "None"},
        ExpressionCase{"(1, 'a')", "(1, 'a')"}, ExpressionCase{"(1,)", "(1,)"},
        ExpressionCase{R"(data["_data"]["object"][0]["analytics"])",
                       "[{'dirStatus': ['north', 'south']}]"},
        ExpressionCase{R"(data["_data"]["object"][0]["analytics"][0]["dirStatus"][-1])", "south"},
        ExpressionCase{R"("it's")", "it's"}, ExpressionCase{R"('a\tb\x41\u00b0')", "a\tbA°"},
        ExpressionCase{"'ab' 'cd'", "abcd"}, ExpressionCase{"'abc'[1]", "b"}),
    [](const auto& info) { return "value" + std::to_string(info.index); });

// Python's arithmetic: / always gives a float, // and % floor, ints stay ints.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ExpressionTest,
    ::testing::Values(ExpressionCase{R"(100-data["_data"]["fields"]["idle"])", "87.5"},
                      ExpressionCase{R"(100-data["_data"]["fields"]["val"])", "10"},
                      ExpressionCase{"7 / 2", "3.5"}, ExpressionCase{"6 / 3", "2.0"},
                      ExpressionCase{"7 // 2", "3"}, ExpressionCase{"-7 // 2", "-4"},
                      ExpressionCase{"-7 % 3", "2"}, ExpressionCase{"7 % -3", "-2"},
                      ExpressionCase{"-7.5 % 2", "0.5"}, ExpressionCase{"2 + 3 * -4", "-10"},
                      ExpressionCase{"(2 + 3) * 4", "20"}, ExpressionCase{"'ab' * 3", "ababab"},
                      ExpressionCase{"str(5) + 's'", "5s"}, ExpressionCase{"True + 1", "2"}),
    [](const auto& info) { return "arithmetic" + std::to_string(info.index); });

// Comparisons chain: 3 > 2 > 2 means 3 > 2 and 2 > 2, which is False. "and" and "or" give back one
// of their operands and not a boolean, so 'a' and 0 is 0, and '' or 'z' is z. Comparing a string
// with a number for equality is False and not an error. "in" looks at the keys of an object, the
// items of a list and the substrings of a string; "cam" is part of "cam-1", so "not in" gives
// False. The tests are named by index because the expressions contain characters a test name may
// not have.
INSTANTIATE_TEST_SUITE_P(
    Logic, ExpressionTest,
    ::testing::Values(
        ExpressionCase{R"("many" if data["_data"]["fields"]["val"] > 10 else "few")", "many"},
        ExpressionCase{"1 < 2 < 3", "True"}, ExpressionCase{"3 > 2 > 2", "False"},
        ExpressionCase{"1 == 1.0", "True"}, ExpressionCase{"'1' == 1", "False"},
        ExpressionCase{"'a' and 0", "0"}, ExpressionCase{"'' or 'z'", "z"},
        ExpressionCase{"not 0", "True"}, ExpressionCase{"'abc' < 'abd'", "True"},
        ExpressionCase{R"("class_name" in data["_data"]["tags"])", "True"},
        ExpressionCase{R"("cam" not in data["_data"]["tags"]["source"])", "False"},
        ExpressionCase{R"("south" in data["_data"]["object"][0]["analytics"][0]["dirStatus"])",
                       "True"}),
    [](const auto& info) { return "logic" + std::to_string(info.index); });

// round() rounds half to even on the binary value, as Python does.
INSTANTIATE_TEST_SUITE_P(
    Builtins, ExpressionTest,
    ::testing::Values(
        ExpressionCase{"round(2.5)", "2"}, ExpressionCase{"round(3.5)", "4"},
        ExpressionCase{"round(2.675, 2)", "2.67"}, ExpressionCase{"round(15, -1)", "20"},
        ExpressionCase{"round(25, -1)", "20"}, ExpressionCase{"int(' 42 ')", "42"},
        ExpressionCase{"int(-3.9)", "-3"}, ExpressionCase{"float('1.5')", "1.5"},
        ExpressionCase{"float(3)", "3.0"}, ExpressionCase{R"(len(data["_data"]["tags"]))", "3"},
        ExpressionCase{"len('°C')", "2"}, ExpressionCase{"abs(-4)", "4"},
        ExpressionCase{"abs(-0.5)", "0.5"}, ExpressionCase{"min(3, 1, 2)", "1"},
        ExpressionCase{"max((3, 9.5, 4))", "9.5"},
        ExpressionCase{R"(max(data["_data"]["object"][0]["analytics"][0]["dirStatus"]))", "south"}),
    [](const auto& info) { return "builtin" + std::to_string(info.index); });

// Rounding works on the stored binary value: 2.675 lies slightly below its decimal form and gives
// 2.67, while 0.5 is an exact tie and goes to the even 0. "%d" cuts 7.9 to 7. The sign counts
// towards the width, so "%05d" turns -42 into -0042. "*" takes the width from the tuple: (4, 7)
// prints 7 in four columns. A tuple on the right is a list of arguments, so printing a tuple
// itself needs one more around it, as in ((1, 2),). "%%" uses up no argument, which is why "100%%"
// works with an empty tuple.
INSTANTIATE_TEST_SUITE_P(
    PercentFormatting, ExpressionTest,
    ::testing::Values(
        ExpressionCase{R"("%.2f"%(data["_data"]["fields"]["val"]))", "90.00"},
        ExpressionCase{R"("%.2f" % 2.675)", "2.67"}, ExpressionCase{R"("%.0f" % 0.5)", "0"},
        ExpressionCase{R"("%d" % 7.9)", "7"}, ExpressionCase{R"("%i" % -3)", "-3"},
        ExpressionCase{R"("%d" % True)", "1"}, ExpressionCase{R"("%x" % 255)", "ff"},
        ExpressionCase{R"("%#X" % 255)", "0XFF"}, ExpressionCase{R"("%x" % -255)", "-ff"},
        ExpressionCase{R"("%05d" % -42)", "-0042"}, ExpressionCase{R"("%+d" % 5)", "+5"},
        ExpressionCase{R"("%.3d" % 7)", "007"}, ExpressionCase{R"("%5.1f|" % 3.14159)", "  3.1|"},
        ExpressionCase{R"("%-6s|" % "ab")", "ab    |"}, ExpressionCase{R"("%*d" % (4, 7))", "   7"},
        ExpressionCase{R"("%.3s" % "abcdef")", "abc"},
        ExpressionCase{R"("%s-%s" % (1, "b"))", "1-b"}, ExpressionCase{R"("%s" % (1.0,))", "1.0"},
        ExpressionCase{R"("%s" % None)", "None"}, ExpressionCase{R"("%s" % ((1, 2),))", "(1, 2)"},
        ExpressionCase{R"("%r" % "it's")", "\"it's\""},
        ExpressionCase{R"("%%d is %d" % 3)", "%d is 3"}, ExpressionCase{R"("100%%" % ())", "100%"},
        ExpressionCase{R"("%e" % 12345.678)", "1.234568e+04"},
        ExpressionCase{R"("%g" % 0.00001)", "1e-05"}, ExpressionCase{R"("%c" % 65)", "A"},
        ExpressionCase{R"("%s°C" % data["_data"]["fields"]["idle"])", "12.5°C"}),
    [](const auto& info) { return "format" + std::to_string(info.index); });

TEST(HtmlEscaping, EscapesSubstitutedValuesOnlyAndOnlyWhenAsked) {
  const QString text = R"(<b>@!data["_data"]["tags"]["name"]!@</b>)";
  // The tags of the template itself stay as they are; just the inserted name changes. Both kinds
  // of quote are replaced too, the single one by &#x27;.
  EXPECT_EQ(render(text, RenderOptions{.escape_html = true}).text,
            "<b>Dock &lt;A&gt; &amp; &#x27;B&#x27; &quot;C&quot;</b>");
  EXPECT_EQ(render(text).text, R"(<b>Dock <A> & 'B' "C"</b>)");
}

struct ErrorCase {
  // Template text in which exactly one span fails; other spans in it must still be rendered.
  const char* text;
  const char* expected;  // the whole output, each failing span shown in place
  const char* error;     // what the errors list says about the first failure
};

class ErrorInPlaceTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorInPlaceTest, ShowsTheErrorWhereTheValueWouldBeAndRendersTheRest) {
  const RenderResult result = render(QString::fromUtf8(GetParam().text));
  EXPECT_EQ(result.text, QString::fromUtf8(GetParam().expected));
  // Has to be an ASSERT, since the next line reads the first element and an empty list would be
  // indexed out of range.
  ASSERT_EQ(result.errors.size(), 1);
  EXPECT_EQ(result.errors[0], QString::fromUtf8(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ErrorInPlaceTest,
    ::testing::Values(
        ErrorCase{"In @!data[\"_data\"][\"tags\"][\"roi_name\"]!@: @!data[\"_data\"][\"fields\"]"
                  "[\"val\"]!@.\n",
                  "In [error: KeyError: 'roi_name']: 90.\n",
                  "line 1: @!data[\"_data\"][\"tags\"][\"roi_name\"]!@: KeyError: 'roi_name'"},
        ErrorCase{"A\nfor @!\"%.2f\"%(data[\"_data\"][\"tags\"][\"class_name\"])!@ sec.\n",
                  "A\nfor [error: TypeError: must be real number, not str] sec.\n",
                  "line 2: @!\"%.2f\"%(data[\"_data\"][\"tags\"][\"class_name\"])!@: "
                  "TypeError: must be real number, not str"},
        ErrorCase{"x @!data[\"_data\"[!@ y @!1!@",
                  "x [error: SyntaxError: expression expected at the end (position 14)] y 1",
                  "line 1: @!data[\"_data\"[!@: SyntaxError: expression expected at the end "
                  "(position 14)"},
        ErrorCase{"@!(1 + 2!@", "[error: SyntaxError: ')' expected at the end (position 7)]",
                  "line 1: @!(1 + 2!@: SyntaxError: ')' expected at the end (position 7)"},
        ErrorCase{"@!value!@ ok", "[error: NameError: name 'value' is not defined] ok",
                  "line 1: @!value!@: NameError: name 'value' is not defined"},
        ErrorCase{"@!1/0!@", "[error: ZeroDivisionError: division by zero]",
                  "line 1: @!1/0!@: ZeroDivisionError: division by zero"},
        ErrorCase{"@!100-data[\"_data\"][\"tags\"][\"source\"]!@",
                  "[error: TypeError: unsupported operand type(s) for -: 'int' and 'str']",
                  "line 1: @!100-data[\"_data\"][\"tags\"][\"source\"]!@: TypeError: unsupported "
                  "operand type(s) for -: 'int' and 'str'"},
        ErrorCase{"@!data[\"_data\"][\"fields\"][\"val\"][0]!@",
                  "[error: TypeError: 'int' object is not subscriptable]",
                  "line 1: @!data[\"_data\"][\"fields\"][\"val\"][0]!@: TypeError: 'int' object "
                  "is not subscriptable"},
        ErrorCase{"@!data[\"_data\"][\"object\"][5]!@",
                  "[error: IndexError: list index out of range]",
                  "line 1: @!data[\"_data\"][\"object\"][5]!@: IndexError: list index out of "
                  "range"},
        ErrorCase{"@!\"%s %s\" % (1,)!@",
                  "[error: TypeError: not enough arguments for format string]",
                  "line 1: @!\"%s %s\" % (1,)!@: TypeError: not enough arguments for format "
                  "string"},
        ErrorCase{"@!\"%s\" % (1, 2)!@",
                  "[error: TypeError: not all arguments converted during string formatting]",
                  "line 1: @!\"%s\" % (1, 2)!@: TypeError: not all arguments converted during "
                  "string formatting"},
        ErrorCase{"@!\"%d\" % \"3\"!@",
                  "[error: TypeError: %d format: a real number is required, not str]",
                  "line 1: @!\"%d\" % \"3\"!@: TypeError: %d format: a real number is required, "
                  "not str"},
        ErrorCase{"@!\"%q\" % 1!@",
                  "[error: ValueError: unsupported format character 'q' (0x71) at index 1]",
                  "line 1: @!\"%q\" % 1!@: ValueError: unsupported format character 'q' (0x71) "
                  "at index 1"},
        ErrorCase{"@!int('4.5')!@",
                  "[error: ValueError: invalid literal for int() with base 10: '4.5']",
                  "line 1: @!int('4.5')!@: ValueError: invalid literal for int() with base 10: "
                  "'4.5'"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ErrorInPlace, IsEscapedLikeAValueForTheTester) {
  // The key's quotes inside the error text are escaped like those of a value, so an error cannot
  // put raw markup into the HTML output.
  const RenderResult result = render("@!data[\"nope\"]!@", RenderOptions{.escape_html = true});
  EXPECT_EQ(result.text, "[error: KeyError: &#x27;nope&#x27;]");
}

TEST(ErrorInPlace, SyntaxErrorIsAlsoAParseWarning) {
  // The span is closed properly but its expression is incomplete, so the problem is known at parse
  // time, before there is a message. The check covers the start of the warning and leaves the
  // exact wording after "SyntaxError: " open.
  const MessageTemplate parsed = MessageTemplate::parse("@!data[!@\n");
  ASSERT_EQ(parsed.warnings().size(), 1);
  EXPECT_TRUE(parsed.warnings()[0].startsWith("line 1: @!data[!@: SyntaxError: "));
}

// One template text, its output and the single warning it must cause.
struct TextCase {
  const char* text;
  const char* expected;
  const char* warning;
};

class TemplateTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TemplateTextTest, CopiesWhatIsNoSpanAndWarns) {
  // Parsed and rendered separately because the warnings belong to the parsed template, not to the
  // result. Text copied as it stands is no failure, so ok() remains true even though there is a
  // warning.
  const MessageTemplate parsed = MessageTemplate::parse(QString::fromUtf8(GetParam().text));
  const RenderResult result = parsed.render(message());
  EXPECT_EQ(result.text, QString::fromUtf8(GetParam().expected));
  EXPECT_TRUE(result.ok());
  // Comparing the whole list also proves that there is no second warning.
  EXPECT_EQ(parsed.warnings(), QStringList{QString::fromUtf8(GetParam().warning)});
}

// A span must close on the line where it opens: in the first case the "!@" on the second line ends
// that line's own span, and the earlier "@!" is copied as text. A stray marker does not disturb a
// complete span beside it, so "Wow!@ @!1!@" gives "Wow!@ 1". A line with a block marker is copied
// whole. In the last case this includes the span @!1!@, which stays unevaluated, while in the case
// before it the line after the block is rendered as usual.
INSTANTIATE_TEST_SUITE_P(
    Markers, TemplateTextTest,
    ::testing::Values(
        TextCase{"Value @!data[\"_data\"]\nnow @!1+1!@\n", "Value @!data[\"_data\"]\nnow 2\n",
                 "line 1: '@!' without a closing '!@'; copied as text"},
        TextCase{"A @!1!@ and @!2\n", "A 1 and @!2\n",
                 "line 1: '@!' without a closing '!@'; copied as text"},
        TextCase{"Wow!@ @!1!@\n", "Wow!@ 1\n",
                 "line 1: '!@' without an opening '@!'; copied as text"},
        TextCase{"<!--(if data[\"_data\"][\"fields\"][\"val\"] > 3)-->\nmany @!1!@\n",
                 "<!--(if data[\"_data\"][\"fields\"][\"val\"] > 3)-->\nmany 1\n",
                 "line 1: block line <!--(if data[\"_data\"][\"fields\"][\"val\"] > 3)--> is not "
                 "run by the console; copied as text"},
        TextCase{"a\n  <!--(end @!1!@\n", "a\n  <!--(end @!1!@\n",
                 "line 2: '<!--(' without ')-->'; copied as text"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The result type follows the message and not the template: "* 2" doubles the number 3 to 6 but
// repeats "ab" to "abab". The original is rendered again after its copy, so a value left over from
// an earlier message would show up in the third check.
TEST(ParseOnce, OneParsedTemplateRendersEachMessageAndItsCopiesToo) {
  const MessageTemplate parsed = MessageTemplate::parse("@!data[\"v\"] * 2!@ °C\n");
  const MessageTemplate copy = parsed;
  EXPECT_EQ(parsed.render(QJsonObject{{"v", 3}}).text, "6 °C\n");
  EXPECT_EQ(copy.render(QJsonObject{{"v", "ab"}}).text, "abab °C\n");
  EXPECT_EQ(parsed.render(QJsonObject{{"v", 1.25}}).text, "2.5 °C\n");
}

}  // namespace
