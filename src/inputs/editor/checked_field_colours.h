#pragma once
// The colouring of a checked field's title while the user types, as the
// configuration area's line editors show it: gold while the text is not yet
// acceptable, a flash of lime once it is, a flash of red for a refused
// keystroke. Event-loop thread only.

class QLabel;
class QLineEdit;

namespace corvexa::inputs {

// Follows the field's validator from now on (set the validator first); the
// colouring lives as long as the field.
void colour_title_by_check(QLineEdit* field, QLabel* title);

}  // namespace corvexa::inputs
