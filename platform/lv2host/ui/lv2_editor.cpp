/*
 * Builds a scrollable grid with one row per control port of a running plug-in: name, check box or
 * slider, and value text. The controls work in the host's normalized 0..1 range, while
 * GetControlDesc decides their kind and number of steps. A user's change goes to the host through
 * BASS_VST_SetParam, then the text is read back from the host. Nothing here polls, so a parameter
 * changed elsewhere leaves the controls as they were.
 */
#include "platform/lv2host/ui/lv2_editor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace vc::lv2 {

namespace {

constexpr int kSteps = 1000;

// Asks the host for the text of its current value, so a caller must set the parameter first; empty
// when the handle or index is refused.
QString ValueText(DWORD AHandle, int AIndex)
{
    BASS_VST_PARAM_INFO info{};
    if (!BASS_VST_GetParamInfo(AHandle, AIndex, &info))
        return {};
    return QString::fromUtf8(info.display);
}

} // namespace

bool EmbedGenericEditor(DWORD AVstHandle, QWidget *AParent)
{
    if (!AParent)
        return false;
    // Only the call's success matters: a dead handle is refused before the parent gets a layout or
    // child.
    BASS_VST_INFO info{};
    if (!BASS_VST_GetInfo(AVstHandle, &info))
        return false;
    // Null for a parent whose layout is not a box, such as a grid; the end of the function then
    // adds through the plain QLayout interface.
    auto *layout = qobject_cast<QBoxLayout *>(AParent->layout());
    if (!AParent->layout()) {
        layout = new QVBoxLayout(AParent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto *scroll = new QScrollArea(AParent);
    scroll->setObjectName(QStringLiteral("LV2Editor"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    auto *grid = new QGridLayout(inner);
    grid->setColumnStretch(1, 1);
    const int n = BASS_VST_GetParamCount(AVstHandle);
    for (int i = 0; i < n; ++i) {
        TControlDesc d;
        if (!GetControlDesc(AVstHandle, i, d))
            continue;
        auto *name = new QLabel(d.Name, inner);
        name->setObjectName(QStringLiteral("Name%1").arg(i));
        auto *value = new QLabel(ValueText(AVstHandle, i), inner);
        value->setObjectName(QStringLiteral("Value%1").arg(i));
        // room for the widest value the port can show, so the row never jumps
        const QFontMetrics fm(value->font());
        int wide = 0;
        for (float v : {d.Min, d.Max, d.Default})
            wide = std::max(wide, fm.horizontalAdvance(DisplayText(d, v)));
        for (const TScalePoint &sp : d.ScalePoints)
            wide = std::max(wide, fm.horizontalAdvance(sp.Label));
        value->setMinimumWidth(wide + fm.averageCharWidth());
        QWidget *control = nullptr;
        if (d.Toggled) {
            auto *box = new QCheckBox(inner);
            box->setChecked(BASS_VST_GetParam(AVstHandle, i) >= 0.5f);
            // Connected after setChecked, so showing the current state does not write it back. The
            // label as context ends the connection when it is destroyed.
            QObject::connect(box, &QCheckBox::toggled, value, [AVstHandle, i, value](bool AOn) {
                BASS_VST_SetParam(AVstHandle, i, AOn ? 1.f : 0.f);
                value->setText(ValueText(AVstHandle, i));
            });
            control = box;
        } else {
            auto *slider = new QSlider(Qt::Horizontal, inner);
            const bool stepped = d.Integer || d.Enumeration;
            // One position per whole unit: -20..20 gives 40 steps, and position 21 sends 0.525,
            // which is 1. At least 1, because the handler divides by it.
            const int steps = stepped ? std::max(1, int(std::lround(d.Max - d.Min))) : kSteps;
            slider->setRange(0, steps);
            slider->setValue(int(std::lround(BASS_VST_GetParam(AVstHandle, i) * float(steps))));
            slider->setMinimumWidth(200);
            QObject::connect(slider, &QSlider::valueChanged, value, [AVstHandle, i, value, steps](int APos) {
                BASS_VST_SetParam(AVstHandle, i, float(APos) / float(steps));
                value->setText(ValueText(AVstHandle, i));
            });
            control = slider;
        }
        control->setObjectName(QStringLiteral("Control%1").arg(i));
        control->setAccessibleName(d.Name);
        control->setAccessibleDescription(d.Unit);
        name->setBuddy(control);
        grid->addWidget(name, i, 0);
        grid->addWidget(control, i, 1);
        grid->addWidget(value, i, 2);
    }
    // The empty row after the last takes the spare height, keeping the controls together at the
    // top.
    grid->setRowStretch(n, 1);
    scroll->setWidget(inner);
    if (layout)
        layout->addWidget(scroll);
    else
        AParent->layout()->addWidget(scroll);
    return true;
}

} // namespace vc::lv2
