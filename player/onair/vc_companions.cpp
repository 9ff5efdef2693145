/*
 * Launches one of five companion programs for the main window's menu actions. An action handler
 * checks its permission where it has one and calls StartCompanion, which builds path and arguments
 * through CompanionStartOf on the main thread and hands a copy to a detached thread. Success is
 * silent; on failure the thread queues ReportFailedStart back to the main thread, which writes the
 * log and shows a message box.
 */
#include "player/onair/vc_companions.h"

#include "core/datafolder.h"
#include "core/mainthread.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "player/mainwindow/plmain.h"
#include "player/panels/fr_playlisthandoff.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_uac.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextEdit>

#include <system_error>
#include <thread>

namespace vc {

namespace {

// The last case leaves the switch, so the return below it serves both Voxtaker and any value
// outside the enum.
const char *ProgramName(TCompanion AWhich)
{
    switch (AWhich) {
    case TCompanion::cpSpotwright:
        return "Spotwright";
    case TCompanion::cpTrackvault:
        return "Trackvault";
    case TCompanion::cpListsmith:
        return "Listsmith";
    case TCompanion::cpLogvista:
        return "Logvista";
    case TCompanion::cpVoxtaker:
        break;
    }
    return "Voxtaker";
}

void ReportFailedStart(const QString &AProgram, const QString &AError)
{
    const QString text = CompanionStartFailure(
        AProgram, QStringLiteral("Unable to start %1: %2").arg(QFileInfo(AProgram).fileName(), AError));
    WriteMainLog(text, rtError);
    MyMessageBox(text, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

// The notepad and other rich-text editors keep Ctrl+H for themselves.
bool RichTextEditorFocused()
{
    const auto *edit = qobject_cast<const QTextEdit *>(QApplication::focusWidget());
    // Read-only and plain-text editors do not count, so the command still works while one of them
    // has the focus.
    return edit && !edit->isReadOnly() && edit->acceptRichText();
}

} // namespace

TCompanionStart CompanionStartOf(TCompanion AWhich, const QString &AFolder, uint64_t AHandle,
                                 const QString &AProfile)
{
    const QString h = QString::number(AHandle);
    TCompanionStart s{AFolder + QLatin1String(ProgramName(AWhich)), {}};
    switch (AWhich) {
    case TCompanion::cpSpotwright:
        // Each switch and its value form one list entry, so handle 1234 gives "-player=1234" and a
        // profile path with spaces needs no quoting.
        s.Args = {QStringLiteral("-player=") + h};
        break;
    case TCompanion::cpTrackvault:
        s.Args = {QStringLiteral("-playerwnd=") + h, QStringLiteral("-profile=") + AProfile};
        break;
    case TCompanion::cpListsmith:
        s.Args = {QStringLiteral("-plwnd=") + h};
        break;
    case TCompanion::cpLogvista:
        s.Args = {QStringLiteral("-profile=") + AProfile, QStringLiteral("--handle=") + h};
        break;
    case TCompanion::cpVoxtaker:
        s.Args = {h};
        break;
    }
    return s;
}

void StartCompanion(TCompanion AWhich, const TForm1 &AForm)
{
    VC_ASSERT_MAIN_THREAD();
    // Folder, handle and profile are read here, before the thread exists; the worker never touches
    // AForm.
    const TCompanionStart s = CompanionStartOf(AWhich, CompanionFolder(), uint64_t(AForm.Handle()), ProfileFileName());
    // A slow start (a hung file system) never holds the window; the thread owns its copy.
    const auto start = [s] {
        const QString err = StartProcessArgs(s.Program, s.Args);
        if (err.isEmpty())
            return;
        // An exception leaving a detached thread's function would end the whole process through
        // std::terminate.
        try {
            QueueInMainThread([program = s.Program, err] { ReportFailedStart(program, err); });
        } catch (const std::exception &) {
            // the program is ending: nobody is left to tell
        }
    };
    try {
        std::thread(start).detach();
    } catch (const std::system_error &) {
        // With no thread to be had, the start runs right here and the caller waits for it.
        start();
    }
}

} // namespace vc

void TForm1::aModuleAdsExecute()
{
    // The focus is tested first, so with such an editor focused the permission is not even asked
    // for.
    if (vc::RichTextEditorFocused() || !UAC::HasPerm(ucAds, true))
        return;
    vc::StartCompanion(vc::TCompanion::cpSpotwright, *this);
}

void TForm1::aModuleTrackvaultExecute()
{
    if (UAC::HasPerm(ucLibrary, true))
        vc::StartCompanion(vc::TCompanion::cpTrackvault, *this);
}

void TForm1::aModuleListsmithExecute()
{
    if (UAC::HasPerm(ucListsmith, true))
        vc::StartCompanion(vc::TCompanion::cpListsmith, *this);
}

void TForm1::aModuleReportGenExecute() { vc::StartCompanion(vc::TCompanion::cpLogvista, *this); }
