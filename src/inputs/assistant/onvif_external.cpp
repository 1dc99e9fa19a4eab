/*
 * Asks the device for cameras and their streams and shows its JSON answers in the panel. Each
 * request carries a callback made by guarded, which leads to search_answered or listing_answered;
 * both branch on "_status".
 */
#include "inputs/assistant/onvif_external.h"

#include <QJsonArray>
#include <QPointer>

#include "inputs/inputs_logging.h"

namespace corvexa::inputs {

namespace {

constexpr const char* STATUS = "_status";
constexpr const char* NO_ANSWER = "No answer from the device";

QStringList texts_of(const QJsonArray& items) {
  QStringList texts;
  for (const QJsonValue& item : items)
    if (item.isString()) texts.append(item.toString());
  return texts;
}

}  // namespace

ONVIF_external::ONVIF_external(DeviceOnvifBackend backend, QWidget* parent)
    : OnvifPanel(QStringLiteral("Local onvif finds cameras connected to the same network as your "
                                "device is connected"),
                 parent),
      backend_(std::move(backend)) {}

DeviceOnvifBackend::Answer ONVIF_external::guarded(
    void (ONVIF_external::*handler)(const QJsonObject&)) {
  QPointer<ONVIF_external> self(this);
  // The generation is noted when the request is made: an answer asked for at 4 is ignored once the
  // panel stands at 5.
  const int generation = generation_of_answers();
  return [self, generation, handler](const QJsonObject& answer) {
    if (self && self->generation_of_answers() == generation) (self->*handler)(answer);
  };
}

void ONVIF_external::search() {
  // This comes before guarded, which notes the generation current at its call.
  begin_search();
  backend_.discover(guarded(&ONVIF_external::search_answered));
}

void ONVIF_external::search_answered(const QJsonObject& answer) {
  const QString status = answer.value(QLatin1String(STATUS)).toString();
  if (status == QLatin1String("OK")) {
    show_found(texts_of(answer.value(QLatin1String("_items")).toArray()));
    return;
  }
  // A missing or unknown status, such as that of an empty object, counts as no answer.
  const QString message = status == QLatin1String("ERR")
                              ? answer.value(QLatin1String("_error")).toString()
                              : QLatin1String(NO_ANSWER);
  qCWarning(LOG_ASSISTANT).noquote() << "ONVIF discovery through the device failed:" << message;
  set_message(message);
  set_host(message);
  end_search();
}

void ONVIF_external::get_streams() {
  set_message(QString());
  backend_.list_streams(guarded(&ONVIF_external::listing_answered), host(), user(), password());
}

void ONVIF_external::listing_answered(const QJsonObject& answer) {
  const QString status = answer.value(QLatin1String(STATUS)).toString();
  if (status != QLatin1String("OK")) {
    clear_streams();
    // A failed listing carries its message in "_status" itself, where discovery uses "_error".
    set_message(status.isEmpty() ? QLatin1String(NO_ANSWER) : status);
    return;
  }
  const QJsonArray items = answer.value(QLatin1String("_items")).toArray();
  if (items.isEmpty()) return;
  show_streams(items);
}

}  // namespace corvexa::inputs
