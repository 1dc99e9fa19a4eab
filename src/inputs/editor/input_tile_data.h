#pragma once
// Reading what the tiles show from the cached stream documents, and the
// device's input limit from its limits file. Event-loop thread only (the
// documents live there).

#include <QString>
#include <optional>

#include "inputs/editor/input_small_widget.h"

namespace corvexa::config {
class ConfigurationManager;
}

namespace corvexa::inputs {

// Nothing when the stream has no document, or (require_name) no name; the
// reason goes to *error.
std::optional<InputTileData> read_input_tile(config::ConfigurationManager& manager,
                                             const QString& stream_id, bool require_name,
                                             QString* error = nullptr);

// The limits file's [streams] max_streams; -1 when the file, the section or
// the key is missing or the value is no whole number (the reason in *problem).
int read_device_input_limit(config::ConfigurationManager& manager, QString* problem = nullptr);

}  // namespace corvexa::inputs
