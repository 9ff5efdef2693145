#pragma once
// The next track's artwork for the now-playing export. Reading a picture out of a file's
// tags can take long, so each evaluation of the next item starts a short-lived worker
// that reads it; the picture is handed to the export on the main thread.
//
//   vc::SetNextArtworkExport(&exportData);       // the broadcasting side, at start-up
//   vc::StartNextArtworkUpdate(mainPlayback);    // after the next item was evaluated
//   vc::FinishArtworkUpdates();                  // the data module's Deinit
//
// Starts that follow each other quickly may finish in any order: only the picture of the
// newest start is handed over, so an older read never replaces the next track's picture.
#include "core/suthread.h"

#include <QByteArray>
#include <QString>

class TPlayback;

namespace vc {

// The now-playing export's side of the next-track picture. Absent: the picture is dropped.
class INextArtworkExport
{
public:
    virtual ~INextArtworkExport();
    // The next track's picture, empty when it has none; the export keeps a copy.
    virtual void SetNextArtwork(const QByteArray &APicture) = 0;
    // Prepares the next-track picture (resized and saved) and answers it.
    virtual QByteArray DoExportNext() = 0;
    // Sends a prepared picture on (FTP when that export is on).
    virtual void UploadArtwork(const QByteArray &APicture) = 0;
};

// Null unregisters. The caller keeps the object alive while it is registered.
void SetNextArtworkExport(INextArtworkExport *AExport);
INextArtworkExport *NextArtworkExport();

// Reads one file's artwork on its own thread and frees itself when done.
class TArtworkUpdateThread : public TSuThread
{
public:
    // Main thread: made suspended; the file is taken from the playback's next item (the
    // look-ahead entry's file when the next item is the current track-list item).
    explicit TArtworkUpdateThread(TPlayback *AMainPlayback);
    ~TArtworkUpdateThread() override;

    const QString &FileName() const { return FFN; }

protected:
    void Execute() override;

private:
    QString FFN;         // empty when there was no next item
    QByteArray FArtwork; // the picture read
    uint64_t FSerial;    // this start's number; only the newest is handed over
};

// The file whose artwork the next-item update reads (empty: no next item). Main thread.
QString NextArtworkFileName(TPlayback *AMainPlayback);

// When the player settings' ArtworkExport is on, starts a TArtworkUpdateThread; otherwise
// nothing. Main thread; answers whether a thread was started.
bool StartNextArtworkUpdate(TPlayback *AMainPlayback);

// Drops every result not yet handed over and waits until no update thread runs. Main
// thread (the data module's Deinit).
void FinishArtworkUpdates();

// Update threads still running.
int RunningArtworkUpdates();

} // namespace vc
