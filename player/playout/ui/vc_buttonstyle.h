#pragma once
// Loads a button style into the transport buttons: the pictures of "Style/<name>/" in the
// data folder (the profile's style, "Minimal" when that folder is missing; its "2x"
// folder on monitors above 144 dpi) and the layout values of its "style.ini".
//
//   TButtonStyleLoader L;
//   L.Init();
//   L.LoadImages({&play, &stop}, {"play", "stop"});
//   L.CenterAlign() ? L.AlignCenter(r, btns, names, false, false) : L.AlignLeft(8, 20, btns, names);
//
// Main thread only (widgets and the monitor's resolution).
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

class QPixmap;
class TSuButton;

class TButtonStyleLoader
{
public:
    // ADPI: the monitor's dots per inch; 0 asks the main window's monitor at Init.
    explicit TButtonStyleLoader(int ADPI = 0) : FDPI(ADPI) {}

    // Finds the style folder and reads its layout values.
    void Init();
    // Loads the pictures of button A[i] from the names N[i]. A picture that cannot be read
    // ends the loading with one "Unable to load UI image" report.
    void LoadImages(const std::vector<TSuButton *> &A, const QStringList &N);
    // Lays the buttons out in a row from LeftPos, centred on Middle; returns the left
    // position after the last button and its gap.
    int AlignLeft(int LeftPos, int Middle, const std::vector<TSuButton *> &A, const QStringList &N);
    // Sizes the buttons (unless ASkipScale) and centres them in ARect (from its left edge
    // with ALeftAlign). Returns 0.
    int AlignCenter(const QRect &ARect, const std::vector<TSuButton *> &A, const QStringList &N, bool ASkipScale,
                    bool ALeftAlign);

    bool ShiftCaption() const { return FShiftCaption; }
    bool CenterAlign() const { return FCenterAlign; }
    // The folder the pictures come from, ending with "/".
    const QString &LDir() const { return FLDir; }
    bool DoubleSizeImg() const { return FDoubleSizeImg; }
    int Spacing() const { return FSpacing; }

private:
    int Scale(int AValue) const;
    // Loads LDir + AFile into APic when the file exists; raises when it cannot be read.
    void LoadPicture(const QString &AFile, TSuButton *AButton, void (TSuButton::*ASet)(const QPixmap &)) const;

    int FDPI;
    QString FLDir;
    bool FDoubleSizeImg = false;
    bool FShiftCaption = true;
    int FSpacing = 1;
    int FDefaultSize = -1;
    int FPlaySize = -1;
    bool FCenterAlign = false;
    int FScaleModeBtn = 100;
    int FModeBtnSpacing = 1;
};
