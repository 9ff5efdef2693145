// The remote actions on the microphone, the stream archive and the normalisation queue.
#include "core/datafolder.h"
#include "player/remote/vc_remote.h"

#include <QLocale>

namespace vc {

INormalizeQueue::~INormalizeQueue() = default;

namespace {

// Every file and folder passes the file test first.
void Normalize(TRemoteControl &ARemote, const TRemoteQuery &AQuery, TRemoteAnswer &AAnswer)
{
    // May be null, without a host or without a queue. Status then answers 0, and add and clear
    // touch nothing.
    INormalizeQueue *queue = ARemote.Host() ? ARemote.Host()->NormalizeQueue() : nullptr;
    const QString type = AQuery.Value(QStringLiteral("type")).toLower(); // the type names are ASCII
    if (type == QLatin1String("status")) {
        AAnswer.Text(QString::number(queue ? queue->GetQueueSize() : 0));
    } else if (type == QLatin1String("add")) {
        bool ok = false;
        // Read with "." as the decimal point whatever the system's locale. A missing or unreadable
        // target becomes -9.
        double target = QLocale::c().toDouble(AQuery.Value(QStringLiteral("target")).trimmed(), &ok);
        if (!ok)
            target = -9;
        const bool skip = AQuery.Value(QStringLiteral("skip")) == QLatin1String("1");
        const bool remove = AQuery.Value(QStringLiteral("remove")) == QLatin1String("1");
        const QString folder = AQuery.Value(QStringLiteral("folder"));
        const QString fn = AQuery.Value(QStringLiteral("fn"));
        // Both paths are tested before either is queued, so a forbidden fn does not leave its
        // folder behind in the queue.
        if ((!folder.isEmpty() && !IsFileAccessAllowed(folder, false)) || (!fn.isEmpty() && !IsFileAccessAllowed(fn, false))) {
            AAnswer.Text(QStringLiteral("E007: Path not allowed"), 403);
            return;
        }
        // A folder that fails ends the request here, so an fn sent with it is not added.
        if (queue && !folder.isEmpty() && !queue->AddFolder(folder, target, skip, remove)) {
            AAnswer.Text(QStringLiteral("E009: Invalid value"), 400); // a folder that cannot be listed
            return;
        }
        if (queue && !fn.isEmpty())
            queue->AddFile(fn, target, skip, remove);
        AAnswer.Text(QStringLiteral("OK"));
    } else if (type == QLatin1String("clear")) {
        if (queue)
            queue->ClearQueue();
        AAnswer.Text(QStringLiteral("OK"));
    }
    // Any other type: the default page.
}

} // namespace

// False means the action is not one of these and AAnswer is untouched. A normalize request with an
// unknown type still returns true, with no text set.
bool DispatchStationAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                           TRemoteAnswer &AAnswer)
{
    IRemoteHost *host = ARemote.Host();
    if (AAction == QLatin1String("mic")) {
        const QString on = AQuery.Value(QStringLiteral("on"));
        // With a value the button is set, and anything but "0" presses it; with "on" missing or
        // empty its state is asked for instead.
        if (!on.isEmpty()) {
            ARemote.RunMain([&] {
                if (host)
                    host->SetMicButtonState(on != QLatin1String("0"));
            });
            AAnswer.Text(QStringLiteral("OK"));
        } else {
            bool down = false;
            // The lambda writes to a local by reference and the next line reads it, so this relies
            // on RunMain returning only after the lambda has run.
            ARemote.RunMain([&] { down = host && host->GetMicButtonState(); });
            AAnswer.Text(down ? QStringLiteral("1") : QStringLiteral("0"));
        }
    } else if (AAction == QLatin1String("streamarchivestatus")) {
        bool recording = false;
        ARemote.RunMain([&] { recording = host && host->StreamArchiveRecording(); });
        AAnswer.Text(recording ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (AAction == QLatin1String("normalize")) {
        Normalize(ARemote, AQuery, AAnswer);
    } else {
        return false;
    }
    return true;
}

} // namespace vc
