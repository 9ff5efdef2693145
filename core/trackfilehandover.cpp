/*
 * Packs a file name into a fixed-size WM_COPYDATA record, unpacks such a record, and sends either
 * the record or the empty answer to the editor's window.
 */
#include "core/trackfilehandover.h"

#include "core/utf16record.h"

namespace vc {

std::optional<QByteArray> EncodeTrackFile(const QString &AFileName)
{
    if (AFileName.size() > kTrackFileMaxName)
        return std::nullopt;
    // The zero fill also ends the name: 1024 units take 2048 of the 2050 bytes, and the last two
    // stay zero.
    QByteArray r(kTrackFileSize, '\0');
    PutUtf16Field(r, 0, AFileName);
    return r;
}

std::optional<QString> DecodeTrackFile(uint64_t AKind, const void *AData, qsizetype ASize)
{
    if (AKind != kTrackFileKind || ASize != kTrackFileSize || !AData)
        return std::nullopt;
    return GetUtf16Field(AData, kTrackFileSize / 2);
}

void AllowTrackFileMessages()
{
    AllowMessageBetweenPrograms(kTrackFileRequest);
    AllowMessageBetweenPrograms(kTrackFileNone);
}

QString TrackFileTooLongText(const QString &AFileName)
{
    return QStringLiteral("The file name is too long for the track editor (%1 characters, at most %2): %3")
        .arg(AFileName.size())
        .arg(kTrackFileMaxName)
        .arg(AFileName);
}

bool SendTrackFile(HWND AEditor, HWND AFrom, const QString &AFileName, QString &AError)
{
    const std::optional<QByteArray> rec = EncodeTrackFile(AFileName);
    if (!rec) {
        AError = TrackFileTooLongText(AFileName);
        return false;
    }
    // cds only points at rec, which ends with this function, so the message has to be sent and
    // cannot be posted.
    COPYDATASTRUCT cds;
    cds.dwData = kTrackFileKind;
    cds.cbData = DWORD(rec->size());
    cds.lpData = rec->constData();
    LRESULT r = 0;
    // An editor that hangs or has ended is skipped; the sender goes on either way.
    SendMessageTimeout(AEditor, WM_COPYDATA, WPARAM(AFrom), LPARAM(reinterpret_cast<intptr_t>(&cds)),
                       SMTO_BLOCK | SMTO_ABORTIFHUNG, kTrackFileSendTimeoutMs, &r);
    // True means the name fitted and was sent, not that the editor took it.
    return true;
}

void SendNoTrackFile(HWND AEditor)
{
    PostMessage(AEditor, kTrackFileNone, 0, 0);
}

} // namespace vc
