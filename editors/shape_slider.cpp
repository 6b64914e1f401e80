/*
 * Converts between slider positions and curve shapes. Positions are truncated toward zero, so a
 * shape of 0.5 (log10 -0.301, times 50 = -15.05) gives -15.
 */
#include "editors/shape_slider.h"

#include <algorithm>
#include <cmath>

namespace kettrik {

double SliderShape(int position) {
    return std::pow(10.0, position * 0.02);
}

int ShapeSliderPosition(double shape) {
    if (!(shape > 0.0)) {
        return -100;
    }
    const double position = std::trunc(std::log10(shape) * 50.0);
    return static_cast<int>(std::clamp(position, -100.0, 100.0));
}

} // namespace kettrik
