// The remote actions on the stream outputs: their state, and reading, changing, adding and
// deleting their settings. Passwords never leave the player: they are shown masked and a
// masked or missing password keeps the stored one.
#include "core/broadcastsettings.h"
#include "core/formatting.h"
#include "core/settingscollections.h"
#include "playback/playback.h"
#include "player/remote/vc_remote.h"

#include <QXmlStreamReader>
#include <cmath>
#include <optional>

namespace vc {

namespace {

// Answers remote requests about the stream outputs and, read-only, about the playback file types.
// DispatchOutputAction picks a handler by action name, and the handler fills the answer with XML
// or a short status text. The output handlers reach the output list through the host's broadcast
// settings and hold TBroadcastLock while they use it; file types are read on the main thread
// through RunMain instead. A change runs in two steps: the list is altered under the lock, then,
// with the lock released, a RunMain call does the follow-up work and saves the settings.
const QString &PasswordMask()
{
    static const QString mask = QStringLiteral("********");
    return mask;
}

QString TrueFalse(bool A)
{
    return A ? QStringLiteral("True") : QStringLiteral("False");
}

void GetEncoderStatus(TRemoteControl &ARemote, TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    xml.Line(QStringLiteral("<Encoders>"));
    // Without a host or settings the loop is skipped and the client still gets a well-formed,
    // empty Encoders element.
    if (TBroadcastSettings *settings = ARemote.Host() ? ARemote.Host()->BroadcastSettings() : nullptr) {
        settings->UpdateEncoderStatus();
        TBroadcastLock lock;
        for (int i = 0; i < settings->BOutputs->Count(); ++i) {
            const TBroadcastOutput *o = settings->BOutputs->Items(i);
            // Enabled but without a reader thread counts as failed. Only then is ConnectError
            // sent, so a disabled output or one with a reader thread reports an empty error.
            const bool failed = o->bEnabled && !o->ReaderThrd;
            xml.Line(QStringLiteral("<Encoder index=\"%1\" status=\"%2\" error=\"%3\" name=\"%4\" listeners=\"%5\" />")
                         .arg(i)
                         .arg(XMLEscape(o->Status), failed ? XMLEscape(o->ConnectError) : QString(),
                              XMLEscape(o->sDisplayName.isEmpty() ? o->sServer : o->sDisplayName))
                         .arg(o->Listeners()));
        }
    }
    xml.Line(QStringLiteral("</Encoders>"));
    xml.Into(AAnswer);
}

void GetEncoder(TRemoteControl &ARemote, int AIndex, TRemoteAnswer &AAnswer)
{
    TBroadcastSettings *settings = ARemote.Host() ? ARemote.Host()->BroadcastSettings() : nullptr;
    QString line;
    if (settings) {
        TBroadcastLock lock;
        if (AIndex >= 0 && AIndex < settings->BOutputs->Count()) {
            const TBroadcastOutput *o = settings->BOutputs->Items(AIndex);
            // An empty password is sent as empty rather than masked, so a client can tell "none
            // set" from "set but hidden".
            const auto secret = [](const QString &S) { return S.isEmpty() ? QString() : PasswordMask(); };
            // Each arg call fills the lowest markers still open: the three strings take %1 to %3,
            // then the numbers take %4 to %8 in turn. The order of the calls must therefore follow
            // the order of the attributes.
            line = QStringLiteral("<Encoder Server=\"%1\" Password=\"%2\" Public=\"%3\" Format=\"%4\" Bitrate=\"%5\" "
                                  "Encoding=\"%6\" SampleRate=\"%7\" Channels=\"%8\" ")
                       .arg(XMLEscape(o->sServer), secret(o->sPassword), TrueFalse(o->bPublic))
                       .arg(o->iFormat)
                       .arg(o->iBitrate)
                       .arg(o->iEncoding)
                       .arg(o->iSampleRate)
                       .arg(o->iChannels);
            line += QStringLiteral("StatPassword=\"%1\" DisplayName=\"%2\" Enabled=\"%3\" UseStatsRelay=\"%4\" "
                                   "RelayAddress=\"%5\" RelayType=\"%6\" RelayMount=\"%7\" RelaySSL=\"%8\" ></Encoder>")
                        .arg(secret(o->sAdminPassword), XMLEscape(o->sDisplayName), TrueFalse(o->bEnabled),
                             TrueFalse(o->bUseRelay), XMLEscape(o->sRelayAddress))
                        .arg(o->iRelayType)
                        .arg(XMLEscape(o->sRelayMount), TrueFalse(o->bRelaySSL));
        }
    }
    // The line stays empty both for an index outside the list and when there are no settings at
    // all.
    if (line.isEmpty()) {
        AAnswer.EmptyXml(); // no such output
        return;
    }
    TRemoteXml xml;
    xml.Line(line);
    xml.Into(AAnswer);
}

using TAttributes = QList<QPair<QString, QString>>;

// Keeps "attribute missing" (nullopt) apart from "attribute present but empty", which ApplyEncoder
// needs to decide between keeping and clearing a field.
std::optional<QString> Attr(const TAttributes &A, const char *AName)
{
    for (const auto &a : A)
        if (a.first == QLatin1String(AName))
            return a.second;
    return std::nullopt;
}

// Applies the given attributes only; true when a change needs the output restarted.
bool ApplyEncoder(TBroadcastOutput &O, const TAttributes &A)
{
    const auto text = [&](const char *N, QString &V) {
        if (auto v = Attr(A, N))
            V = *v;
    };
    // Only the exact mask, or no attribute, leaves the stored value alone. An empty attribute is a
    // real value and clears the password.
    const auto secret = [&](const char *N, QString &V) {
        if (auto v = Attr(A, N); v && *v != PasswordMask())
            V = *v;
    };
    // A missing attribute becomes an empty string, which toInt rejects just like "abc", so in both
    // cases the field keeps its old number.
    const auto number = [&](const char *N, int &V) {
        bool ok = false;
        const int n = Attr(A, N).value_or(QString()).toInt(&ok);
        if (ok)
            V = n;
    };
    // A flag that is present is always written: "true" in any letter case sets it, and any other
    // text, "1" included, clears it.
    const auto flag = [&](const char *N, bool &V) {
        if (auto v = Attr(A, N))
            V = v->compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    };
    // The fields whose change calls for a restart. Others, such as the display name, are stored
    // without one. make_tuple copies the values, so the snapshot taken before the edits does not
    // follow them; with references the comparison would never see a difference.
    const auto key = [](const TBroadcastOutput &X) {
        return std::make_tuple(X.iFormat, X.iBitrate, X.iSampleRate, X.iChannels, X.bPublic, X.sServer, X.sPassword,
                               X.bEnabled);
    };
    const auto before = key(O);
    text("Server", O.sServer);
    secret("Password", O.sPassword);
    flag("Public", O.bPublic);
    number("Format", O.iFormat);
    number("Bitrate", O.iBitrate);
    number("Encoding", O.iEncoding);
    number("SampleRate", O.iSampleRate);
    number("Channels", O.iChannels);
    secret("StatPassword", O.sAdminPassword);
    text("DisplayName", O.sDisplayName);
    flag("Enabled", O.bEnabled);
    flag("UseStatsRelay", O.bUseRelay);
    text("RelayAddress", O.sRelayAddress);
    number("RelayType", O.iRelayType);
    text("RelayMount", O.sRelayMount);
    flag("RelaySSL", O.bRelaySSL);
    return key(O) != before;
}

// The whole document is read before anything changes: a broken one changes nothing.
void SetEncoder(TRemoteControl &ARemote, int AIndex, const QString &AXml, int ALimit, TRemoteAnswer &AAnswer)
{
    QList<TAttributes> encoders;
    QXmlStreamReader reader(AXml);
    // atEnd also turns true on a parse error, so the loop ends on broken XML and hasError below
    // tells the two cases apart.
    while (!reader.atEnd()) {
        // Elements with other names are passed over, so the Encoder elements may sit inside a
        // wrapper element.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Encoder")) {
            TAttributes attrs;
            // Names and values are copied into strings because the reader's own views do not
            // outlive the current token.
            for (const QXmlStreamAttribute &a : reader.attributes())
                attrs.append({a.name().toString(), a.value().toString()});
            encoders << attrs;
        }
    }
    if (reader.hasError() || encoders.isEmpty()) {
        AAnswer.Text(QStringLiteral("E009: Invalid value"), 400);
        return;
    }
    TBroadcastSettings *settings = ARemote.Host() ? ARemote.Host()->BroadcastSettings() : nullptr;
    if (!settings) {
        AAnswer.Text(QStringLiteral("E004: Invalid position"), 404);
        return;
    }
    int id = AIndex;
    bool changed = false;
    for (const TAttributes &attrs : encoders) {
        TBroadcastLock lock;
        TBroadcastOutputs &outputs = *settings->BOutputs;
        // The id can be -1 only in the first pass, as adding an output replaces it with a real
        // index. A refusal here therefore comes before anything was changed.
        if (id == -1 && ALimit != -1 && outputs.Count() >= ALimit + 1) {
            AAnswer.Text(QStringLiteral("Limit reached"), 409);
            return;
        }
        // An index outside the list adds an output instead of failing. The id then moves to the
        // new entry, so that the edit here and the restart below both address it.
        if (id < 0 || id >= outputs.Count()) {
            outputs.Add();
            id = outputs.Count() - 1;
        }
        // ApplyEncoder stands first on purpose: with "changed ||" in front, short-circuiting would
        // skip applying the attributes once something had changed.
        changed = ApplyEncoder(*outputs.Items(id), attrs) || changed;
    }
    // The lock of the loop is already released here. The main thread takes it itself for the save,
    // so holding it across this call could leave both threads waiting for each other. The save
    // happens even when no restart is needed.
    ARemote.RunMain([&] {
        if (changed)
            ARemote.Host()->RestartOutput(id);
        TBroadcastLock lock;
        ARemote.Host()->SavePlayerSettings();
    });
    AAnswer.Text(QStringLiteral("OK"));
}

void DeleteEncoder(TRemoteControl &ARemote, int AIndex, TRemoteAnswer &AAnswer)
{
    TBroadcastSettings *settings = ARemote.Host() ? ARemote.Host()->BroadcastSettings() : nullptr;
    QString encoderId;
    bool deleted = false;
    if (settings) {
        TBroadcastLock lock;
        if (AIndex >= 0 && AIndex < settings->BOutputs->Count()) {
            // Stopping goes by index, so it has to come before the deletion, after which the same
            // index would mean the next output. The EncoderID is copied for the same reason: the
            // object is gone afterwards.
            ARemote.Host()->StopOutput(AIndex);
            encoderId = settings->BOutputs->Items(AIndex)->EncoderID;
            settings->BOutputs->Delete(AIndex);
            deleted = true;
        }
    }
    if (!deleted) {
        AAnswer.Text(QStringLiteral("E004: Invalid position"), 404);
        return;
    }
    // A deletion not saved would come back with the next start.
    ARemote.RunMain([&] {
        // Uses the copied id, and runs only after a real deletion because a bad index has already
        // been answered with 404.
        ARemote.Host()->DeleteEncoderStatistics(encoderId);
        TBroadcastLock lock;
        ARemote.Host()->SavePlayerSettings();
    });
    AAnswer.Text(QStringLiteral("OK"));
}

// "#RRGGBB" of a colour value holding red in its lowest byte.
QString ColorToWebColor(uint32_t AColor)
{
    // For example 0x336699 gives "#996633": the lowest byte 99 is printed first, then 66, then 33.
    // Bits above the third byte are dropped.
    return QString::asprintf("#%02X%02X%02X", AColor & 0xFF, (AColor >> 8) & 0xFF, (AColor >> 16) & 0xFF);
}

// Seconds to whole milliseconds as text, without an exponent or decimals: 2.5 gives "2500".
QString Ms(double ASeconds)
{
    return QString::number(ASeconds * 1000, 'f', 0);
}

void GetFileTypes(TRemoteControl &ARemote, TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    xml.Line(QStringLiteral("<FileTypes>"));
    QStringList lines;
    // The type objects are read only inside this call, on the main thread. What leaves it is
    // finished text, from which the XML is put together afterwards.
    ARemote.RunMain([&] {
        TPlayback *pb = ARemote.Host() ? ARemote.Host()->MainPlayback() : nullptr;
        const TFileTypesArray *types = pb ? pb->FileTypes() : nullptr;
        // Entry 0 is left out, and Id is the array index, so the first type listed has Id 1. A
        // missing playback or type list ends the loop at once.
        for (int i = 1; types && i < types->Count(); ++i) {
            const TPlFileType *t = types->Items(i);
            // True when the type's own name is in its skip list and that list is switched on, that
            // is, when it is set to skip after another of its own kind.
            const bool skipTwo = t->SkipAfterFileTypes && t->SkipFTList.contains(t->Name, Qt::CaseInsensitive);
            QString line = QStringLiteral("<FileType Id=\"%1\" Name=\"%2\" FadeIn=\"%3\" Mix=\"%4\" FadeOut=\"%5\" IsFadeIn=\"%6\" "
                                          "IsMix=\"%7\" IsFadeOut=\"%8\" FadeoutOnMix=\"%9\" ")
                               .arg(i)
                               .arg(XMLEscape(t->Name), Ms(t->FadeIn), Ms(t->Mix), Ms(t->FadeOut), TrueFalse(t->IsFadeIn),
                                    TrueFalse(t->IsMix), TrueFalse(t->IsFadeOut), TrueFalse(t->StartFadeoutOnMix));
            // MixThreshold is sent in decibels: a stored level of 1 gives 0.0 and 0.1 gives -20.0.
            // Zero or less has no logarithm and is sent as -100.0.
            line += QStringLiteral("MixDetect=\"%1\" MixThreshold=\"%2\" Folder=\"%3\" DoNotSendTitle=\"%4\" CustomTitleFormat=\"%5\" "
                                   "CustomTitleFormatStr=\"%6\" Amp=\"%7\" ")
                        .arg(TrueFalse(t->MixPointDetect),
                             QString::number(t->MixPointThreshold > 0 ? 20 * std::log10(t->MixPointThreshold) : -100.0, 'f', 1),
                             XMLEscape(t->FileTypeFolders.trimmed()), TrueFalse(t->DoNotSendTitle),
                             TrueFalse(t->CustomTitleFormat), XMLEscape(t->CustomTitleFormatStr))
                        .arg(t->Amp);
            line += QStringLiteral("ColorFont=\"%1\" ColorBack=\"%2\" IsMixOverride=\"%3\" MixOverride=\"%4\" SkipTwoOrMore=\"%5\" "
                                   "IncludeInReport=\"%6\" Identifier=\"%7\" />")
                        .arg(ColorToWebColor(t->Color), ColorToWebColor(t->BackColor), TrueFalse(t->DoNotMix),
                             Ms(t->OverrideMix), TrueFalse(skipTwo), TrueFalse(t->IncludeInReport), XMLEscape(t->Id));
            lines << line;
        }
    });
    for (const QString &line : lines)
        xml.Line(line);
    xml.Line(QStringLiteral("</FileTypes>"));
    xml.Into(AAnswer);
}

} // namespace

// Returns false, with the answer untouched, for an action it does not know, and true once a
// handler has run, even if that handler answered with an error. A missing id becomes -1, which
// getencoder answers with empty XML, deleteencoder with 404, and setencoder takes as a request to
// add.
bool DispatchOutputAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                          TRemoteAnswer &AAnswer)
{
    if (AAction == QLatin1String("encoderstatus"))
        GetEncoderStatus(ARemote, AAnswer);
    else if (AAction == QLatin1String("getencoder"))
        GetEncoder(ARemote, AQuery.Int(QStringLiteral("id"), -1), AAnswer);
    else if (AAction == QLatin1String("setencoder"))
        SetEncoder(ARemote, AQuery.Int(QStringLiteral("id"), -1), AQuery.Value(QStringLiteral("data")),
                   AQuery.Int(QStringLiteral("limit"), -1), AAnswer);
    else if (AAction == QLatin1String("getfiletypes"))
        GetFileTypes(ARemote, AAnswer);
    else if (AAction == QLatin1String("deleteencoder"))
        DeleteEncoder(ARemote, AQuery.Int(QStringLiteral("id"), -1), AAnswer);
    else
        return false;
    return true;
}

} // namespace vc
