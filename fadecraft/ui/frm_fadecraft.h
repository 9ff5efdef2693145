#pragma once
// The transition editor's window: the two or three tracks of a set as waveform lanes on
// one time line, a level bar per track, a time ruler and an edit cursor; OK sends the
// edited transition to the player window that started it, Next and Prev send it and ask
// that window for the neighbouring set.
//
// Its window for other programs has the class "TForm4". It takes WM_COPYDATA dwData 1
// (the player's reply) and its readers' 0x8190; see fadecraft/fc_exchange.h for what it
// sends.
#include "fadecraft/fc_lanes.h"
#include "fadecraft/fc_trackset.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class TAudio;
class TAudioPaint;
class TFadecraftIni;
class TSuPosSave;
class TTBar;

namespace vc::fadecraft {

class TPreview;

constexpr UINT WM_LANES_RESIZED = WM_APP + 0x191;
// A player that does not answer Next or Prev gives the buttons back after this.
constexpr int kReplyWaitMs = 2000;

class TForm4 : public QWidget
{
    Q_OBJECT
public:
    // AArgs: the command line after the program name. AIni may be null (defaults).
    TForm4(const QStringList &AArgs, TFadecraftIni *AIni, QWidget *AParent = nullptr);
    ~TForm4() override;

    HWND Handle() const { return FWnd; }
    TTrackSet &Set() { return *FSet; }
    const TLanes &Lanes() const { return FLanes; }
    int Zoom() const { return FZoom; }
    bool Loaded() const { return FLoaded; }
    bool PreviewAvailable() const { return !NoPreviewDevice; }
    TPreview *Preview() const { return FPreview.get(); }
    // 1 when the program must end for an error (a missing file), else 0.
    int ExitCode() const { return FExitCode; }

    double CursorPos() const { return FCursorPos; }
    void SetCursorPos(double AValue);
    // Pixels of the lanes panel.
    void SetZoom(int AZoom);
    // Lane drags as the mouse does them, in lanes-panel pixels; for the window and tests.
    void DragLaneTo(int AIndex, double ALeft);
    void StorePoints();
    // OK, Next (true) and Prev (false).
    bool SendResult();
    void OKClick();
    void NextPrevClick(bool ANext);
    void Play();
    void Stop();
    // F1 and the preview device box's Help button: the help on setting up pre-listen.
    void WMHelp();

    // ---- controls
    QScrollArea *ScrollBox1;
    QWidget *Panel3;          // the lanes panel
    std::array<TAudioPaint *, kMaxTracks> AudioPaint{};
    std::array<QWidget *, 2> pnSplit{};
    QWidget *Panel1, *Panel2; // edit and play cursor lines
    QWidget *pbTimescale;
    QWidget *Panel6;          // the level strip
    std::array<TTBar *, kMaxTracks> lev{};
    std::array<QLabel *, kMaxTracks> StaticText{};
    QLabel *pnVolHint;
    QProgressBar *pbLoading;
    QPushButton *Button1, *Button2, *btPrev, *btNext, *btOK, *btCancel;
    QSlider *TrackBar1, *tbZoom;
    QLabel *Label2;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    LRESULT WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    void FirstShow();
    bool CheckFilesExist(const QStringList &AFiles);
    bool OpenTrackSet(const QStringList &AFiles, const QStringList &AParams);
    void WaveformsReady(uint64_t AGeneration);
    void ReplyReceived(const COPYDATASTRUCT &AData);
    void EnableNextPrev();
    void LanesToControls();
    void LaneFromControl(int AIndex);
    void UpdateLaneWidth();
    void VerticalLayout();
    void LevelChanged(int AIndex);
    void LaneMouseDown(int AIndex, int AX);
    void LaneMouseMove(int AIndex, int AX);
    void LaneMouseUp(int AIndex, int AX);
    void PaintRuler();
    void UpdatePlayCursor();
    void EndProgram(int ACode);
    void InitAudio();
    void FreeAudio();
    bool PreviewPlaying() const;

    QStringList FArgs;
    TFadecraftIni *FIni;
    HWND FWnd = 0;
    std::unique_ptr<TTrackSet> FSet;
    std::unique_ptr<TAudio> FAudio;
    uint32_t FPreviewMixer = 0;
    std::unique_ptr<TPreview> FPreview;
    int64_t FStartMixerPos = 0;
    int FLatency = 100;
    TLanes FLanes;
    int FZoom = 10;
    double FCursorPos = 0;
    int FPlayCursorPos = -1;
    bool FTrackDrag = false, FTrackWasDragged = false, FPointDrag = false;
    int FDeltaX = 0;
    int FLevelTrack = -1;
    bool FShown = false, FLoaded = false, FClosing = false;
    bool NoPreviewDevice = true;
    QString FNoPreviewReason; // why the preview is off, shown on its greyed buttons
    int FExitCode = 0;
    TSuPosSave *FPosSave = nullptr;
    QTimer *TimeLabelsUpdate, *tmrLevChange, *tmrVolHint, *FReplyTimer, *FProgressTimer;
};

} // namespace vc::fadecraft
