#pragma once
// The parameter window of a running chain plug-in ("VST"): the host's generic editor of the
// plug-in's controls, or, for screen readers, the text window of one slider row per
// parameter. The chain item owns it (Frm) and frees it when the plug-in stops. Main thread.
#include "controls/formbase.h"

#include <QList>
#include <cstdint>

class QLabel;
class TSuTrackBar;

class TFrmVSTParam : public TFormEx
{
    Q_OBJECT
public:
    explicit TFrmVSTParam(QWidget *AParent = nullptr);

    // The text window's rows for plug-in AH (at most 100 parameters).
    void BuildVSTTextUI(uint32_t AH);
    // The text window's slider ASender moved: the parameter follows, its value text too.
    void OnTextUITrackChange(TSuTrackBar *ASender);

    uint32_t H = 0;
    // UI[2i]: parameter i's value text, UI[2i + 1]: its slider; empty for one that failed.
    QList<QWidget *> UI;

    // The text window's sliders span -1000..1000 over the parameter's 0..1.
    static float TrackToParam(int APosition) { return float(APosition + 1000) / 2000.f; }
    static int ParamToTrack(float AValue);
};
