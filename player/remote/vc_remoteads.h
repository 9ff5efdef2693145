#pragma once
// The advertisement import: an archive of events, playlists and audio files uploaded by the
// advertisement scheduler program, unpacked into an import folder of its own and handed to
// the scheduler.
#include <QString>

namespace vc {

class TRemoteControl;
struct TRemoteAnswer;

// Imports the archive AArchive (the upload's payload, already written to a file the caller
// owns and removes afterwards) and answers the upload in AAnswer. Runs on the connection
// thread; the hand-over to the scheduler runs on the main thread through ARemote.RunMain.
void ProcessSpotwrightRemote(TRemoteControl &ARemote, const QString &AArchive, TRemoteAnswer &AAnswer);

} // namespace vc
