// What the two parameter pages share: how a box shows a value, and the position of a
// curve-shape slider.
#pragma once

class QLineEdit;
class QString;

namespace kettrik {

// Sets a box's text the way the program writes values: the reader sees its beginning, not
// the tail that a narrow box scrolls to ("1.0255", not ".0255").
void ShowTextFromStart(QLineEdit* box, const QString& text);

// trunc(log10(shape) x 50) within the slider's -100 to 100; a shape of 0 or less, or NaN,
// puts it at the left end.
int ShapeSliderPosition(double shape);

} // namespace kettrik
