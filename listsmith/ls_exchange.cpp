/*
 * Hands playlists and scheduler commands to the player's window by messages, and decides whether
 * the program may start. A playlist goes out after the messages are allowed and the receiver has
 * answered; a command is first encoded as a record and sent in one WM_COPYDATA. The sending
 * functions report failure as false.
 */
#include "listsmith/ls_exchange.h"

#include "core/eventshandover.h"
#include "core/libraryutils.h"
#include "core/sysutils.h"
#include "core/tracklisthandover.h"

namespace vc::ls {

void AllowPlayerMessages()
{
    AllowTrackListMessages();
    AllowMessageBetweenPrograms(kPlaylistWindowRequest);
}

bool SendPlaylistToPlayer(HWND APlayer, int AInsPos)
{
    if (APlayer == 0)
        return false;
    AllowPlayerMessages();
    if (!TrackListReceiverReady(APlayer))
        return false;
    SendTrackListInsert(APlayer, TTrackListSource::tlGenerator, AInsPos, true);
    return true;
}

bool SendNewEventCommand(HWND APlayer, HWND ASender, const QString &ACommand)
{
    const auto record = EncodeNewEventCommand(ACommand);
    if (!record) {
        // The command is filled in last, so a "%1" inside it is not taken for a placeholder.
        MyMessageBox(QStringLiteral("The command is too long for a scheduler event (%1 characters, at most %2):\n%3")
                         .arg(ACommand.size())
                         .arg(kNewEventCommandMaxText)
                         .arg(ACommand.left(200) + QStringLiteral("...")),
                     QStringLiteral("Create event"), MB_OK | MB_ICONWARNING);
        return false;
    }
    COPYDATASTRUCT cds;
    cds.dwData = kNewEventCommandKind;
    cds.cbData = DWORD(record->size());
    // The structure points into record, which stays alive because the call returns after the
    // receiver is done.
    cds.lpData = record->constData();
    LRESULT r = 0;
    // The result tells about delivery; the receiver's reply in r is not looked at.
    return SendMessageTimeout(APlayer, WM_COPYDATA, WPARAM(ASender), LPARAM(reinterpret_cast<intptr_t>(&cds)),
                              SMTO_NORMAL, -1, &r) != 0;
}

bool IsLivePlayerEndpoint(HWND AWnd)
{
    return AWnd != 0 && IsWindow(AWnd) && GetClassName(AWnd) == QStringLiteral("TForm1");
}

bool CheckStartRights(HWND APlayer)
{
    if (IsLivePlayerEndpoint(APlayer) || IsProgramAllowed(QStringLiteral("pd1")))
        return true;
    MyMessageBox(QStringLiteral("Application launch blocked due to insufficient user rights."), QStringLiteral("User"),
                 MB_OK | MB_ICONWARNING | MB_TASKMODAL);
    return false;
}

} // namespace vc::ls
