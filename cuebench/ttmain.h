#pragma once
// The track editor's main window: one track's tags and parameters on the left, its
// waveform on the right, loading and saving through the shared track-record manager, and
// the exchange with the program that started it (Next and Prev ask its window for the
// neighbouring track).
//
// Its window for other programs has the class "TForm2" and the window's title. Next and
// Prev ask the starter's window for the neighbouring track (core/trackfilehandover.h); a
// record that is not one is ignored and told on the error output.
#include "cuebench/cb_points.h"
#include "cuebench/cb_readers.h"
#include "platform/winapi/ipc_window.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class TAudioPaint;
class TAudio;
class TDetectPointsThrd;
class TPlayback;
class TPlaybackEngine;
class TSuTrack;
class TSuTrackBar;
class TSuThread;
class QToolButton;
class TTimeRuler;
struct TTrackScanData;
class TProfileStd;
class TSuNumberBox;
class TSuPosSave;
class TTagsList;

namespace vc::cuebench {

constexpr UINT WM_CB_LAYOUT_CUSTOM = WM_APP;        // lay out the custom fields
constexpr UINT WM_CB_RESIZED = WM_APP + 1;          // repaint the waveform after a resize
constexpr UINT WM_CB_LOAD = WM_APP + 2;             // load the current file
constexpr UINT WM_CB_PREVIEW = WM_APP + 0xE7;       // to the starter: preview started (0) / stopped (1)
// A starter that never answers Next or Prev gets the buttons back after this.
constexpr int kNeighbourAnswerMs = 2000;

struct TCommandLine
{
    QString FileName;
    QString ProfileFile;   // empty: the last used profile
    HWND Wnd = 0;          // the starter's window, 0 none
    bool Centre = false;   // a positive handle: centre on the starter's monitor
};
// The arguments after the program name: the track file, then "--profile=" and "--handle=".
TCommandLine ParseCommandLine(const QStringList &AArgs);

// 1 once a save succeeded in this process, else 0.
int ExitCode();

} // namespace vc::cuebench

class TForm2 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm2(const vc::cuebench::TCommandLine &ACommandLine, QWidget *AParent = nullptr);
    ~TForm2() override;

    HWND Handle() const { return FWnd; }
    // Loads the current file into the window and starts its waveform read.
    void LoadFile();
    // The file to edit (name edit, hint, title); no load.
    void SetFileName(const QString &AFileName);
    // Saves the window's values into the track; true when every expected part was written.
    // Readers still running are stopped first; unless the window closes after a good save,
    // its waveform is read again.
    bool Save(bool ACloseAfter = false);
    // Next (+1) or Prev (-1).
    void NextPrev(int ATag);
    // Applies a style by name and its waveform colours.
    void ApplyStyle(const QString &AName);

    bool TagsModified() const { return FTagsModified; }
    bool ParamsModified() const { return FParamsModified; }
    bool WaveformReading() const;
    QString FileName() const { return FFN; }
    HWND StarterWnd() const { return Wnd; }
    int CustomFieldCount() const { return CustomFieldCnt; }
    int FileLenMs() const { return FFileLenMs; }
    // Set of a point: its label goes to the play cursor.
    void SetPointAtCursor(int APoint);
    // How many point scans this window started, and whether one is still running.
    int DetectionsStarted() const { return FDetectionsStarted; }
    bool Detecting() const;

    // ---- pre-listen
    // Test of a point (or kPreviewPlayButton) from APos: kPreviewFromCursor, -1 none, or
    // stream bytes.
    void Preview(int AIndex, int64_t APos = -1);
    // Frees the engine and tells the starter (0x80E7, 1).
    void StopPreview();
    bool PreviewPlaying() const;
    TPlaybackEngine *PreviewEngine() const { return FPreview.get(); }
    uint32_t PreviewMixer() const { return FPreviewMixer; }
    int BufSize() const { return FBufSize; }
    // The 50 ms step of a running preview: cursor, time display and the stop rules.
    void PreviewTick();
    // ---- zoom: pixels a second of the waveform
    double Zoom() const { return FZoom; }
    // AMost: zoom in to the largest zoom, zoom out to the fitting one.
    void ZoomIn(bool AMost = false);
    void ZoomOut(bool AMost = false);
    void FitZoom();
    // ---- measurements: whether one still runs
    bool Measuring() const;
    bool FadedOut = false;
    bool PlayAfterEnd = false;
    bool PlayUntilHookout = false;

    // ---- controls
    QLineEdit *edFileName;
    QLabel *lbInfo, *lbDates, *lbAddedPlayed;
    QLineEdit *edTitle, *edArtist, *edAlbum, *edYear, *edBPM, *edAlbumArtist, *edPublisher, *edComposer,
        *edCopyright, *edTrackNumber, *edPlayCount;
    QComboBox *cbGenre, *cbLanguage, *cbRating, *cbGender, *cbFileType;
    QPlainTextEdit *mmComment;
    TTagsList *tlTags;
    QLineEdit *edCF[5];
    QLabel *lbCF[5];
    QCheckBox *cbDisableSong, *cbDeleteInfo;
    QPushButton *btnGenreList, *btnLanguageList; // "...": edit the word list files
    QPushButton *btnDates, *btnVoiceInsert, *btnHelp, *btnStyle, *btnPrev, *btnNext, *btnOK, *btnCancel;
    QMenu *mnStyle;
    QMenu *mnVoiceInsert;
    TAudioPaint *Waveform;
    QProgressBar *pbReading;
    QSplitter *Splitter;
    QScrollArea *pnTags;
    // The cue points, indexed by TCuePoint; the waveform's Labels are in the same order.
    QCheckBox *cbPoint[vc::cuebench::cpCount];
    TSuNumberBox *sePoint[vc::cuebench::cpCount];
    QPushButton *btnSetPoint[vc::cuebench::cpCount];
    QLabel *lbFadeInLen, *lbMixLen, *lbFadeOutLen, *lbHookLen, *lbTime;
    // Test buttons; none for Hook Out and Voice Ins.
    QPushButton *btnTestPoint[vc::cuebench::cpCount];
    QPushButton *btnPlay, *btnStop;
    TSuTrackBar *tbLevel;   // -300 ... 300: tenths of a dB
    QLabel *lbLevel;
    TSuTrack *tbVolume;     // 0 ... 999: volume = position div 10
    QLabel *lbVolumeTip;    // the position while the mouse is down
    QScrollArea *sbWave;    // scrolls the waveform and its ruler sideways
    QWidget *pnWave;
    TTimeRuler *Ruler;
    QPushButton *btnZoomIn, *btnZoomOut;
    QPushButton *btnDetectBPM, *btnNormalize;
    QToolButton *btnNormalizeMenu; // "Target level..."

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    LRESULT WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    void FirstShow();
    void LayoutCustomFields();
    void StartWaveformRead();
    void JoinPeaks(uint64_t AGeneration);
    void EnableNextPrev();
    void SetTagsModified();
    void SetParamsModified();
    void EditDatesClicked();
    void EditVoiceInsertClicked();
    void DeleteInfoClicked(bool AChecked);
    void UpdateDatesText();
    void FillFileTypes();
    void FillLists();
    QWidget *CreatePointPanel();
    void CreateLabels();
    void PointClicked(int APoint);
    void PointValueChanged(int APoint);
    void LabelsDragged();
    void LoadPoints(const TPlaylistEntry &ARec);
    void StorePoints(TPlaylistEntry &ARec) const;
    // The captions, hints and time display that follow from the points.
    void RefreshPointTexts();
    // Proposals of the point scan of load AGeneration, into the edits of unset points.
    void ApplyDetectedPoints(uint64_t AGeneration, const TTrackScanData &AData);
    void StartPointDetection();
    void CreateAudio();
    // The editor's help topic (F1, the Help button, a warning's Help).
    static void ShowEditorHelp();
    // String 35 with the device's code, when it has one, and a Help button.
    void ShowPreviewDeviceWarning();
    void FreeAudio();
    QWidget *CreatePreviewRow();
    void StartFadeOut();
    void SendPreviewState(int AState);
    void WaveformMouseDown(Qt::MouseButton AButton);
    void LevelChanged();
    QWidget *CreateWaveArea(QWidget *AParent);
    void ApplyZoom(double AZoom);
    void NormalizeClicked();
    void DetectBPMClicked();
    void StartMeasure(std::unique_ptr<TSuThread> AThread);
    void MeasureDone(QPushButton *AButton);
    void VolumeChanged();
    // The track's length: the engine's while one exists, else the waveform's.
    int64_t PreviewLengthMs();
    // Label position of a point, -1 when unset.
    int64_t LabelPos(int APoint) const;
    bool PointOn(int APoint) const;

    // fields of the design
    bool FDisableSpinEditChangeEvent = true;
    int FFileLenMs = 0;
    bool FNotAudio = false; // the file holds no audio that can be read: nothing is saved into it
    HWND Wnd = 0;
    int CustomFieldCnt = 0;
    QString VIParams;
    QString FFN;

    bool FTagsModified = false;
    bool FParamsModified = false;
    bool FTagsLoaded = false;
    QString FStartDate, FEndDate;
    bool FCentre = false;
    QString FProfileFile;
    bool FShown = false;
    bool FClosing = false;
    HWND FWnd = 0;
    std::unique_ptr<vc::cuebench::TTrackReaders> FReaders;
    std::unique_ptr<TProfileStd> FProfile;
    TSuPosSave *FPosSave = nullptr;
    QTimer *FProgressTimer = nullptr;
    QTimer *FNeighbourTimer = nullptr;
    QTimer *FReadTimer = nullptr;
    // Bumped by every load: a scan's result for an earlier load is dropped.
    uint64_t FLoadGen = 0;
    bool FApplyingDetectedPoints = false;
    int FDetectionsStarted = 0;
    // Scans still running end before the window goes.
    std::vector<std::unique_ptr<TDetectPointsThrd>> FDetectThreads;

    TAudio *FAudio = nullptr; // the process's, see PreviewAudio
    uint32_t FPreviewMixer = 0;
    std::unique_ptr<TPlayback> FPlayback;
    std::unique_ptr<TPlaybackEngine> FPreview;
    int FBufSize = 0;
    // What output 2 reported when this window opened it (0: opened).
    uint32_t FPreviewInitCode = 0;
    QTimer *FPreviewTimer = nullptr;
    double FZoom = 5.0;
    // Measurements still running end before the window goes.
    std::vector<std::unique_ptr<TSuThread>> FMeasureThreads;
};
