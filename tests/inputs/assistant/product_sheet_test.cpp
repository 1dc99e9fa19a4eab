// The product sheet: the one delivered with the program is found from the
// runtime folder the tests run in and has the shape the panel reads; a
// missing or malformed sheet gives nothing and says why in the log.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "inputs/assistant/product_sheet.h"
#include "support/log_capture.h"

using namespace corvexa::inputs;

namespace {

// Takes the delivered sheet through both readers, the brand list first and then the models brand
// by brand. Entries with a port or a placeholder are counted on the way, so the checks after the
// loop can tell that such entries really came through.
TEST(AssistantDeliveredProductSheet, IsFoundAndListsRtspModelsOfEveryBrand) {
  const QString path = default_product_sheet_path();
  // The failure message shows the path resolved against the current folder, because a wrong
  // working folder is the likeliest reason for not finding the sheet. A fatal check fits here:
  // everything below reads that path.
  ASSERT_TRUE(QFile::exists(path)) << QDir::current().absoluteFilePath(path).toStdString();
  const QStringList brands = product_sheet_brands(path);
  EXPECT_GE(brands.size(), 15);
  EXPECT_EQ(QSet<QString>(brands.begin(), brands.end()).size(), brands.size())
      << "a brand listed twice would hide the second one's models";
  int with_port = 0;
  int with_placeholders = 0;
  for (const QString& brand : brands) {
    const QList<CameraModel> models = product_sheet_models(path, brand);
    EXPECT_FALSE(models.isEmpty()) << brand.toStdString();
    for (const CameraModel& model : models) {
      EXPECT_FALSE(model.version.isEmpty()) << brand.toStdString();
      EXPECT_FALSE(model.suffix.isEmpty()) << model.version.toStdString();
      // A port is optional and is kept as text. For text that is not a number toInt() clears the
      // flag, so both the flag and the range 1 to 65535 are checked.
      if (!model.port.isEmpty()) {
        bool number = false;
        const int port = model.port.toInt(&number);
        EXPECT_TRUE(number && port > 0 && port < 65536) << model.version.toStdString();
        ++with_port;
      }
      if (model.suffix.contains("[USERNAME]") || model.suffix.contains("[PASSWORD]"))
        ++with_placeholders;
      EXPECT_FALSE(model.suffix.contains("[TOKEN]"))
          << "an entry that is not rtsp:// was offered: " << model.version.toStdString();
    }
  }
  // The port check in the loop is skipped for models without a port, so a sheet that lost all its
  // ports would pass it unnoticed. This count closes that gap.
  EXPECT_GT(with_port, 0);
  EXPECT_GT(with_placeholders, 0);
}

// Gives a test its own temporary folder, removed together with the fixture. Calling write() again
// replaces the same file, which lets a table of rows reuse one path.
class AssistantSheetFile : public ::testing::Test {
protected:
  QString write(const QByteArray& text) {
    const QString path = dir_.filePath("product_sheet.json");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed, and its buffer flushed, when the QFile goes out of scope on return, so
    // the caller can read the path at once.
    file.write(text);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(AssistantSheetFile, ListsOnlyRtspEntriesOfAListAndTheSingleEntryOfABrand) {
  const QString path = write(R"({"Manufacturer": [
      {"@name": "Acme", "url": [
        {"@prefix": "rtsp://", "@version": "A1", "@url": "live/main"},
        {"@prefix": "http://", "@version": "A1 snapshot", "@url": "snap.jpg"},
        {"@prefix": "rtsp://", "@version": "A2", "@url": "/live/sub", "@port": 8554}]},
      {"@name": "Solo", "url": {"@prefix": "rtsp://", "@version": "S", "@url": "s0",
                                "@port": "10554"}},
      {"@name": "acme", "url": {"@prefix": "rtsp://", "@version": "lower", "@url": "x"}}]})");
  // Brands keep the order of the file, and names that differ in case alone stay separate brands.
  EXPECT_EQ(product_sheet_brands(path), (QStringList{"Acme", "Solo", "acme"}));
  const QList<CameraModel> acme = product_sheet_models(path, "Acme");
  ASSERT_EQ(acme.size(), 2);
  EXPECT_EQ(acme[0].version, "A1");
  EXPECT_EQ(acme[0].suffix, "live/main");
  EXPECT_TRUE(acme[0].port.isEmpty());
  EXPECT_EQ(acme[1].version, "A2");
  // The JSON number 8554 arrives as the text "8554", just as the quoted port of Solo does.
  EXPECT_EQ(acme[1].port, "8554");
  const QList<CameraModel> solo = product_sheet_models(path, "Solo");
  ASSERT_EQ(solo.size(), 1);
  EXPECT_EQ(solo[0].port, "10554");
  EXPECT_TRUE(product_sheet_models(path, "ACME").isEmpty()) << "brand names match exactly";
}

TEST_F(AssistantSheetFile, MissingOrMalformedSheetGivesNothingAndIsLogged) {
  struct Row {
    const char* name;
    std::optional<QByteArray> text;  // none: no file
    const char* logged;
  };
  const Row rows[] = {
      {"missing", std::nullopt, "cannot be read"},
      {"not_json", QByteArray(R"({"Manufacturer": [)"), "is not JSON"},
      {"no_manufacturers", QByteArray(R"({"Brands": []})"), "no list of manufacturers"},
      {"manufacturers_not_a_list", QByteArray(R"({"Manufacturer": {"@name": "Acme"}})"),
       "no list of manufacturers"},
      {"top_level_list", QByteArray(R"([{"@name": "Acme"}])"), "no list of manufacturers"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The name absent.json is not written by any row, so the path is valid but there is no file
    // behind it.
    const QString path = row.text ? write(*row.text) : dir_.filePath("absent.json");
    // Made anew for each row and after the file is written, so the lines counted below belong to
    // this row's two reads.
    corvexa::test::LogCapture log;
    EXPECT_TRUE(product_sheet_brands(path).isEmpty());
    EXPECT_TRUE(product_sheet_models(path, "Acme").isEmpty());
    const QStringList lines = log.messages("app.inputs.assistant", QtWarningMsg);
    // One warning per call: the second reader reports the bad sheet again. The first line comes
    // from the brands call and must name both the path and the reason.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(path) && lines[0].contains(row.logged)) << lines[0].toStdString();
  }
}

}  // namespace
