/*
 * Takes the body of a POST request, either a URL-encoded form or a binary archive upload, and acts
 * on it. The body reader pushes chunks into the Feed method of a parser, which returns false to
 * stop the reading; the outcome is then read from the parser's flags or state. Both parsers check
 * the sender before they open a temporary file, so credentials have to come ahead of the large
 * data. Form uploads end as a picture saved to a track or a voice track inserted in the playlist,
 * while an archive is handed on by filename. Exceptions from either path are turned into an answer
 * at the entry point.
 */
#include "player/remote/vc_remoteupload.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "data/tags_tagger.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_execcmd.h"
#include "player/remote/vc_remote.h"
#include "player/remote/vc_remoteads.h"
#include "player/remote/vc_remoteserver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <functional>
#include <map>
#include <memory>

namespace vc {

namespace {

// Base64 text of the largest voice track: 4 characters for every 3 bytes begun.
constexpr qint64 cMaxBase64Chars = 4 * ((cMaxVoiceTrackSize + 2) / 3);
// A form body: the Base64 text with every character percent-encoded, and the small fields.
constexpr qint64 cMaxFormBody = 3 * cMaxBase64Chars + 1024 * 1024;
constexpr qsizetype cMaxFieldName = 256;
// Fields other than the two spooled ones are held in memory, so each raw value is capped; a longer
// one makes the whole form bad.
constexpr qsizetype cMaxSmallField = 64 * 1024;
// The binary upload: its credentials text and its archive.
constexpr quint32 cMaxCredentials = 64 * 1024;
// 1 GiB, counted over the archive bytes alone, without the header.
constexpr qint64 cMaxArchive = qint64(1) << 30;
// Characters reach the spool one at a time; collecting them first avoids a file write for each.
constexpr qsizetype cSpoolBuffer = 256 * 1024;
// A form's fields before its first large one, where the credentials stand.
constexpr qint64 cMaxUncheckedForm = 1024 * 1024;

// QTemporaryFile replaces the XXXXXX with a unique part when it is opened, so uploads running side
// by side get separate files.
QString SpoolTemplate()
{
    return QDir::tempPath() + QStringLiteral("/vc_upload_XXXXXX");
}

// Both upload paths refuse with the same text, but the caller picks the status: 401 for a form,
// 400 for a binary upload.
void RefuseSender(TRemoteAnswer &AAnswer, int AStatus)
{
    AAnswer.Text(QStringLiteral("E: Incorrect password"), AStatus);
    AAnswer.PauseMs = 200;
}

// The outcome travels in the status line's reason alone; a body set earlier is dropped.
void StatusText(TRemoteAnswer &AAnswer, int AStatus, const char *AReason)
{
    AAnswer.Status = AStatus;
    AAnswer.Body.clear();
    AAnswer.HasContent = false;
    AAnswer.Reason = AReason;
}

// ---- web forms ------------------------------------------------------------------------------

// The Base64 text of one large field, percent-decoded into a temporary file; its decoded
// size is known from the text's length before a byte is decoded.
struct TSpool
{
    QTemporaryFile File{SpoolTemplate()};
    QByteArray Buffer;
    // Counts the characters accepted for the file, padding included and whitespace left out,
    // because DecodedSize relies on it.
    qint64 Chars = 0;
    int TrailingPad = 0;
    bool TooLarge = false;
    bool Failed = false;

    // Drops whitespace, which Base64 text may carry as line breaks. At the limit further
    // characters are discarded and only TooLarge is set, so the file cannot grow past it.
    void Put(char AChar)
    {
        if (AChar == ' ' || AChar == '\r' || AChar == '\n' || AChar == '\t')
            return;
        if (Chars >= cMaxBase64Chars) {
            TooLarge = true;
            return;
        }
        ++Chars;
        // Any other character resets the count, so only padding at the very end is subtracted from
        // the size.
        TrailingPad = AChar == '=' ? TrailingPad + 1 : 0;
        Buffer.append(AChar);
        if (Buffer.size() >= cSpoolBuffer)
            Flush();
    }
    // The buffer is emptied even after a failed write, which keeps memory bounded; Failed stays
    // set and makes DecodeInto refuse.
    void Flush()
    {
        if (!Buffer.isEmpty() && File.write(Buffer) != Buffer.size())
            Failed = true;
        Buffer.clear();
    }
    // -1: no whole Base64 text.
    qint64 DecodedSize() const
    {
        // Four characters give three bytes, less the padding: 8 characters ending in one '=' give
        // 6 - 1 = 5. Unpadded text works too: 7 characters give 3 + 2 = 5. A single leftover
        // character holds only 6 bits and cannot form a byte.
        const qint64 rem = Chars % 4;
        if (rem == 1 || (rem != 0 && TrailingPad > 0) || TrailingPad > 2)
            return -1;
        return Chars / 4 * 3 + (rem == 2 ? 1 : rem == 3 ? 2 : 0) - TrailingPad;
    }
    // Decodes the spooled text into ATarget; false on a text that is no Base64.
    bool DecodeInto(QIODevice &ATarget)
    {
        // What is still buffered has to reach the file before it is read from the start.
        Flush();
        if (Failed || !File.flush() || !File.seek(0))
            return false;
        // The chunk must stay a multiple of 4 so that no Base64 group is split between two reads:
        // 262144 characters decode on their own to 196608 bytes.
        constexpr qint64 chunk = 4 * 64 * 1024;
        for (;;) {
            const QByteArray text = File.read(chunk);
            // An empty read means the end or a read error, and atEnd tells them apart. By the time
            // false is returned, part of the data may already be in the target, so the caller has
            // to discard it.
            if (text.isEmpty())
                return File.atEnd();
            const auto res = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
            if (res.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
                return false;
            if (ATarget.write(res.decoded) != res.decoded.size())
                return false;
        }
    }
};

// A URL-encoded form read as it arrives: small fields kept (the first of a name wins),
// the picture and the voice track spooled. The sender is checked with the fields before the
// first large one (or at the end): nothing is spooled, and little is read, for a sender
// that does not pass.
class TFormBody
{
public:
    using TCheck = std::function<bool(const QString &AUser, const QString &APass)>;
    explicit TFormBody(TCheck ACheck) : FCheck(std::move(ACheck)) {}

    // Returns false to stop the reader, after a refusal or at the total limit. Names, values and
    // percent escapes may be split between calls, so the parsing state lives in the fields.
    bool Feed(const char *AData, size_t ALength)
    {
        FTotal += qint64(ALength);
        if (FTotal > cMaxFormBody) {
            TooLarge = true;
            return false;
        }
        for (size_t i = 0; i < ALength && !Refused; ++i)
            Put(AData[i]);
        // Credentials come first: a sender not checked yet has little to send.
        if (!FChecked && FTotal > cMaxUncheckedForm)
            Refused = true;
        return !Refused;
    }
    // The last field has no '&' after it and is closed here; a bare name without '=' gets an empty
    // value. The check runs here for a form without a large field, so Refused has to be read again
    // afterwards.
    void Finish()
    {
        if (!FInValue && (!FName.isEmpty() || FNameTooLong))
            StartValue();
        if (FInValue)
            EndField();
        Check();
        for (auto &[name, spool] : FSpools)
            spool->Flush();
    }
    // Names are stored in lower case, so AName must be lower case as well. An absent field and an
    // empty one both give an empty string.
    QString Value(const char *AName) const
    {
        const auto it = FFields.find(QString::fromLatin1(AName));
        return it == FFields.end() ? QString() : it->second;
    }
    // The form keeps ownership; the pointer is valid only as long as the form lives.
    TSpool *Spool(const char *AName) const
    {
        const auto it = FSpools.find(QString::fromLatin1(AName));
        return it == FSpools.end() ? nullptr : it->second.get();
    }

    bool TooLarge = false;
    // A name or small field over its bound, or a spool that could not be written.
    bool Bad = false;
    // The sender did not pass; the rest of the body was not read.
    bool Refused = false;

private:
    // Runs the check once, with the fields known at that moment. In a body such as vt=...&user=x
    // the user comes too late and the check sees an empty name.
    void Check()
    {
        if (FChecked)
            return;
        FChecked = true;
        Refused = !FCheck(Value("user"), Value("pass"));
    }
    static QString Decode(QByteArray ARaw)
    {
        // Plus signs become spaces before the percent decoding; in the other order a %2B would end
        // up as a space too.
        ARaw.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(ARaw));
    }
    void Put(char AChar)
    {
        if (!FInValue) {
            if (AChar == '=') {
                StartValue();
            } else if (AChar == '&') {
                // A name without '=' is stored as a field with an empty value.
                StartValue();
                EndField();
            } else if (FName.size() < cMaxFieldName) {
                FName.append(AChar);
            } else {
                FNameTooLong = true; // no field we read: skipped
            }
            return;
        }
        if (AChar == '&') {
            EndField();
        } else if (FSpool) {
            SpoolChar(AChar);
        } else if (!FSkip) {
            if (FValue.size() < cMaxSmallField)
                FValue.append(AChar);
            else
                Bad = true;
        }
    }
    void StartValue()
    {
        FInValue = true;
        FCurrent = Decode(FName).toLower();
        FName.clear();
        // A repeated name is read but not stored: user=a&user=b keeps a. Looking in both maps also
        // stops a second vt from replacing the first spool.
        FSkip = FNameTooLong || FFields.count(FCurrent) > 0 || FSpools.count(FCurrent) > 0;
        FNameTooLong = false;
        const bool large = FCurrent == QLatin1String("vt") || FCurrent == QLatin1String("artwork");
        // The check has to come before the spool is created, so that a refused sender causes no
        // file.
        if (large)
            Check();
        if (Refused)
            FSkip = true;
        else if (!FSkip && large) {
            auto spool = std::make_unique<TSpool>();
            if (!spool->File.open())
                Bad = true;
            // The raw pointer stays valid after the move, since the spool itself is on the heap
            // and only its ownership goes to the map.
            FSpool = spool.get();
            FSpools[FCurrent] = std::move(spool);
        }
    }
    void SpoolChar(char AChar)
    {
        // FPct is 0 outside an escape, otherwise the number of the hex digit expected next. For
        // %2B the '2' goes to FHex[0], the 'B' to FHex[1], and the value 43 is put as '+'.
        if (FPct > 0) {
            FHex[FPct - 1] = AChar;
            if (++FPct <= 2)
                return;
            FPct = 0;
            bool ok = false;
            const int v = QByteArray(FHex, 2).toInt(&ok, 16);
            if (ok) {
                FSpool->Put(char(v));
            } else {
                // A broken escape is passed on literally; since '%' is no Base64 character,
                // decoding the field fails later.
                FSpool->Put('%');
                FSpool->Put(FHex[0]);
                FSpool->Put(FHex[1]);
            }
            return;
        }
        // A Base64 plus has to arrive as %2B; a bare '+' means a space in a form and is dropped by
        // Put.
        if (AChar == '%')
            FPct = 1;
        else
            FSpool->Put(AChar == '+' ? ' ' : AChar);
    }
    // Stores or closes the current field and resets the state for the next name. Small values are
    // decoded only here, when they are whole, because an escape may span two chunks.
    void EndField()
    {
        if (FSpool) {
            FSpool->Flush();
            if (FSpool->Failed)
                Bad = true;
        } else if (!FSkip) {
            FFields[FCurrent] = Decode(FValue);
        }
        FSpool = nullptr;
        FSkip = false;
        FPct = 0;
        FValue.clear();
        FName.clear();
        FInValue = false;
    }

    TCheck FCheck;
    bool FChecked = false;
    qint64 FTotal = 0;
    bool FInValue = false;
    bool FSkip = false;
    bool FNameTooLong = false;
    QByteArray FName, FValue;
    QString FCurrent;
    // Set only while the value of a large field is being read; FSpools owns the object.
    TSpool *FSpool = nullptr;
    int FPct = 0;
    char FHex[2] = {0, 0};
    std::map<QString, QString> FFields;
    std::map<QString, std::unique_ptr<TSpool>> FSpools;
};

void ProcessWriteArtwork(const TFormBody &AForm, TRemoteAnswer &AAnswer)
{
    const QString fn = AForm.Value("fn");
    TSpool *spool = AForm.Spool("artwork");
    // The size is worked out from the character count, so a missing, oversized or malformed
    // picture is refused before any decoding.
    if (!IsFileAccessAllowed(fn, false) || !spool || spool->TooLarge || spool->DecodedSize() <= 0) {
        StatusText(AAnswer, 400, "Error saving artwork");
        return;
    }
    QByteArray picture;
    {
        QBuffer buffer(&picture);
        buffer.open(QIODevice::WriteOnly);
        if (!spool->DecodeInto(buffer)) {
            StatusText(AAnswer, 400, "Error saving artwork");
            return;
        }
    }
    bool saved = false;
    // Caught here so that a tag-writing error gives the same 400 as the other artwork failures,
    // not the general 500 of ProcessPostRequest.
    try {
        TTagLibTagger tagger;
        tagger.SetPicture(picture);
        saved = tagger.SaveArtwork(fn);
    } catch (...) {
        WriteMainLog(QStringLiteral("Error saving artwork: ") + DescribeException(std::current_exception()), rtError);
    }
    if (saved)
        StatusText(AAnswer, 200, "OK");
    else
        StatusText(AAnswer, 400, "Error saving artwork");
}

// Only the part from the last dot counts, so take.mp3.exe is refused and a name without a dot as
// well.
bool IsVoiceTrackExtension(const QString &AFileName)
{
    const qsizetype dot = AFileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = AFileName.mid(dot).toLower();
    return ext == QLatin1String(".flac") || ext == QLatin1String(".wav") || ext == QLatin1String(".mp3") ||
           ext == QLatin1String(".opus");
}

// Everything is checked before a byte is written; the take is written beside its final
// name and renamed over it, so a take that is playing is never cut.
void ProcessRemoteVTRequest(TRemoteControl &ARemote, const TFormBody &AForm, TRemoteAnswer &AAnswer)
{
    // A sent name "Take 1/A.MP3" becomes "rvt_take 1a.mp3". No path separator survives, so the
    // file lands directly in the voice-track folder.
    const QString name = QStringLiteral("rvt_") + SanitizeVoiceTrackName(AForm.Value("fn"));
    QString folder;
    ARemote.RunMain([&] { folder = GetVoiceTracksFolder(); });
    // The reason goes to the log; the client sees only the general text.
    const auto fail = [&](const QString &AWhy) {
        WriteMainLog(QStringLiteral("Remote voice track refused (%1): %2").arg(name, AWhy), rtError);
        StatusText(AAnswer, 500, "Request can not be processed");
    };
    if (!IsVoiceTrackExtension(name))
        return fail(QStringLiteral("File format not supported"));
    TSpool *spool = AForm.Spool("vt");
    // The character limit is rounded up to whole groups, so the exact size is tested too: a limit
    // of 10 bytes would allow 16 characters, which can hold 12 bytes.
    if (spool && (spool->TooLarge || spool->DecodedSize() > cMaxVoiceTrackSize))
        return StatusText(AAnswer, 400, "Size limit exceeded");
    // A missing or non-numeric position gives -1 and is refused just like a sent -1.
    const int pos = StrToIntDefault(AForm.Value("pos"), -1);
    if (pos == -1)
        return StatusText(AAnswer, 400, "Index error");
    if (!spool || spool->DecodedSize() <= 0)
        return fail(QStringLiteral("no audio"));
    if (folder.trimmed().isEmpty())
        return fail(QStringLiteral("no voice-track folder"));
    const QString path = QDir(folder).filePath(name);
    if (!IsFileAccessAllowed(path, false))
        return fail(QStringLiteral("the voice-track folder is not an allowed folder"));
    QDir().mkpath(folder);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    if (!spool->DecodeInto(out)) {
        out.cancelWriting();
        return fail(QStringLiteral("the audio is not Base64 or could not be written"));
    }
    if (!out.commit())
        return fail(out.errorString());
    // Inserted only after the commit, so the playlist never receives a path whose file has not
    // been written.
    InsertTrack(ARemote, path, QString(), pos);
    StatusText(AAnswer, 200, "OK");
}

void ProcessWebformPost(TRemoteControl &ARemote, const TBodyReader &ARead, TRemoteAnswer &AAnswer)
{
    // Filled by the check callback during Feed or Finish, so it may be used only after both are
    // done.
    uint8_t rights = 0;
    TFormBody form([&](const QString &AUser, const QString &APass) {
        if (!ARemote.CheckRemoteUser(AUser, APass, rights))
            return false;
        RemoteSenderChecked();
        return true;
    });
    const bool read = ARead([&form](const char *AData, size_t ALength) { return form.Feed(AData, ALength); });
    // Finish also runs after a broken or oversized read, so the sender is still checked and a
    // refusal takes precedence over the other errors below.
    if (!form.Refused)
        form.Finish();
    if (form.Refused)
        return RefuseSender(AAnswer, 401);
    if (form.TooLarge)
        return StatusText(AAnswer, 400, "Size limit exceeded");
    if (!read || form.Bad)
        return AAnswer.Text(QStringLiteral("E: Invalid request"), 400);
    const QString action = form.Value("action");
    const bool isArtwork = action == QLatin1String("writeartwork");
    const bool isVoiceTrack = action == QLatin1String("remotevt");
    // Each action needs its own right. An unknown action passes this test and is answered with
    // E005.
    if ((isArtwork && !HasRemoteRight(urAdmin, rights)) || (isVoiceTrack && !HasRemoteRight(urPlaylist, rights)))
        return AAnswer.Text(QStringLiteral("E: No permission"), 401);
    if (isArtwork)
        ProcessWriteArtwork(form, AAnswer);
    else if (isVoiceTrack)
        ProcessRemoteVTRequest(ARemote, form, AAnswer);
    else
        AAnswer.Text(QStringLiteral("E005: Unknown action"), 400);
}

// ---- the binary upload ----------------------------------------------------------------------

// Credentials (a 7-bit-group length, then UTF-16LE text), a 32-bit little-endian type and the
// archive, read as they arrive: the sender is checked as soon as the header is whole, and
// the archive is spooled only for a sender that passes.
class TBinaryUpload
{
public:
    explicit TBinaryUpload(TRemoteControl &ARemote) : FRemote(ARemote) {}

    // Only Header and Payload accept more bytes; every other state is final and makes Feed return
    // false.
    enum class TState { Header, BadHeader, Refused, WrongType, Payload, TooLarge, Failed };
    TState State = TState::Header;
    QTemporaryFile Archive{SpoolTemplate()};

    bool Feed(const char *AData, size_t ALength)
    {
        size_t i = 0;
        // One chunk may hold the end of the header and the start of the archive; i carries on from
        // where the header stopped.
        while (State == TState::Header && i < ALength)
            HeaderByte(AData[i++]);
        if (State == TState::Payload && i < ALength) {
            FPayload += qint64(ALength - i);
            if (FPayload > cMaxArchive) {
                State = TState::TooLarge;
                return false;
            }
            if (Archive.write(AData + i, qint64(ALength - i)) != qint64(ALength - i)) {
                State = TState::Failed;
                return false;
            }
        }
        // A refused sender's body is not read on: the server drops a little of what is left
        // after the answer, so the client still reads it.
        return State == TState::Header || State == TState::Payload;
    }

private:
    void HeaderByte(char AByte)
    {
        const auto b = uint8_t(AByte);
        if (!FHaveLength) {
            // Shifts 0, 7, 14, 21 and 28 allow five length bytes; a sixth would shift past the 32
            // bits.
            if (FShift > 28) {
                State = TState::BadHeader;
                return;
            }
            // The low group comes first and a set top bit announces another byte: 0x90 0x01 gives
            // 16 + 128 = 144 bytes, or 72 UTF-16 units. An odd length cannot be UTF-16 and is
            // rejected.
            FLength |= quint32(b & 0x7F) << FShift;
            FShift += 7;
            if ((b & 0x80) == 0) {
                FHaveLength = true;
                if (FLength > cMaxCredentials || FLength % 2 != 0)
                    State = TState::BadHeader;
            }
            return;
        }
        if (quint32(FCredentials.size()) < FLength) {
            FCredentials.append(AByte);
            return;
        }
        FType.append(AByte);
        if (FType.size() == 4)
            HeaderDone();
    }
    void HeaderDone()
    {
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(FCredentials.constData()),
                                                FCredentials.size() / 2);
        // The first colon separates the two, so the password may contain colons: dj:a:b gives user
        // dj and password a:b. Without a colon the whole text is the password.
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        const QString user = colon < 0 ? QString() : text.left(colon);
        const QString pass = colon < 0 ? text : text.mid(colon + 1);
        uint8_t rights = 0;
        if (!FRemote.CheckRemoteUser(user, pass, rights) || !HasRemoteRight(urAdmin, rights)) {
            State = TState::Refused;
            return;
        }
        RemoteSenderChecked();
        const auto t = reinterpret_cast<const uint8_t *>(FType.constData());
        // Built from unsigned bytes, so the result does not depend on the machine's byte order: 01
        // 00 00 00 gives 1.
        const int32_t type = int32_t(quint32(t[0]) | quint32(t[1]) << 8 | quint32(t[2]) << 16 | quint32(t[3]) << 24);
        if (type != 1) {
            State = TState::WrongType;
            return;
        }
        State = Archive.open() ? TState::Payload : TState::Failed;
    }

    TRemoteControl &FRemote;
    bool FHaveLength = false;
    int FShift = 0;
    quint32 FLength = 0;
    QByteArray FCredentials, FType;
    qint64 FPayload = 0;
};

void ProcessBinaryUpload(TRemoteControl &ARemote, const TBodyReader &ARead, TRemoteAnswer &AAnswer)
{
    TBinaryUpload upload(ARemote);
    const bool read = ARead([&upload](const char *AData, size_t ALength) { return upload.Feed(AData, ALength); });
    switch (upload.State) {
    // Still in Header means that the body ended before the header was complete.
    case TBinaryUpload::TState::Header:
    case TBinaryUpload::TState::BadHeader:
        return AAnswer.Text(QStringLiteral("E: Invalid header"), 400);
    case TBinaryUpload::TState::Refused:
        return RefuseSender(AAnswer, 400);
    case TBinaryUpload::TState::WrongType:
        return AAnswer.Text(QStringLiteral("E: Incorrect type"), 400);
    case TBinaryUpload::TState::TooLarge:
        return AAnswer.Text(QStringLiteral("E: Size limit exceeded"), 400);
    case TBinaryUpload::TState::Failed:
        WriteMainLog(QStringLiteral("Remote upload error: ") + upload.Archive.errorString(), rtError);
        return AAnswer.Text(QStringLiteral("E: Upload failed"), 500);
    case TBinaryUpload::TState::Payload:
        break;
    }
    // In the Payload state a false read did not come from Feed, so the transfer itself broke off
    // and the archive may be incomplete.
    if (!read || !upload.Archive.flush())
        return AAnswer.Text(QStringLiteral("E: Upload failed"), 400);
    // Closing keeps the file on disk; it is removed when upload goes out of scope, so the
    // processing has to be done with it by then.
    upload.Archive.close();
    ProcessSpotwrightRemote(ARemote, upload.Archive.fileName(), AAnswer);
}

} // namespace

// Lowercases first, so capitals are kept as small letters; every character outside the listed
// ASCII set is dropped. The result can be empty.
QString SanitizeVoiceTrackName(const QString &AName)
{
    QString res;
    for (const QChar c : AName.toLower())
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_') ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            res += c;
    return res;
}

void ProcessPostRequest(TRemoteControl &ARemote, const QByteArray &AContentType, const TBodyReader &ARead,
                        TRemoteAnswer &AAnswer)
{
    const bool form = AContentType == "application/x-www-form-urlencoded";
    try {
        if (form)
            ProcessWebformPost(ARemote, ARead, AAnswer);
        else
            ProcessBinaryUpload(ARemote, ARead, AAnswer);
    } catch (const ERemoteStopping &) {
        // Starts from a fresh answer so that nothing a handler had already filled in is sent along
        // with the error.
        AAnswer = TRemoteAnswer();
        AAnswer.Text(QStringLiteral("E010: Server stopping"), 503);
    } catch (...) {
        // The client gets a plain failure; the cause goes to the log only.
        WriteMainLog((form ? QStringLiteral("ProcessWebformPost error: ") : QStringLiteral("Remote upload error: ")) +
                         DescribeException(std::current_exception()),
                     rtError);
        AAnswer = TRemoteAnswer();
        StatusText(AAnswer, 500, "An error occurred while processing request");
    }
}

} // namespace vc
