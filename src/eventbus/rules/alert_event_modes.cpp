/*
 * Keeps the tables of event modes and message types, and maps template kinds to their flags and
 * suffixes. A stored mode number is resolved by alert_event_mode(), whose result template_in_use()
 * then reads.
 */
#include "eventbus/rules/alert_event_modes.h"

namespace corvexa::eventbus {

const QList<AlertEventModeInfo>& alert_event_modes() {
  // The flags are positional: begin, continues, end, frequency, timeout. Mode 3, for example, uses
  // the begin and end templates and the timeout, but no frequency.
  static const QList<AlertEventModeInfo> modes{
      {AlertEventMode::BEGINING_ALERT, "At the beginning of the event", true, false, false, true,
       false},
      {AlertEventMode::BEGINING_CONTINUE_ALERT, "At the beginning and when repeating", true, true,
       false, true, false},
      {AlertEventMode::BEGINING_END_ALERT, "At the beginning and at the end", true, false, true,
       false, true},
      {AlertEventMode::BEGINING_CONTINUE_END_ALERT, "At the beginning,repetition and at the end",
       true, true, true, true, true},
  };
  return modes;
}

const AlertEventModeInfo& alert_event_mode(int value) {
  for (const AlertEventModeInfo& mode : alert_event_modes())
    if (static_cast<int>(mode.mode) == value) return mode;
  // A stored 0 or 7 matches no entry and is looked up again as 2. That entry must stay in the
  // table for the recursion to end.
  return alert_event_mode(static_cast<int>(ALERT_EVENT_MODE_DEFAULT));
}

bool template_in_use(const AlertEventModeInfo& mode, TemplateKind kind) {
  switch (kind) {
    case TemplateKind::BEGIN: return mode.begin;
    case TemplateKind::CONTINUE: return mode.continues;
    case TemplateKind::END: return mode.end;
  }
  // Reached only by a value outside the three enumerators.
  return false;
}

QString template_suffix(TemplateKind kind) {
  switch (kind) {
    case TemplateKind::BEGIN: return QStringLiteral("beg");
    case TemplateKind::CONTINUE: return QStringLiteral("con");
    case TemplateKind::END: return QStringLiteral("end");
  }
  return {};
}

// In enumerator order, 0 to 2; AlertRuleStore::create() indexes its array of texts by the same
// numbers.
QList<TemplateKind> template_kinds() {
  return {TemplateKind::BEGIN, TemplateKind::CONTINUE, TemplateKind::END};
}

const QList<MessageType>& message_types() {
  static const QList<MessageType> types{
      {"text", "Text only"},
      {"video", "Text + Short video"},
      {"pipelinevideo", "Text + Short pipeline mosaic video (with lines)"},
  };
  return types;
}

}  // namespace corvexa::eventbus
