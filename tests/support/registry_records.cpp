/*
 * Builds JSON registry records that start with four base keys; the two factories differ only in
 * the type they pass to the private constructor.
 */
#include "support/registry_records.h"

namespace corvexa::test {

RecordBuilder::RecordBuilder(const char* type, const QString& id, const QString& name)
    : record_{{"type", type}, {"id", id}, {"name", name}, {"group_id", ""}} {}

RecordBuilder RecordBuilder::device(const QString& id, const QString& name) {
  return RecordBuilder("device", id, name);
}

RecordBuilder RecordBuilder::group(const QString& id, const QString& name) {
  return RecordBuilder("group", id, name);
}

}  // namespace corvexa::test
