#pragma once
// Why a camera call gave nothing, in the kinds the setup assistant tells
// the user apart (a wrong password asks for another one; a time-out does not).

namespace corvexa::inputs::onvif {

enum class CameraFailure { none, not_authorized, fault, malformed, timeout, transport };

}  // namespace corvexa::inputs::onvif
