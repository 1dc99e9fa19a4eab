/*
 * Answers questions about camera brands and models from a JSON file that is opened and parsed
 * again for each question. Both queries go through read_manufacturers(), which logs what is wrong
 * and yields nothing, so callers see an empty list instead of an error. Entries are then turned
 * into CameraModel values whose fields are all text, whatever type the sheet used.
 */
#include "inputs/assistant/product_sheet.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <optional>

#include "core/utilities.h"
#include "inputs/inputs_logging.h"

namespace corvexa::inputs {

namespace {

// Gives nullopt when the file can't be opened, isn't JSON or lacks the array; an array that is
// present but empty is a valid result and isn't logged.
std::optional<QJsonArray> read_manufacturers(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    qCWarning(LOG_ASSISTANT).noquote()
        << "Product sheet" << path << "cannot be read:" << file.errorString();
    return std::nullopt;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) {
    qCWarning(LOG_ASSISTANT).noquote()
        << "Product sheet" << path << "is not JSON:" << error.errorString() << "at offset"
        << error.offset;
    return std::nullopt;
  }
  // A root that is no object gives an empty object here, so it ends in the warning below like a
  // missing key.
  const QJsonValue manufacturers = document.object().value(QLatin1String("Manufacturer"));
  if (!manufacturers.isArray()) {
    qCWarning(LOG_ASSISTANT).noquote()
        << "Product sheet" << path << "has no list of manufacturers under \"Manufacturer\"";
    return std::nullopt;
  }
  return manufacturers.toArray();
}

// Lets the sheet write a value as number or string: 554 and "554" both give "554". A missing key
// or another type gives an empty string.
QString text_of(const QJsonValue& value) {
  if (value.isDouble()) return QString::number(value.toInteger());
  return value.toString();
}

// The order must match the fields of CameraModel: version, suffix, port.
CameraModel model_of(const QJsonObject& entry) {
  return {text_of(entry.value(QLatin1String("@version"))),
          text_of(entry.value(QLatin1String("@url"))),
          text_of(entry.value(QLatin1String("@port")))};
}

}  // namespace

QString default_product_sheet_path() {
  return application_path(QLatin1String(PATH_TO_LIST_OF_MANUFACTURERS));
}

QStringList product_sheet_brands(const QString& path) {
  QStringList brands;
  const auto manufacturers = read_manufacturers(path);
  if (!manufacturers) return brands;
  for (const QJsonValue& manufacturer : *manufacturers) {
    const QString name = manufacturer.toObject().value(QLatin1String("@name")).toString();
    if (!name.isEmpty()) brands.append(name);
  }
  return brands;
}

QList<CameraModel> product_sheet_models(const QString& path, const QString& brand) {
  QList<CameraModel> models;
  const auto manufacturers = read_manufacturers(path);
  if (!manufacturers) return models;
  for (const QJsonValue& value : *manufacturers) {
    const QJsonObject manufacturer = value.toObject();
    if (manufacturer.value(QLatin1String("@name")).toString() != brand) continue;
    const QJsonValue url = manufacturer.value(QLatin1String("url"));
    // The sheet holds either a single object or an array under "url". A single object is taken
    // whatever its prefix; a missing "url" turns into an empty array and gives no models.
    if (url.isObject()) {
      models.append(model_of(url.toObject()));
    } else {
      // A brand listing several entries may mix in snapshot or tunnelled
      // addresses the player cannot use for a stream.
      for (const QJsonValue& entry : url.toArray()) {
        const QJsonObject object = entry.toObject();
        if (object.value(QLatin1String("@prefix")).toString() == QLatin1String("rtsp://"))
          models.append(model_of(object));
      }
    }
    // Names are taken as unique: if a brand appears twice, the first entry wins.
    break;
  }
  return models;
}

}  // namespace corvexa::inputs
