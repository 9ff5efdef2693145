/*
 * Lays out a plug-in's parameters as rows of name, slider and value text, and sends slider moves
 * to the plug-in. BuildVSTTextUI stores the handle and makes the rows; each slider then calls
 * OnTextUITrackChange, which finds the parameter by the slider's "tag" and the value text by its
 * place in UI. A rebuild frees the previous rows, so pointers taken from UI do not outlive it.
 */
#include "player/panels/frm_vstparam.h"

#include "audio/vc_plugins.h"
#include "controls/suaccessible.h"

#include <QLabel>
#include <QScrollArea>
#include <QSizeGrip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxTextParams = 100;

// The count stops at 16 bytes, so a field without a closing zero is not read beyond them.
QString Cut16(const char *AText) { return QString::fromUtf8(AText, int(qstrnlen(AText, 16))).left(16); }

} // namespace

TFrmVSTParam::TFrmVSTParam(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("FrmVSTParam"));
    setWindowTitle(QStringLiteral("VST"));
    setSizeGripEnabled(true);
}

int TFrmVSTParam::ParamToTrack(float AValue)
{
    // Rounds to the nearest step as the inverse of TrackToParam: 0.25 gives 500 - 1000 = -500.
    // Values outside 0..1 stop at the ends.
    return std::clamp(int(std::lround(AValue * 2000.f)) - 1000, -1000, 1000);
}

void TFrmVSTParam::BuildVSTTextUI(uint32_t AH)
{
    H = AH;
    // every control goes; the dialog's own size grip stays
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QSizeGrip *>(w))
            delete w;
    // A widget that has a layout does not take a second one, so the old one goes before the new
    // QVBoxLayout.
    delete layout();
    UI.clear();
    if (!IsBassVSTLoaded())
        return;
    const TBassVST &vst = BassVST();
    const int n = std::min(vst.GetParamCount(AH), kMaxTextParams);
    // Both slots exist even for a parameter whose info fails, so parameter 3 is at 6 and 7
    // whatever happened to 0..2.
    for (int i = 0; i < 2 * n; ++i)
        UI << nullptr;
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("TextUI"));
    scroll->setWidgetResizable(true); // scroll bars only when the rows do not fit
    top->addWidget(scroll);
    auto *area = new QWidget(scroll);
    const int barLeft = QFontMetrics(font()).horizontalAdvance(QStringLiteral("WWWWWWWWWWWWWWWW"));
    int right = barLeft + 200;
    for (int i = 0; i < n; ++i) {
        BASS_VST_PARAM_INFO info{};
        if (!vst.GetParamInfo(AH, i, &info))
            continue;
        const int top = i * 28 + 10;
        auto *name = new QLabel(Cut16(info.name), area);
        name->move(6, top);
        auto *bar = new TSuTrackBar(area);
        bar->setObjectName(QStringLiteral("Param%1").arg(i));
        bar->setProperty("tag", i);
        bar->SetMin(-1000);
        bar->SetMax(1000);
        bar->setTickPosition(QSlider::NoTicks);
        bar->setGeometry(barLeft, top, 200, bar->sizeHint().height());
        bar->setAccessibleName(Cut16(info.name));
        // the bar shows the parameter's value, so the first move does not jump
        bar->SetPosition(ParamToTrack(vst.GetParam(AH, i)));
        auto *value = new QLabel(Cut16(info.display), area);
        value->move(barLeft + 200 + 8, top);
        value->adjustSize();
        name->setBuddy(bar);
        right = std::max(right, value->geometry().right());
        UI[2 * i] = value;
        UI[2 * i + 1] = bar;
        // Connected after SetPosition, so showing the starting value does not write it back to the
        // plug-in.
        connect(bar, &QSlider::valueChanged, this, [this, bar] { OnTextUITrackChange(bar); });
    }
    // The rows are placed by hand without a layout, so this minimum tells the scroll area their
    // extent.
    area->setMinimumSize(right + 6, n * 28 + 20);
    scroll->setWidget(area);
}

void TFrmVSTParam::OnTextUITrackChange(TSuTrackBar *ASender)
{
    if (!ASender || !IsBassVSTLoaded())
        return;
    const int tag = ASender->property("tag").toInt();
    BassVST().SetParam(H, tag, TrackToParam(ASender->Position()));
    BASS_VST_PARAM_INFO info{};
    // Read again after SetParam, because the info carries the text for the new value.
    if (BassVST().GetParamInfo(H, tag, &info) && 2 * tag < UI.size())
        if (auto *value = qobject_cast<QLabel *>(UI[2 * tag])) {
            value->setText(Cut16(info.display));
            value->adjustSize();
            // a longer value widens the rows rather than being cut
            if (QWidget *area = value->parentWidget(); area && value->geometry().right() + 6 > area->minimumWidth())
                area->setMinimumWidth(value->geometry().right() + 6);
        }
}
