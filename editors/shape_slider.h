// The curve-shape sliders of the envelope and waveform pages: a slider position of -100 to
// 100 stands for a shape of 0.01 to 100, evenly in its logarithm, so 0 is the straight
// line and each twentieth of the way multiplies the shape by the same step.
#pragma once

namespace kettrik {

// The shape a slider position stands for: 10^(position x 0.02).
double SliderShape(int position);

// The slider position for a shape: trunc(log10(shape) x 50) within -100 to 100; a shape of 0
// or less, or NaN, puts the slider at the left end.
int ShapeSliderPosition(double shape);

} // namespace kettrik
