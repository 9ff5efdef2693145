#pragma once
// The playlist renderer: the active tab's playlist played faster than real time by a
// private playback on a decoding mixer, the way live playout plays it (engines, marks,
// crossfades, track-list rotation), into one file through the stream archive's encoders,
// with a CUE sheet of the played items.
//
//   TRendererBase *r = TRendererBase::Render(44100, 2, 192, 0, "/out/show.mp3");
//   r->FAutoFree = true;                         // it frees itself once done
//   r->FOnReportEvent = [](const QString &AMsg, int) { ... };   // titles, "* Done *"
//   r->DoRender();                               // raises EAudioException or Exception
//
// Everything but the reader thread runs on the main thread.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class TFileTypesArray;
class TPlayback;
class TPlaybackEngine;
class TPlayedTracks;
class TPlaylist;
class TPlaylistItem;
class TTrackList;

namespace vc {

// What a renderer reads of the running player; the program's own by default.
struct TRendererEnv
{
    // The playlist to render (the active tab's); null when there is none.
    std::function<const TPlaylist *()> SourcePlaylist;
    std::function<const TFileTypesArray *()> FileTypes;
    // The profile's sheet options.
    bool CueSheet = true;
    bool CueSheetExcludeFT = false;
    QStringList CueSheetExcludeFTList;
    QString ProgramFolder; // ending with "/"; "Plugins/" is looked for there
    std::function<QDateTime()> Now;
    // The main playback's own handler of new engines, so engines are set up as live.
    std::function<void(TPlayback *, TPlaybackEngine *)> PlayerCreated;
};

TRendererEnv PlayerRendererEnv();

} // namespace vc

using TRenderReportEvent = std::function<void(const QString &AMsg, int AType)>;

class TRendererBase : public QObject
{
    Q_OBJECT
public:
    TRenderReportEvent FOnReportEvent;
    bool FAutoFree = false;

    virtual void DoRender() = 0;
    virtual bool CheckDone() = 0;
    // A renderer of those values (not yet rendering) in the running player's environment.
    static TRendererBase *Render(int ARate, int AChans, int ABitrate, int AFormatIndex, const QString &AFilename);
};

// Pulls the mixer in 5 ms steps, never ahead of the engines' queued events.
class TReader
{
public:
    explicit TReader(uint32_t AMixer);
    ~TReader();
    TReader(const TReader &) = delete;
    TReader &operator=(const TReader &) = delete;
    int64_t GetTotalBytes() const { return FTotalBytes.load(); }
    void Terminate();

private:
    void Run();
    uint32_t FMixer;
    std::atomic<int64_t> FTotalBytes{0};
    std::atomic<bool> FTerminated{false};
    std::thread FThread;
};

class TRenderer : public TRendererBase
{
    Q_OBJECT
public:
    TRenderer(int ARate, int AChans, int ABitrate, int AFormatIndex, const QString &AFilename, vc::TRendererEnv AEnv);
    ~TRenderer() override;

    void DoRender() override;
    bool CheckDone() override;
    void Finish();
    // The station time at the rendered point.
    QDateTime GetMixdownNow() const;

    QString FileName() const { return FFilename; }
    QString CommandLine() const { return FCmdLine; }
    bool Finished() const { return FFinished; }
    // The completion check's work (tests call it in place of the timer).
    void RenderTimerTick();

private:
    void BeforePlay();
    void AfterPlay();
    bool IncludeInCueSheet(int AFileType) const;
    void StopReaderAndEncoder();

    vc::TRendererEnv Env;
    std::unique_ptr<TPlayback> FPlayback;
    std::unique_ptr<TPlaylist> FPlaylist;
    uint32_t FMixer = 0;
    uint32_t FEncoder = 0;
    std::unique_ptr<TReader> FReader;
    int FRate = 44100;
    int FChans = 2;
    int FFormat = 0;
    QString FCmdLine;
    QString FFilename;
    QStringList FCueSheet;
    QTimer FTimer;
    int FTrackIdx = 0;
    std::unique_ptr<TPlayedTracks> FPlayed;
    std::unique_ptr<TTrackList> FTrackList;
    QDateTime FStarted;
    bool FFinished = false;
};

// The text the mixdown window and the renderer refuse a playlist with.
QString RenderUnsupportedItemsText();
// True for the items a rendering cannot play: network streams, commands, line inputs.
bool IsUnsupportedRenderItem(const QString &AFN);
