#pragma once
// The classifier sections sgie1 .. sgie16 of a pipeline file: a classifier
// exists exactly when its section does, and a model is used by one at most.

#include <QList>
#include <QString>
#include <optional>

namespace corvexa::config {
class RawConfigParserNotifable;
}

namespace corvexa::pipelines {

// The numbers of the existing sections, in number order.
QList<int> existing_classifier_numbers(const config::RawConfigParserNotifable& pipeline);
// The lowest number without a section (a gap left by a deletion first);
// nothing when all 16 exist.
std::optional<int> first_free_classifier_number(const config::RawConfigParserNotifable& pipeline);
// The classifier whose config-file-path is the reference.
std::optional<int> classifier_using_model(const config::RawConfigParserNotifable& pipeline,
                                          const QString& reference);

}  // namespace corvexa::pipelines
