/*
 * Builds the envelope page from its dialog template, connects each control so that it writes into
 * the bound envelope, and passes the end of each gesture to the host. BindEnvelope stores the
 * binding, gives it to the graph and fills the boxes through RefreshPage; the handlers write back
 * and redraw. changeHandling_ and signal blockers keep text that the page writes into its own
 * boxes from being read back as a user edit. As the graph's owner the page also copies linked end
 * points into the window's table.
 */
#include "editors/envelope_page.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "editors/editor_host.h"
#include "editors/frequency_edit.h"
#include "editors/page_controls.h"
#include "editors/shape_slider.h"
#include "editors/time_edit.h"
#include "model/number_text.h"
#include "resources/dialog_builder.h"

namespace kettrik {

namespace {

// The comment field holds this many bytes of UTF-8, as the sound file and the file dialog's
// preview read it, whatever the user's locale; a cut never splits a character.
constexpr int CommentLimit = 249;

// Example: a two-byte character in bytes 248 and 249 makes byte 249 a continuation byte, so end
// steps back to 248 and the whole character is dropped.
QByteArray CutComment(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= CommentLimit) {
        return bytes;
    }
    qsizetype end = CommentLimit;
    // Indexing bytes[end] is in range here because the text is longer than CommentLimit.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
        --end; // a continuation byte of a UTF-8 character
    }
    bytes.truncate(end);
    return bytes;
}

} // namespace

CEnvelopePage::CEnvelopePage(SettingsStore& settings, OscillatorTable& table, QWidget* parent)
    : QWidget(parent), table_(table) {
    const auto makeEditor = [&settings](const ControlTemplate& control,
                                        QWidget* parentWidget) -> QWidget* {
        // Maps the template's class names to the custom editors; any other class yields nullptr
        // from this function.
        if (control.Class == QLatin1String("CCurveDisplay")) {
            return new CCurveDisplay(parentWidget);
        }
        QLineEdit* edit = nullptr;
        if (control.Class == QLatin1String("CFrequencyEdit")) {
            edit = new CFrequencyEdit(settings, parentWidget);
        } else if (control.Class == QLatin1String("CTimeEdit")) {
            edit = new CTimeEdit(settings, parentWidget);
        }
        if (edit != nullptr) {
            // The template's Align field chooses right alignment; anything else is left aligned.
            edit->setAlignment(control.Align == QLatin1String("right")
                                   ? Qt::AlignRight | Qt::AlignVCenter
                                   : Qt::AlignLeft | Qt::AlignVCenter);
        }
        return edit;
    };
    ui_ = BuildUi<Ui::EnvelopePage>(this, makeEditor);
    // Owner and boxes can be set only here, after BuildUi has created the widgets.
    CurveDisplay()->SetOwner(this);
    CurveDisplay()->SetBoxes(StartValueEdit(), EndValueEdit(), StartTimeEdit(), EndTimeEdit());
    ConnectSignals();
}

CEnvelopePage::~CEnvelopePage() {
    // The boxes and the graph outlive this part of the page while the children are deleted;
    // their focus loss then must not reach a page or a window that is going away.
    for (QWidget* box : CommittingBoxes()) {
        box->removeEventFilter(this);
    }
    CurveDisplay()->SetOwner(nullptr);
}

void CEnvelopePage::ConnectSignals() {
    QSlider* slider = ShapeSlider();
    connect(slider, &QSlider::valueChanged, this, &CEnvelopePage::OnSliderMoved);
    connect(slider, &QSlider::sliderReleased, this, &CEnvelopePage::CommitChanges);
    connect(ShapeBox(), &QLineEdit::textChanged, this, &CEnvelopePage::OnShapeBoxChanged);
    // All four boxes share one handler that reads every box, so whichever changed, the fields
    // match the texts.
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{ui_.StartTime, ui_.EndTime,
                                                            ui_.StartValue, ui_.EndValue}) {
        connect(box, &QLineEdit::textChanged, this, &CEnvelopePage::OnValueOrTimeBoxChanged);
    }
    connect(AmountBox(), &QLineEdit::textChanged, this, &CEnvelopePage::OnAmountBoxChanged);
    connect(ModulationList(), &QComboBox::activated, this, &CEnvelopePage::OnModulationChosen);
    connect(CommentBox(), &QPlainTextEdit::textChanged, this, &CEnvelopePage::OnCommentChanged);
    connect(ui_.Zoom, &QPushButton::clicked, this, &CEnvelopePage::Zoom);
    for (QWidget* box : CommittingBoxes()) {
        // The filter is what commits when one of these boxes loses focus.
        box->installEventFilter(this);
    }
    // Tab moves on through the page as in every other box; a tab character, if one is
    // wanted, is Ctrl+Tab (see eventFilter). Typing Tab must never edit the sound unseen.
    CommentBox()->setTabChangesFocus(true);
}

CFrequencyEdit* CEnvelopePage::StartValueEdit() const {
    return ui_.StartValue;
}
CFrequencyEdit* CEnvelopePage::EndValueEdit() const {
    return ui_.EndValue;
}
CTimeEdit* CEnvelopePage::StartTimeEdit() const {
    return ui_.StartTime;
}
CTimeEdit* CEnvelopePage::EndTimeEdit() const {
    return ui_.EndTime;
}
CCurveDisplay* CEnvelopePage::CurveDisplay() const {
    return ui_.Curve;
}
QComboBox* CEnvelopePage::ModulationList() const {
    return ui_.ModulatedBy;
}
QPlainTextEdit* CEnvelopePage::CommentBox() const {
    return ui_.Comment;
}
QSlider* CEnvelopePage::ShapeSlider() const {
    return ui_.ShapeSlider;
}
QLineEdit* CEnvelopePage::ShapeBox() const {
    return ui_.ShapeBox;
}
QLineEdit* CEnvelopePage::AmountBox() const {
    return ui_.ModulationAmount;
}

// The boxes whose focus loss ends an editing gesture.
std::array<QWidget*, 7> CEnvelopePage::CommittingBoxes() const {
    return {ui_.StartTime,        ui_.EndTime,  ui_.StartValue, ui_.EndValue,
            ui_.ModulationAmount, ui_.ShapeBox, ui_.Comment};
}

void CEnvelopePage::SetCornerIcon(int iconId) {
    cornerIcon_ = iconId;
    QLabel* label = ui_.CornerIcon;
    const QIcon icon = ResourceIcon(iconId);
    label->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(label->size()));
}

void CEnvelopePage::BindEnvelope(const EnvelopeBinding& envelope) {
    // Every pointer must be set: the handlers below check only StartValue (or Owner) before
    // dereferencing the rest.
    Q_ASSERT(envelope.StartValue && envelope.EndValue && envelope.StartT && envelope.EndT &&
             envelope.CurveShape && envelope.ModulationSource && envelope.ModulationAmount &&
             envelope.ValueRange && envelope.Owner);
    bound_ = envelope;
    CurveDisplay()->Bind(bound_);
    CurveDisplay()->Rescale(1.1);
    RefreshPage(true);
}

void CEnvelopePage::RefreshPage(bool rescale) {
    if (!Bound()) {
        return;
    }
    // A refresh without rescale comes from a drag, the only case where the boxes may snap.
    const bool snap = !rescale;
    // Turned off so the texts ShowValue writes do not reach OnValueOrTimeBoxChanged and get parsed
    // back into the fields.
    changeHandling_ = false;
    StartValueEdit()->ShowValue(*bound_.StartValue, snap);
    EndValueEdit()->ShowValue(*bound_.EndValue, snap);
    StartTimeEdit()->ShowValue(*bound_.StartT, snap);
    EndTimeEdit()->ShowValue(*bound_.EndT, snap);
    {
        // Shown to five digits; the stored amount keeps its precision until the user types.
        const QSignalBlocker blocker(AmountBox());
        ShowTextFromStart(AmountBox(),
                          QString::fromStdString(FormatGeneral(*bound_.ModulationAmount, 5)));
    }
    {
        QComboBox* list = ModulationList();
        const QSignalBlocker blocker(list);
        // Example: modulator 2 selects entry 3 and -1 selects entry 0; anything outside the list
        // clears the selection. The 64-bit sum cannot overflow.
        const std::int64_t entry = static_cast<std::int64_t>(*bound_.ModulationSource) + 1;
        list->setCurrentIndex(entry >= 0 && entry < list->count() ? static_cast<int>(entry) : -1);
    }
    // Turned back on here because the shape box and slider below are silenced by blockers instead.
    changeHandling_ = true;
    {
        // Shown to five digits and the slider follows; a shape read from a file keeps all its
        // digits, so looking at a page never changes the sound.
        const QSignalBlocker blocker(ShapeBox());
        ShowTextFromStart(ShapeBox(), QString::fromStdString(FormatGeneral(*bound_.CurveShape, 5)));
        const QSignalBlocker sliderBlocker(ShapeSlider());
        ShapeSlider()->setValue(ShapeSliderPosition(*bound_.CurveShape));
    }
    if (rescale) {
        CurveDisplay()->Rescale(1.1);
    }
    CurveDisplay()->update();
}

void CEnvelopePage::OnSliderMoved(int position) {
    if (!changeHandling_ || !Bound()) {
        return;
    }
    *bound_.CurveShape = SliderShape(position);
    CurveDisplay()->update();
    changeHandling_ = false;
    ShowTextFromStart(ShapeBox(), QString::fromStdString(FormatGeneral(*bound_.CurveShape, 3)));
    changeHandling_ = true;
    // During a mouse drag the commit waits for sliderReleased instead.
    if (!ShapeSlider()->isSliderDown()) {
        CommitChanges(); // a key or a click on the groove is a whole gesture
    }
}

void CEnvelopePage::OnShapeBoxChanged() {
    if (!changeHandling_ || !Bound()) {
        return;
    }
    *bound_.CurveShape = ParseReal(ShapeBox()->text().toStdString());
    CurveDisplay()->update();
    const QSignalBlocker blocker(ShapeSlider());
    ShapeSlider()->setValue(ShapeSliderPosition(*bound_.CurveShape));
}

void CEnvelopePage::OnValueOrTimeBoxChanged() {
    if (!changeHandling_ || !Bound()) {
        return;
    }
    *bound_.StartT = StartTimeEdit()->ReadValue();
    *bound_.EndT = EndTimeEdit()->ReadValue();
    *bound_.StartValue = StartValueEdit()->ReadValue();
    *bound_.EndValue = EndValueEdit()->ReadValue();
    // Refitted on every keystroke, so a typed value beyond the range stays on the graph.
    CurveDisplay()->Rescale(1.1);
    CurveDisplay()->update();
}

void CEnvelopePage::OnAmountBoxChanged() {
    if (Bound()) {
        *bound_.ModulationAmount = ParseReal(AmountBox()->text().toStdString());
    }
}

void CEnvelopePage::OnModulationChosen(int entry) {
    if (!Bound()) {
        return;
    }
    *bound_.ModulationSource = entry - 1;
    CommitChanges();
}

void CEnvelopePage::OnCommentChanged() {
    // Needs only the owning oscillator, not the whole binding.
    if (bound_.Owner != nullptr) {
        const QByteArray text = CutComment(CommentBox()->toPlainText());
        SetText(bound_.Owner->Comment,
                std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
}

void CEnvelopePage::Zoom() {
    if (!Bound()) {
        return;
    }
    *bound_.ValueRange = 0.0;
    CurveDisplay()->TimeRange = 0.0;
    RefreshPage(true);
}

void CEnvelopePage::PropagateLinks() {
    if (bound_.Owner == nullptr) {
        return;
    }
    const Oscillator& self = *bound_.Owner;
    // Positions outside the table, NoOscillator among them, are skipped.
    const auto valid = [](std::int32_t position) {
        return position >= 0 && position < MaxOscillators;
    };
    if (valid(self.NextLinked)) {
        Oscillator& next = table_[static_cast<std::size_t>(self.NextLinked)];
        // The next neighbour's start takes this oscillator's end time, frequency and amplitude;
        // below, the previous one's end takes this one's start.
        next.StartT = self.EndT;
        next.StartF = self.EndF;
        next.StartA = self.EndA;
    }
    if (valid(self.PrevLinked)) {
        Oscillator& previous = table_[static_cast<std::size_t>(self.PrevLinked)];
        previous.EndT = self.StartT;
        previous.EndF = self.StartF;
        previous.EndA = self.StartA;
    }
}

void CEnvelopePage::CommitChanges() {
    if (host_ != nullptr) {
        host_->CommitChanges();
    }
}

bool CEnvelopePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // The event is still passed on, so the box loses focus as usual.
        CommitChanges();
    }
    if (event->type() == QEvent::KeyPress && watched == CommentBox()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl alone with Tab inserts a tab; the event is consumed so focus does not move.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            CommentBox()->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kettrik
