#pragma once
// What the ONVIF client throws where a call cannot even start (a discovery
// socket that cannot be opened). Camera calls report through failure().

#include <stdexcept>

namespace corvexa::inputs::onvif {

class OnvifError : public std::runtime_error {
  using runtime_error::runtime_error;
};

}  // namespace corvexa::inputs::onvif
