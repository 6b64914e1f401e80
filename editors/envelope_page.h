// The page that edits one envelope of the selected oscillator: start and end value, start
// and end time, curve shape, the modulation acting on it and, on the first tab, the comment.
// Every edit goes into the oscillator at once; the end of each gesture (a box left, the
// slider released, a modulator chosen, the mouse released over the graph) is recorded by
// the window.
#pragma once

#include <array>
#include <cstdint>

#include <QWidget>

#include "editors/curve_display.h"
#include "model/sound.h"
#include "resources/envelope_page_controls.h"

namespace kettrik {

class EditorHost;
class SettingsStore;

class CEnvelopePage : public QWidget, public CurveDisplayOwner {
    Q_OBJECT
public:
    // The table is the window's, for the neighbours a linked point is copied to; the settings
    // give the value and time boxes their display modes.
    CEnvelopePage(SettingsStore& settings, OscillatorTable& table, QWidget* parent = nullptr);
    ~CEnvelopePage() override;

    void SetHost(EditorHost* host) { host_ = host; }

    // Binds the page to one envelope of one oscillator (FrequencyEnvelope,
    // AmplitudeEnvelope); the fields stay where they are because the window's table never
    // moves.
    void BindEnvelope(const EnvelopeBinding& envelope);

    // Rewrites the boxes from the bound fields (without rescale a dragged point may snap to a
    // note or a beat) and redraws the graph.
    void RefreshPage(bool rescale) override;
    // Copies the moved end points to the linked neighbours, frequency, amplitude and time.
    void PropagateLinks() override;
    void CommitChanges() override;

    // Icon resource shown in the page's corner (ids::FrequencyIcon, AmplitudeIcon, CutoffIcon
    // or ResonanceIcon).
    void SetCornerIcon(int iconId);
    int CornerIcon() const { return cornerIcon_; }

    const Ui::EnvelopePage& Controls() const { return ui_; }
    CFrequencyEdit* StartValueEdit() const;
    CFrequencyEdit* EndValueEdit() const;
    CTimeEdit* StartTimeEdit() const;
    CTimeEdit* EndTimeEdit() const;
    CCurveDisplay* CurveDisplay() const;
    QComboBox* ModulationList() const;
    QPlainTextEdit* CommentBox() const;
    QSlider* ShapeSlider() const;
    QLineEdit* ShapeBox() const;
    QLineEdit* AmountBox() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectSignals();
    std::array<QWidget*, 7> CommittingBoxes() const;
    bool Bound() const { return bound_.StartValue != nullptr; }
    void OnSliderMoved(int position);
    void OnShapeBoxChanged();
    void OnValueOrTimeBoxChanged();
    void OnAmountBoxChanged();
    void OnModulationChosen(int entry);
    void OnCommentChanged();
    void Zoom();

    OscillatorTable& table_;
    Ui::EnvelopePage ui_;
    EditorHost* host_ = nullptr;
    int cornerIcon_ = 0;
    bool changeHandling_ = true;
    EnvelopeBinding bound_;
};

} // namespace kettrik
