#pragma once
// The manufacturers' product sheet delivered with the program: brands, their
// camera models and each model's RTSP path suffix and port. Read from the file
// on every call, so a sheet replaced beside the program is used at once; a
// missing or malformed sheet gives nothing and is logged. Any thread.

#include <QList>
#include <QString>
#include <QStringList>

namespace corvexa::inputs {

// Under the program's runtime data folder (app/), which the build folder links
// and the package installs beside the executable.
inline constexpr const char* PATH_TO_LIST_OF_MANUFACTURERS = "manufacturers/product_sheet.json";

// One camera model of a brand.
struct CameraModel {
  QString version;  // the model's name
  QString suffix;   // the stream URL's path suffix, possibly with placeholders
  QString port;     // empty when the sheet names none
};

// The sheet in the program's runtime data folder.
QString default_product_sheet_path();

// Every brand, in the sheet's order.
QStringList product_sheet_brands(const QString& path);

// The models of the brand whose name is exactly `brand`: its one entry, or of
// its list of entries only those for "rtsp://".
QList<CameraModel> product_sheet_models(const QString& path, const QString& brand);

}  // namespace corvexa::inputs
