#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <QJsonDocument>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "devsim.h"

// One seeded simulated device shared by the whole suite: seeding renders a
// sample video with ffmpeg, which is too slow to repeat per test.
class DevsimTest : public ::testing::Test {
public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

protected:
  void TearDown() override;

  static httplib::Client client(const QString& api);
  static QJsonDocument json(const httplib::Result& result);
  static void set_faults(const QByteArray& json);
  static QList<QJsonObject> request_log();
  static QString root_file(const QString& relative);
  static httplib::MultipartFormDataItems config_part(const std::string& content);

  static std::unique_ptr<QTemporaryDir> dir_;
  static std::unique_ptr<corvexa::devsim::Devsim> device_;
};
