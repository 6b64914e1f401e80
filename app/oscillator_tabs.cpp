/*
 * Turns an oscillator's state, and the parameter tab selected for it, into what the tab rows show:
 * the tab image, the tab label, the parameter tabs offered, which page area is visible and the
 * envelope corner icon.
 */
#include "app/oscillator_tabs.h"

#include "resources/resource_ids.h"

namespace kettrik {

int OscillatorTabImage(const Oscillator& oscillator) {
    // A filter adds one to the inaudible or on image, so each filter image sits right after its
    // plain one; an Off oscillator ignores this.
    const int filter = oscillator.Filter != 0 ? 1 : 0;
    if (oscillator.Enabled == Off) {
        return ImageOff;
    }
    if (oscillator.Enabled == Inaudible) {
        return ImageOscillatorInaudible + filter;
    }
    return ImageOscillatorOn + filter;
}

// The index counts from zero and the label from one, so index 2 of a filter reads "F3".
QString OscillatorTabText(int index, const Oscillator& oscillator) {
    const QString number = QString::fromStdString(std::to_string(index + 1));
    return oscillator.Filter != 0 ? QStringLiteral("F") + number : number;
}

QVector<ParameterTab> ParameterTabs(bool filter) {
    if (filter) {
        // The numbers are parameter indices: a filter offers 3 and 4, and any other oscillator 0
        // to 2.
        return {{QStringLiteral("Cutoff F"), 3}, {QStringLiteral("Resonance "), 4}};
    }
    return {{QStringLiteral("Frequency"), 0},
            {QStringLiteral("Amplitude"), 1},
            {QStringLiteral("Waveshape"), 2}};
}

PageArea PageAreaFor(int selectedParameterTab, std::int32_t enabled) {
    const bool off = enabled == Off;
    // The last flag is set exactly when the oscillator is Off; tabs 0 and 1 may set the second
    // flag, tab 2 the third, and any other tab the first.
    switch (selectedParameterTab) {
    case 0:
    case 1:
        return {false, !off, false, off};
    case 2:
        return {false, false, !off, off};
    default:
        return {true, false, false, off};
    }
}

int EnvelopeCornerIcon(int selectedParameterTab, bool filter) {
    if (selectedParameterTab == 0) {
        return filter ? ids::CutoffIcon : ids::FrequencyIcon;
    }
    // Every tab but 0 gets the resonance or amplitude icon.
    return filter ? ids::ResonanceIcon : ids::AmplitudeIcon;
}

} // namespace kettrik
