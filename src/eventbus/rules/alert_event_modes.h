#pragma once
// How a rule treats an event that goes on: which of the three templates are
// sent and which timing values count. Also the message types a template's
// alert can carry.

#include <QList>
#include <QString>

namespace corvexa::eventbus {

enum class AlertEventMode {
  UNDEFINED = 0,
  BEGINING_ALERT = 1,
  BEGINING_CONTINUE_ALERT = 2,
  BEGINING_END_ALERT = 3,
  BEGINING_CONTINUE_END_ALERT = 4,
};

inline constexpr AlertEventMode ALERT_EVENT_MODE_DEFAULT = AlertEventMode::BEGINING_CONTINUE_ALERT;

enum class TemplateKind { BEGIN, CONTINUE, END };

struct AlertEventModeInfo {
  AlertEventMode mode;
  const char* label;
  bool begin, continues, end;  // templates in use
  bool frequency, timeout;     // timing values in use
};

// The modes offered to the user (without UNDEFINED), in value order.
const QList<AlertEventModeInfo>& alert_event_modes();
// The mode of a stored value; values outside 1..4 read as the default.
const AlertEventModeInfo& alert_event_mode(int value);
bool template_in_use(const AlertEventModeInfo& mode, TemplateKind kind);

// "beg", "con", "end": the template file suffixes and message-type key stems.
QString template_suffix(TemplateKind kind);
QList<TemplateKind> template_kinds();

struct MessageType {
  const char* value;
  const char* label;
};
inline constexpr const char* MESSAGE_TYPE_DEFAULT = "text";
const QList<MessageType>& message_types();

}  // namespace corvexa::eventbus
