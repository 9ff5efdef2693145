#pragma once
// The debug window (Ctrl+F4): ten times a second the main playback's engines with their
// marks, volume and level, the overlays' playlist volume, file types, the audio library's
// handle count, the stream outputs' buffers, the DTMF detector, the mixer's drift against
// the system clock and the library's CPU figure.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class TPlayback;

namespace vc {

// An engine's volume as the window shows it: "%.0f" of volume × 100, "X" for -1.
QString DebugVolumeText(double AVolume);
// The engine list ("N = %d" …, the overlay and file-type lines).
QString DebugStreamsText(TPlayback *APlayback);
// The stream outputs' feed buffers, read under the broadcast lock.
QString DebugStreamBufText();

} // namespace vc

class TfrmDebug : public QWidget
{
public:
    TfrmDebug(TPlayback *APlayback, QWidget *AOwner);

    QLabel *Label27, *Label16, *Label15, *Label26, *Label28, *lbStreams, *Label17;
    QTimer Timer1;
    void Timer1Timer();

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    TPlayback *FPlayback;
};

// Opens the window over AOwner for APlayback, or closes it when open.
void ToggleDebugWindow(TPlayback *APlayback, QWidget *AOwner);
void CloseDebugWindow();
TfrmDebug *DebugWindow();
