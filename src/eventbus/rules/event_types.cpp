/*
 * Holds the fixed table of situations a basic-mode rule can be built from, and derives a rule's
 * topic and starting texts from a table entry. The table is built on the first call of
 * event_types() and never changes afterwards; event_type() searches it and hands out a pointer
 * into it. With that entry a caller asks topic() for the concrete topic of one pipeline and
 * default_template() for one of the three texts. The expressions between @! and !@ are plain
 * characters here: nothing in this code evaluates them or checks the names they use.
 */
#include "eventbus/rules/event_types.h"

namespace corvexa::eventbus {
namespace {

// Loitering and occupation in a region read the same.
const char16_t* const ROI_TIME_BEGIN =
    uR"tpl(Object(s) of class @!data["_data"]["tags"]["class_name"]!@
in region @!data["_data"]["tags"]["roi_name"]!@
for @!"%.2f"%(data["_data"]["fields"]["val"])!@ sec.
)tpl";
// Differs from the begin text only in its opening words, so a change to the placeholders belongs
// in both. As a raw literal it needs no escapes for the quotes inside the expressions, and the
// line breaks in the source are part of the text: this one is three lines long, and the break
// before the closing delimiter is its final line break. The expression asks for two decimals, so a
// val of 12.345 is not shown in full.
const char16_t* const ROI_TIME_CONTINUE =
    uR"tpl(Still object(s) of class @!data["_data"]["tags"]["class_name"]!@
in region @!data["_data"]["tags"]["roi_name"]!@
for @!"%.2f"%(data["_data"]["fields"]["val"])!@ sec.
)tpl";
// Uses the region's name alone, without the class or the measured time that the two texts above
// include, so it needs no other tag or field in the message.
const char16_t* const ROI_TIME_END =
    uR"tpl(No objects in region @!data["_data"]["tags"]["roi_name"]!@ for requested time.
)tpl";

}  // namespace

// Fills the pipeline id into a copy of the mask. For the entry "roi" and the id "cam1" the result
// is pipelines/cam1/metric/detection.objects_in_roi.max5s, while "system_cpu" gives statistics/cpu
// whatever id is passed. The id goes in exactly as given: it is neither checked nor escaped, so a
// slash in it would add a level to the topic.
QString EventType::topic(const QString& pipeline_id) const {
  // The copy is needed because QString::replace changes the string it is called on; the mask must
  // keep its "{}" for the next pipeline.
  QString topic = topic_mask;
  // replace() puts the id at every "{}" in the mask, not just the first, and returns a reference
  // to the local string, which is copied into the result before the local goes away.
  return takes_pipeline() ? topic.replace(QLatin1String("{}"), pipeline_id) : topic;
}

// Picks the stored text by kind and returns it as a value, so a caller may edit its result without
// altering the table.
QString EventType::default_template(TemplateKind kind) const {
  // The switch has no default branch, which lets a compiler warn here when TemplateKind gains an
  // enumerator that is not handled.
  switch (kind) {
    case TemplateKind::BEGIN: return begin_template;
    case TemplateKind::CONTINUE: return continue_template;
    case TemplateKind::END: return end_template;
  }
  // Reached only when kind holds a value outside the three cases; the caller then gets a null
  // string rather than undefined behaviour.
  return {};
}

// Every template text ends with one line break, as its file does.
const QList<EventType>& event_types() {
  // Entries are filled by position in the field order of EventType. Several neighbouring fields
  // are strings, so a swapped pair would still compile. The two flags are expert_only, then
  // enabled, and each icon is the key plus ".svg". The begin and continue texts of system_cpu
  // subtract the value from 100, so a val of 7.5 stands for a load of 92.50. The direction texts
  // contain no expression; their bracketed words are literal text. Initialisation of a local
  // static runs once, even when several threads make the first call.
  static const QList<EventType> types{
      EventType{
          QStringLiteral("objects_on_scene"),
          QStringLiteral("Objects on scene"),
          {QStringLiteral("Occurrence of objects on one of the streams (cameras).")},
          QStringLiteral("pipelines/{}/metric/detection.objects_on_scene.max5s"),
          false,
          true,
          QStringLiteral("objects_on_scene.svg"),
          QString::fromUtf16(
              uR"tpl(Detected @!data["_data"]["fields"]["val"]!@ object(s) of class @!data["_data"]["tags"]["class_name"]!@ on scene.
)tpl"),
          QString::fromUtf16(
              uR"tpl(Still @!data["_data"]["fields"]["val"]!@ object(s) of class @!data["_data"]["tags"]["class_name"]!@ on scene.
)tpl"),
          QString::fromUtf16(uR"tpl(No objects on scene.
)tpl")},
      EventType{
          QStringLiteral("roi"),
          QStringLiteral("Region of interest"),
          {QStringLiteral("Occurrence of objects in the region(s).")},
          QStringLiteral("pipelines/{}/metric/detection.objects_in_roi.max5s"),
          false,
          true,
          QStringLiteral("roi.svg"),
          QString::fromUtf16(
              uR"tpl(Detected @!data["_data"]["fields"]["val"]!@ object(s) in region @!data["_data"]["tags"]["roi_name"]!@.
)tpl"),
          QString::fromUtf16(
              uR"tpl(Still @!data["_data"]["fields"]["val"]!@ object(s) in region @!data["_data"]["tags"]["roi_name"]!@.
)tpl"),
          QString::fromUtf16(uR"tpl(No objects in region @!data["_data"]["tags"]["roi_name"]!@.
)tpl")},
      EventType{QStringLiteral("direction"),
                QStringLiteral("Direction detection"),
                {QStringLiteral("An object moving in a given direction is detected.")},
                QStringLiteral("pipelines/{}/detection"),
                false,
                true,
                QStringLiteral("direction.svg"),
                QString::fromUtf16(uR"tpl(Object is heading to <YOUR DEFINED DIRECTION>.
)tpl"),
                QString::fromUtf16(uR"tpl(Object is heading to <YOUR DEFINED DIRECTION>.
)tpl"),
                QString::fromUtf16(uR"tpl(No object is heading to <YOUR DEFINED DIRECTION>.
)tpl")},
      EventType{
          QStringLiteral("lc"),
          QStringLiteral("Line crossing event"),
          {QStringLiteral("There was an event of a certain number of crossing the line.")},
          QStringLiteral("pipelines/{}/metric/detection.line_crossing.sum5s"),
          false,
          true,
          QStringLiteral("lc.svg"),
          QString::fromUtf16(
              uR"tpl(Line @!data["_data"]["tags"]["lc_name"]!@ on @!data["_data"]["tags"]["source_name"]!@ was crossed!.
)tpl"),
          QString::fromUtf16(
              uR"tpl(Line @!data["_data"]["tags"]["lc_name"]!@ on @!data["_data"]["tags"]["source_name"]!@ is still being crossed!.
)tpl"),
          QString::fromUtf16(
              uR"tpl(No more objects are crossing line on @!data["_data"]["tags"]["source_name"]!@.
)tpl")},
      EventType{
          QStringLiteral("scene_loitering"),
          QStringLiteral("Loitering on scene"),
          {QStringLiteral("An object appears on the scene for a specific time")},
          QStringLiteral("pipelines/{}/metric/detection.scene_loitering.5s"),
          false,
          true,
          QStringLiteral("scene_loitering.svg"),
          QString::fromUtf16(
              uR"tpl(Object(s) of class @!data["_data"]["tags"]["class_name"]!@ on scene for @!"%.2f"%(data["_data"]["fields"]["val"])!@ sec.
)tpl"),
          QString::fromUtf16(
              uR"tpl(Still object(s) of class @!data["_data"]["tags"]["class_name"]!@ on scene for @!"%.2f"%(data["_data"]["fields"]["val"])!@ sec.
)tpl"),
          QString::fromUtf16(uR"tpl(No objects on scene for requested time.
)tpl")},
      EventType{QStringLiteral("roi_loitering"),
                QStringLiteral("Loitering in region"),
                {QStringLiteral("An object appears in selected regions for a specific time")},
                QStringLiteral("pipelines/{}/metric/detection.roi_loitering.5s"),
                false,
                true,
                QStringLiteral("roi_loitering.svg"),
                QString::fromUtf16(ROI_TIME_BEGIN),
                QString::fromUtf16(ROI_TIME_CONTINUE),
                QString::fromUtf16(ROI_TIME_END)},
      EventType{
          QStringLiteral("scene_occupation"),
          QStringLiteral("Scene occupation"),
          {QStringLiteral("The selected objects are systematically located on the scene"),
           QStringLiteral("for a minimum of a specified period of time.")},
          QStringLiteral("pipelines/{}/metric/detection.scene_occupation.5s"),
          false,
          true,
          QStringLiteral("scene_occupation.svg"),
          QString::fromUtf16(uR"tpl(Object(s) of class @!data["_data"]["tags"]["class_name"]!@
on scene for @!"%.2f"%(data["_data"]["fields"]["val"])!@ sec.
)tpl"),
          QString::fromUtf16(uR"tpl(Still object(s) of class @!data["_data"]["tags"]["class_name"]!@
on scene for @!"%.2f"%(data["_data"]["fields"]["val"])!@ sec.
)tpl"),
          QString::fromUtf16(uR"tpl(No objects on scene for requested time.
)tpl")},
      EventType{QStringLiteral("roi_occupation"),
                QStringLiteral("Region occupation"),
                {QStringLiteral("Objects are systematically located in the selected region"),
                 QStringLiteral("for at least a certain period of time."),
                 QStringLiteral("What objects are evaluated in the region depends on"),
                 QStringLiteral("the configuration of the given region.")},
                QStringLiteral("pipelines/{}/metric/detection.roi_occupation.5s"),
                false,
                true,
                QStringLiteral("roi_occupation.svg"),
                QString::fromUtf16(ROI_TIME_BEGIN),
                QString::fromUtf16(ROI_TIME_CONTINUE),
                QString::fromUtf16(ROI_TIME_END)},
      EventType{
          QStringLiteral("system_cpu"),
          QStringLiteral("System - cpu"),
          {QStringLiteral("Device cpu load")},
          QStringLiteral("statistics/cpu"),
          false,
          true,
          QStringLiteral("system_cpu.svg"),
          QString::fromUtf16(
              uR"tpl(Device reached a critical CPU load of @!"%.2f"%(100-data["_data"]["fields"]["val"])!@%!
)tpl"),
          QString::fromUtf16(
              uR"tpl(Device is still at critical CPU load of @!"%.2f"%(100-data["_data"]["fields"]["val"])!@%!
)tpl"),
          QString::fromUtf16(uR"tpl(Device CPU load is OK.
)tpl")},
      EventType{
          QStringLiteral("system_cpu_temp"),
          QStringLiteral("System - temperature"),
          {QStringLiteral("Device temperature")},
          QStringLiteral("statistics/tegrastats"),
          false,
          true,
          QStringLiteral("system_cpu_temp.svg"),
          QString::fromUtf16(
              uR"tpl(Device reached a critical temperature @!data["_data"]["fields"]["val"]!@°C!
)tpl"),
          QString::fromUtf16(
              uR"tpl(Device is still overheated at @!data["_data"]["fields"]["val"]!@°C!
)tpl"),
          QString::fromUtf16(uR"tpl(Device temperature is OK @!data["_data"]["fields"]["val"]!@°C.
)tpl")},
      EventType{
          QStringLiteral("system_pipeline_status"),
          QStringLiteral("System - pipeline status"),
          {QStringLiteral("Produce alert, when selected analytical pipeline is not running")},
          QStringLiteral("statistics/status"),
          false,
          true,
          QStringLiteral("system_pipeline_status.svg"),
          QString::fromUtf16(uR"tpl(Pipeline @!data["_data"]["tags"]["name"]!@ is not running!
)tpl"),
          QString::fromUtf16(uR"tpl(Pipeline @!data["_data"]["tags"]["name"]!@ is still not running!
)tpl"),
          QString::fromUtf16(uR"tpl(Pipeline @!data["_data"]["tags"]["name"]!@ is running.
)tpl")},
  };
  // The same list is returned on each call and lives until the program's static objects are
  // destroyed, so references and pointers to its entries can be kept without copying.
  return types;
}

// Compares whole keys, case included: "roi" finds the region entry and not "roi_loitering", and
// "ROI" finds nothing. The keys in the table are distinct, and a new entry must keep them so,
// because the search stops at the first match and would hide a second one.
const EventType* event_type(const QString& key) {
  // The loop variable has to be a reference: with a copy, the returned address would point at a
  // local that is gone after the return.
  for (const EventType& type : event_types())
    if (type.key == key) return &type;
  // An unknown key is an ordinary outcome, so callers must test the pointer before using it.
  return nullptr;
}

}  // namespace corvexa::eventbus
