/*
 * Turns the program's JSON resources (dialog templates, strings, SVG icons) into Qt widgets and
 * icons. LoadDialogTemplate reads ":/dialogs/<id>.json" into a DialogTemplate. BuildDialogControls
 * then measures dialog units from the parent's font and creates each control, asking the caller's
 * factory first and MakeControl second. It places, names and tooltips each control and sets the
 * stacking and tab order. One radio-group pointer is carried through the whole build so that
 * consecutive push-radio buttons share a group. ResourceImage and FollowCheckedState recolour
 * icons and checked buttons so they still show on dark or highlighted faces.
 */
#include "resources/resource_loader.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSvgRenderer>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kettrik {

namespace {

// A screen reader reads a control's text; a box, a slider or an icon button shows none, so
// the template names it (as its label says), and the tooltip serves as its description.
// An up-down control's arrows are named after it.
void NameForScreenReaders(QWidget* widget, const QString& name) {
    // An empty name changes nothing, and the arrows of an up-down control then stay unnamed too.
    if (name.isEmpty()) {
        return;
    }
    widget->setAccessibleName(name);
    // Only an UpDownControl is handled here: its constructor creates the two QToolButton children,
    // one with an up arrow and one with a down arrow.
    if (qobject_cast<UpDownControl*>(widget) != nullptr) {
        const QList<QToolButton*> arrows = widget->findChildren<QToolButton*>();
        for (QToolButton* arrow : arrows) {
            const bool up = arrow->arrowType() == Qt::UpArrow;
            arrow->setAccessibleName(name + (up ? QStringLiteral(" up") : QStringLiteral(" down")));
            arrow->setAccessibleDescription(up ? QStringLiteral("One step up")
                                               : QStringLiteral("One step down"));
        }
    }
}

// Returns an empty object when the file is missing or unreadable, and also when its content is not
// a JSON object; callers treat an empty object as "no such resource".
QJsonObject ReadJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The function-local static reads the strings file on the first call only. A missing file leaves
// it empty, and every ResourceString then returns an empty string.
const QJsonObject& Strings() {
    static const QJsonObject strings = ReadJson(QStringLiteral(":/strings.json"));
    return strings;
}

// Any other value, including an absent (empty) one, falls back to left; every choice is centred
// vertically.
Qt::Alignment Alignment(const QString& align) {
    if (align == QLatin1String("right")) {
        return Qt::AlignRight | Qt::AlignVCenter;
    }
    if (align == QLatin1String("center")) {
        return Qt::AlignHCenter | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// A group of radio buttons is one stop of the Tab key, at its checked button, so Tab into
// the group lands on the choice in effect and Space does not change it. Before anything is
// checked every button is a stop.
void KeepTabStopOnChecked(QButtonGroup* group) {
    // This runs on every addButton and every toggle, so the focus policies follow the check. With
    // buttons A, B and C and B checked, only B is a Tab stop, while A and C still take focus on a
    // click.
    const QAbstractButton* checked = group->checkedButton();
    for (QAbstractButton* button : group->buttons()) {
        button->setFocusPolicy(checked == nullptr || button == checked ? Qt::StrongFocus
                                                                       : Qt::ClickFocus);
    }
}

// Returns null for an unknown kind, and the caller then skips that control. radioGroup belongs to
// the caller and is shared across every call of one build.
QWidget* MakeControl(const ControlTemplate& c, QWidget* parent, QButtonGroup*& radioGroup) {
    const QString& kind = c.Kind;
    if (kind == QLatin1String("label")) {
        auto* label = new QLabel(c.Text, parent);
        label->setAlignment(Alignment(c.Align));
        return label;
    }
    if (kind == QLatin1String("button") || kind == QLatin1String("iconbutton") ||
        kind == QLatin1String("pushradio") || kind == QLatin1String("pushcheck")) {
        // The four button kinds all become a QPushButton. When an icon replaces the text, the text
        // becomes the accessible name instead.
        auto* button = new QPushButton(parent);
        if (c.Icon != 0) {
            button->setIcon(ResourceIcon(c.Icon));
            button->setAccessibleName(c.Text);
        } else {
            button->setText(c.Text);
        }
        // With autoDefault off, Enter goes only to the template's default button, not to whichever
        // button has focus.
        button->setAutoDefault(false);
        button->setDefault(c.Default);
        if (kind == QLatin1String("pushradio") || kind == QLatin1String("pushcheck")) {
            FollowCheckedState(button);
        }
        if (kind == QLatin1String("pushradio")) {
            button->setCheckable(true);
            // A new exclusive group starts at a control marked "group", or when no group is open.
            // For example, pushradio(group), pushradio, label, pushradio gives one group of three,
            // because a label keeps the group open (see BuildDialogControls).
            if (c.Group || radioGroup == nullptr) {
                // The group is parented to the surface, so it is destroyed with it.
                radioGroup = new QButtonGroup(parent);
                radioGroup->setExclusive(true);
                QButtonGroup* group = radioGroup;
                QObject::connect(group, &QButtonGroup::buttonToggled, group,
                                 [group] { KeepTabStopOnChecked(group); });
            }
            radioGroup->addButton(button, c.Id);
            KeepTabStopOnChecked(radioGroup);
        } else if (kind == QLatin1String("pushcheck")) {
            button->setCheckable(true);
        }
        return button;
    }
    if (kind == QLatin1String("checkbox")) {
        return new QCheckBox(c.Text, parent);
    }
    if (kind == QLatin1String("tabs")) {
        auto* tabs = new QTabBar(parent);
        // Tabs keep their natural width instead of stretching across the row; scroll arrows appear
        // only when the template asks for them.
        tabs->setExpanding(false);
        tabs->setUsesScrollButtons(c.Scroll);
        tabs->setDrawBase(false);
        // A click on a tab gives the row the keyboard, so its keys work at once.
        tabs->setFocusPolicy(Qt::StrongFocus);
        return tabs;
    }
    if (kind == QLatin1String("edit")) {
        // A multiline edit starts empty and ignores the template's text and alignment.
        if (c.Multiline) {
            auto* edit = new QPlainTextEdit(parent);
            edit->setReadOnly(c.ReadOnly);
            edit->setVerticalScrollBarPolicy(c.VScroll ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            return edit;
        }
        auto* edit = new QLineEdit(c.Text, parent);
        edit->setReadOnly(c.ReadOnly);
        edit->setAlignment(Alignment(c.Align));
        return edit;
    }
    if (kind == QLatin1String("slider")) {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        // Both bounds default to 0 when the template omits them, which gives a slider with a
        // single value.
        slider->setRange(c.Min, c.Max);
        slider->setTickPosition(QSlider::NoTicks);
        return slider;
    }
    if (kind == QLatin1String("combo")) {
        return new QComboBox(parent);
    }
    if (kind == QLatin1String("groupbox")) {
        return new QGroupBox(c.Text, parent);
    }
    if (kind == QLatin1String("icon")) {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (c.Icon != 0) {
            // The picture is drawn at a fixed 32 by 32 pixels, unlike button icons, whose size
            // follows the button.
            label->setPixmap(ResourceIcon(c.Icon).pixmap(32, 32));
        }
        return label;
    }
    if (kind == QLatin1String("spin")) {
        return new UpDownControl(parent);
    }
    if (kind == QLatin1String("whitebox")) {
        // The white fill is fixed here rather than taken from the palette.
        auto* box = new QFrame(parent);
        box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, Qt::white);
        box->setPalette(palette);
        return box;
    }
    // A "custom" control reaches this branch only when the factory returned null for it, and then
    // becomes a plain frame.
    if (kind == QLatin1String("frame") || kind == QLatin1String("banner") ||
        kind == QLatin1String("custom")) {
        auto* frame = new QFrame(parent);
        if (c.Sunken) {
            frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        }
        return frame;
    }
    return nullptr;
}

} // namespace

// A missing template gives a default DialogTemplate with no controls. A control without an id gets
// -1, so BuildDialogControls neither indexes, names nor tooltips it. Visibility defaults to true,
// the other flags to false and the numbers to 0.
DialogTemplate LoadDialogTemplate(int id) {
    const QJsonObject json = ReadJson(QStringLiteral(":/dialogs/%1.json").arg(id));
    DialogTemplate layout;
    if (json.isEmpty()) {
        return layout;
    }
    layout.Id = json.value(QLatin1String("id")).toInt();
    layout.Width = json.value(QLatin1String("width")).toInt();
    layout.Height = json.value(QLatin1String("height")).toInt();
    layout.Caption = json.value(QLatin1String("caption")).toString();
    layout.Child = json.value(QLatin1String("child")).toBool();
    for (const QJsonValue value : json.value(QLatin1String("controls")).toArray()) {
        const QJsonObject o = value.toObject();
        ControlTemplate c;
        c.Id = o.value(QLatin1String("id")).toInt(-1);
        c.Name = o.value(QLatin1String("name")).toString();
        c.Kind = o.value(QLatin1String("kind")).toString();
        c.Text = o.value(QLatin1String("text")).toString();
        c.Class = o.value(QLatin1String("class")).toString();
        c.Align = o.value(QLatin1String("align")).toString();
        c.X = o.value(QLatin1String("x")).toInt();
        c.Y = o.value(QLatin1String("y")).toInt();
        c.W = o.value(QLatin1String("w")).toInt();
        c.H = o.value(QLatin1String("h")).toInt();
        c.Visible = o.value(QLatin1String("visible")).toBool(true);
        c.Group = o.value(QLatin1String("group")).toBool();
        c.Default = o.value(QLatin1String("default")).toBool();
        c.Multiline = o.value(QLatin1String("multiline")).toBool();
        c.ReadOnly = o.value(QLatin1String("readonly")).toBool();
        c.VScroll = o.value(QLatin1String("vscroll")).toBool();
        c.HScroll = o.value(QLatin1String("hscroll")).toBool();
        c.Sunken = o.value(QLatin1String("sunken")).toBool();
        c.Scroll = o.value(QLatin1String("scroll")).toBool();
        c.NoTip = o.value(QLatin1String("notip")).toBool();
        c.Accessible = o.value(QLatin1String("accessible")).toString();
        c.Min = o.value(QLatin1String("min")).toInt();
        c.Max = o.value(QLatin1String("max")).toInt();
        c.Icon = o.value(QLatin1String("icon")).toInt();
        c.Buddy = o.value(QLatin1String("buddy")).toInt();
        layout.Controls.push_back(c);
    }
    return layout;
}

// The desktop's size, however large: dialog units follow the font, so a user who needs
// large text gets the whole window, its pages and the curve display scaled with it.
QFont DialogFont() {
    // Only sizes below 8 points are raised; larger fonts pass through unchanged. A font sized in
    // pixels reports -1 points and is left as it is.
    QFont font = QApplication::font();
    const qreal points = font.pointSizeF();
    if (points > 0 && points < 8.0) {
        font.setPointSizeF(8.0);
    }
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded as dialog managers do.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Example: if the 52 letters measure 364 px, then 364/26 = 14 and (14+1)/2 = 7. The floor of 1
    // keeps the units from collapsing to zero.
    baseX_ = std::max(1, (letters / 26 + 1) / 2);
    baseY_ = std::max(1, metrics.height());
}

int DialogUnits::X(int dlu) const {
    // A horizontal unit is a quarter of baseX, rounded to the nearest pixel: with baseX 7, 100
    // units give (700+2)/4 = 175 px.
    return (dlu * baseX_ + 2) / 4;
}

int DialogUnits::Y(int dlu) const {
    // A vertical unit is an eighth of baseY, rounded: with baseY 16, 12 units give (192+4)/8 = 24
    // px.
    return (dlu * baseY_ + 4) / 8;
}

// Position and size are converted separately, so X(x)+X(w) can differ by a pixel from X(x+w).
QRect DialogUnits::Rect(int x, int y, int w, int h) const {
    return {X(x), Y(y), X(w), Y(h)};
}

QHash<int, QWidget*> BuildDialogControls(QWidget* parent, const DialogTemplate& layout,
                                         const CustomControlFactory& factory) {
    QHash<int, QWidget*> byId;
    // The units come from the parent's current font, so its font must already be set;
    // BuildFromTemplate sets the dialog font first.
    const DialogUnits units(parent->font());
    QButtonGroup* radioGroup = nullptr;
    QVector<QWidget*> created;
    for (const ControlTemplate& c : layout.Controls) {
        // The factory gets the first try at every control; returning null falls back to the
        // built-in kinds.
        QWidget* widget = factory ? factory(c, parent) : nullptr;
        if (widget == nullptr) {
            widget = MakeControl(c, parent, radioGroup);
        }
        if (widget == nullptr) {
            continue;
        }
        // Any created control other than a push-radio or a label closes the open radio group. A
        // skipped control leaves the group unchanged, because the continue comes before this step.
        if (c.Kind != QLatin1String("pushradio")) {
            radioGroup = c.Kind == QLatin1String("label") ? radioGroup : nullptr;
        }
        QRect rect = units.Rect(c);
        if (c.Kind == QLatin1String("combo")) {
            // The template's height includes the drop-down list; the box itself is one line.
            rect.setHeight(std::max(units.Y(12), widget->sizeHint().height()));
        }
        widget->setGeometry(rect);
        if (auto* button = qobject_cast<QPushButton*>(widget); button != nullptr && c.Icon != 0) {
            // Icons grow with the button, so they stay legible with a large desktop font.
            const int side = std::max(16, std::min(rect.width(), rect.height()) * 3 / 5);
            button->setIconSize(QSize(side, side));
        }
        widget->setVisible(c.Visible);
        // Labels, pictures, frames and group boxes let clicks through to the controls drawn
        // on them, as a person expects; only what the user works with takes the mouse.
        const bool passive = c.Kind == QLatin1String("label") || c.Kind == QLatin1String("icon") ||
                             c.Kind == QLatin1String("frame") ||
                             c.Kind == QLatin1String("groupbox");
        // The attribute is set either way, so a factory-made widget of a passive kind also lets
        // clicks through.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, passive);
        if (c.Id >= 0) {
            widget->setObjectName(c.Name);
            widget->setProperty(ControlIdProperty, c.Id);
            // A duplicate id replaces the earlier widget in the hash, while both widgets keep the
            // same name.
            byId.insert(c.Id, widget);
            const QString tip = ResourceString(c.Id);
            // A control's tooltip is the string keyed by its own id; passive and "notip" controls
            // get none.
            if (!tip.isEmpty() && !passive && !c.NoTip) {
                widget->setToolTip(tip);
            }
            NameForScreenReaders(widget, c.Accessible);
        }
        created.push_back(widget);
    }
    // Template order is the tab order, and earlier controls lie on top of later ones.
    for (int i = static_cast<int>(created.size()) - 1; i >= 0; --i) {
        created[i]->raise();
    }
    for (int i = 1; i < static_cast<int>(created.size()); ++i) {
        // Each created control is chained to the next one; skipped controls are not in the list
        // and leave no gap.
        QWidget::setTabOrder(created[i - 1], created[i]);
    }
    return byId;
}

QString ResourceString(int id) {
    // Returns an empty string when no string has this id.
    return Strings().value(QString::number(id)).toString();
}

QIcon ResourceIcon(int id) {
    return ResourceImage(QString::number(id));
}

double ContrastRatio(const QColor& a, const QColor& b) {
    // Each sRGB channel is made linear and weighted into a luminance. The ratio (lighter + 0.05) /
    // (darker + 0.05) runs from 1 to 21; black against white gives 1.05/0.05 = 21.
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool DarkPalette(const QPalette& palette) {
    // A palette counts as dark when its button colour's HSL lightness is below 128 out of 255.
    return palette.color(QPalette::Button).lightness() < 128;
}

QIcon ResourceImage(const QString& name) {
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
    if (!QFile::exists(path)) {
        // A missing file gives a null icon, so a button or picture shows no image.
        return {};
    }
    if (!DarkPalette(QApplication::palette())) {
        // On a light palette QIcon renders the SVG itself, at any size it is asked for.
        return QIcon(path);
    }
    // On dark buttons the icons' dark blue, orange and grey strokes would hardly show: they
    // are drawn in lighter tones of the same colours.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QIcon(path);
    }
    QByteArray svg = file.readAll();
    for (const auto& [from, to] :
         {std::pair{"#2b6fd6", "#8ab4f8"}, std::pair{"#1f6fd6", "#8ab4f8"},
          std::pair{"#d9480f", "#ff8a50"}, std::pair{"#858585", "#b8b8b8"},
          std::pair{"#7a7a7a", "#b8b8b8"}, std::pair{"#8a8a8a", "#b8b8b8"}}) {
        svg.replace(from, to);
    }
    // The recoloured bytes are no longer a file that QIcon could load, so fixed sizes are rendered
    // up front; render() scales the whole drawing to each pixmap.
    QSvgRenderer renderer(svg);
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 96, 128}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void FollowCheckedState(QPushButton* button) {
    // A checked push button must stand out from its neighbours (the chosen waveform, the
    // oscillator's state): its face takes the palette's highlight, made lighter or darker
    // until it differs from an unchecked face by at least 3:1.
    QObject::connect(button, &QAbstractButton::toggled, button, [button](bool checked) {
        // Each toggle starts again from the application palette for this button, so unchecking
        // brings back the plain face.
        QPalette palette = QApplication::palette(button);
        if (checked) {
            const QColor unchecked = palette.color(QPalette::Button);
            const bool dark = DarkPalette(palette);
            QColor face = palette.color(QPalette::Highlight);
            // Each step makes the face 12% lighter on a dark palette or 12% darker on a light one,
            // for at most 20 steps. Aiming at 3.3 leaves a margin above 3:1; if 20 steps fall
            // short, the last shade is used.
            for (int step = 0; step < 20 && ContrastRatio(face, unchecked) < 3.3; ++step) {
                face = dark ? face.lighter(112) : face.darker(112);
            }
            // The text is black or white, whichever contrasts more with the new face.
            const QColor text = ContrastRatio(face, Qt::black) > ContrastRatio(face, Qt::white)
                                    ? QColor(Qt::black)
                                    : QColor(Qt::white);
            palette.setColor(QPalette::Button, face);
            palette.setColor(QPalette::ButtonText, text);
            // The icon's colours would be lost on that face: checked, it is drawn in the
            // text's colour.
            if (!button->icon().isNull() && !button->property("kettrikCheckedIcon").toBool()) {
                const QIcon original = button->icon();
                QIcon icon;
                for (const int side : {16, 24, 32, 48, 64, 96, 128}) {
                    icon.addPixmap(original.pixmap(QSize(side, side)), QIcon::Normal, QIcon::Off);
                    QPixmap shape = original.pixmap(QSize(side, side));
                    QPainter painter(&shape);
                    // SourceIn keeps the icon's alpha and replaces its colours with the text
                    // colour, so the checked state shows a one-colour silhouette.
                    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    painter.fillRect(shape.rect(), text);
                    painter.end();
                    icon.addPixmap(shape, QIcon::Normal, QIcon::On);
                }
                button->setIcon(icon);
                button->setProperty("kettrikCheckedIcon", true);
            }
        }
        button->setPalette(palette);
    });
}

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Up emits +1 and down -1, and auto-repeat keeps emitting while an arrow is held. The layout
    // stacks the two arrows so they split the control's height.
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, d = delta] { emit stepped(d); });
    }
}

} // namespace kettrik
