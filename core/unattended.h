#pragma once
// Boxes no one waits on. During a start no one watches (the watchdog restarted the program
// to bring air back) a box is a log line and a notice that waits on nothing, answered with
// the button that changes nothing (Cancel, No, Ignore or OK). After a stop signal every open
// box is closed and each later one is a log line only, answered with its default button, so
// that the normal shutdown runs and saves. MyMessageBox (core/sysutils.h) follows these.
#include "core/sysutils.h"

#include <QString>
#include <functional>

namespace vc {

void SetUnattendedStart(bool AOn);
bool IsUnattendedStart();
// For good; any thread may ask IsStopping (a long load stops at it).
void BeginStopping();
bool IsStopping();
// Called by the signal handler itself (async-signal-safe): IsStopping holds from then on,
// also while a long load keeps the event loop from seeing the signal.
void NoteStopSignal() noexcept;
// Where such a box's text goes besides the error output (the player's main log). Lines of
// boxes before a writer is set are handed to it when it is set.
using TBoxLogWriter = std::function<void(const QString &Text, const QString &Caption)>;
void SetBoxLogWriter(TBoxLogWriter AWriter);
// The text of a box no one needs to answer, as a log line: the error output and the box
// log writer.
void LogMessage(const QString &AText, const QString &ACaption);
// The notice of an unattended start (the ui library's window that waits on nothing).
void SetNoticePresenter(TMessageBoxPresenter APresenter);
// Closes the boxes and dialogs that wait for an answer (the ui library's).
void SetOpenBoxCloser(std::function<void()> ACloser);
bool HasBoxLogWriter();
bool HasNoticePresenter();
bool HasOpenBoxCloser();

} // namespace vc
