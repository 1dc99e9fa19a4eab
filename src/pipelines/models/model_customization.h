#pragma once
// Copying a common detector into the pipeline's own folder, so it can be
// edited there ("Customize and use as new model"). The copy is a cached
// document only; it reaches the device with the pipeline's next save.
// Event-loop thread only.

#include <QObject>
#include <QString>
#include <optional>

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::pipelines {

// For a reference beginning with "@": makes the copy (unless a copy with
// sections exists, which keeps its edits), points pgie/config-file-path at it
// and announces pgie with `origin`. Returns the new reference; nothing for any
// other reference or when the common model cannot be read (logged).
std::optional<QString> customize_common_model(config::ConfigurationManager& manager,
                                              const QString& reference, QObject* origin);

}  // namespace corvexa::pipelines
