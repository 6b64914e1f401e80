#include "editors/page_controls.h"

#include <algorithm>
#include <cmath>

#include <QLineEdit>

namespace kettrik {

void ShowTextFromStart(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setCursorPosition(0);
}

int ShapeSliderPosition(double shape) {
    if (!(shape > 0.0)) {
        return -100;
    }
    const double position = std::trunc(std::log10(shape) * 50.0);
    return static_cast<int>(std::clamp(position, -100.0, 100.0));
}

} // namespace kettrik
