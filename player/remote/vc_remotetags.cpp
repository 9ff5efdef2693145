// The remote actions on a track file's tags and stored parameters and on the track
// database. They run on the request's thread: the tag service and the database lock
// themselves.
#include "audio/funcs_bass.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "player/remote/vc_remote.h"

#include <QBuffer>
#include <QLocale>
#include <QXmlStreamReader>
#include <optional>

namespace vc {

namespace {

void PathNotAllowed(TRemoteAnswer &AAnswer)
{
    AAnswer.Text(QStringLiteral("E007: Path not allowed"), 403);
}

// Collects the file's tags and stored values into one File element inside TagInfo. WriteTag
// accepts the same element, so a client can read it, change some attributes and send it back.
void ReadTag(const QString &AFileName, bool AArtwork, TRemoteAnswer &AAnswer)
{
    if (!IsFileAccessAllowed(AFileName, true)) {
        PathNotAllowed(AAnswer);
        return;
    }
    TPlaylistEntry t;
    QBuffer picture;
    picture.open(QIODevice::ReadWrite);
    // The picture is asked for only with AArtwork; otherwise Artwork_Base64 is written empty.
    const TTagEditResult res = GetTrackInfo(AFileName, t, rfAddInfo, AArtwork ? &picture : nullptr);
    // When the result does not report a length, the duration is determined separately.
    if (!res.testFlag(TTagEditResultItem::trLength))
        t.Duration = int32_t(GetMediaDuration(AFileName, t.TrackId));
    const QString art = AArtwork ? QString::fromLatin1(picture.data().toBase64()) : QString();
    const auto e = [](const QString &S) { return XMLEscape(S); };
    QString line = QStringLiteral("<File FN=\"%1\" Duration=\"%2\" Artist=\"%3\" Title=\"%4\" Album=\"%5\" Year=\"%6\" "
                                  "Genre=\"%7\" Comment=\"%8\" BPM=\"%9\" ")
                       .arg(e(AFileName))
                       .arg(t.Duration)
                       .arg(e(t.Artist), e(t.Title), e(t.Album), e(t.Year), e(t.Genre), e(t.Comment), e(t.BPM));
    line += QStringLiteral("Rating=\"%1\" Playcount=\"%2\" LastPlayed=\"%3\" Added=\"%4\" ")
                .arg(t.Rating)
                .arg(t.PlayCount)
                .arg(e(t.DateLastPlayed), e(t.DateAdded));
    // The names count from 1 and the array from 0: VcField[0] is UserField1 and VcField[4] is
    // UserField5.
    for (int i = 0; i < 5; ++i)
        line += QStringLiteral("UserField%1=\"%2\" ").arg(i + 1).arg(e(t.VcField[size_t(i)]));
    // Level is rounded to one decimal, always with ".": -3.46 is written as -3.5.
    line += QStringLiteral("TypeIdentifier=\"%1\" TagsList=\"%2\" Intro=\"%3\" Outro=\"%4\" FadeIn=\"%5\" FadeOut=\"%6\" "
                           "Mix=\"%7\" Level=\"%8\" Start=\"%9\" ")
                .arg(e(t.Identifier), e(t.TagsList))
                .arg(t.Intro)
                .arg(t.Outro)
                .arg(t.FadeIn)
                .arg(t.FadeOut)
                .arg(t.MixPoint)
                .arg(QString::number(t.Level, 'f', 1))
                .arg(t.CueIn);
    line += QStringLiteral("End=\"%1\" PlayedHistory=\"%2\" Artwork_Base64=\"%3\" HookIn=\"%4\" HookOut=\"%5\" />")
                .arg(t.CueOut)
                .arg(e(t.LastPlayedHistory), art)
                .arg(t.HookIn)
                .arg(t.HookOut);
    TRemoteXml xml;
    xml.Line(QStringLiteral("<TagInfo>"));
    xml.Line(line);
    xml.Line(QStringLiteral("</TagInfo>"));
    xml.Into(AAnswer);
}

// Only the attributes the element gives change; the rest keeps what the file holds.
void ApplyFileElement(const QXmlStreamAttributes &A, TPlaylistEntry &T)
{
    // A present but empty attribute clears the field: Title="" removes the title, while no Title
    // attribute keeps it.
    const auto text = [&](const char *N, QString &V) {
        if (A.hasAttribute(QLatin1String(N)))
            V = A.value(QLatin1String(N)).toString();
    };
    // Accepts whole numbers only. An empty value or "12.5" throws, which keeps WriteTag from
    // reaching its save, so one bad number means no change to the file at all.
    const auto number = [&](const char *N, int32_t &V) {
        if (!A.hasAttribute(QLatin1String(N)))
            return;
        bool ok = false;
        const int n = A.value(QLatin1String(N)).toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("%1 is no number").arg(QLatin1String(N)));
        V = n;
    };
    text("Artist", T.Artist);
    text("Title", T.Title);
    text("Album", T.Album);
    text("Year", T.Year);
    text("Genre", T.Genre);
    text("Comment", T.Comment);
    text("BPM", T.BPM);
    number("Rating", T.Rating);
    number("Playcount", T.PlayCount);
    // The Latin-1 copy of the name lives until the end of the statement, so the pointer stays
    // valid during the call.
    for (int i = 0; i < 5; ++i)
        text(QStringLiteral("UserField%1").arg(i + 1).toLatin1().constData(), T.VcField[size_t(i)]);
    text("TypeIdentifier", T.Identifier);
    text("TagsList", T.TagsList);
    number("Intro", T.Intro);
    number("Outro", T.Outro);
    number("FadeIn", T.FadeIn);
    number("FadeOut", T.FadeOut);
    number("Mix", T.MixPoint);
    number("Start", T.CueIn);
    // Duration, LastPlayed, Added, PlayedHistory and Artwork_Base64, which ReadTag also writes,
    // are not taken over from the element.
    number("End", T.CueOut);
    number("HookIn", T.HookIn);
    number("HookOut", T.HookOut);
    if (A.hasAttribute(QLatin1String("Level"))) {
        // "." whatever the locale, as Level is written.
        bool ok = false;
        const double level = QLocale::c().toDouble(A.value(QLatin1String("Level")).toString(), &ok);
        if (!ok)
            throw Exception(QStringLiteral("Level is no number"));
        T.Level = level;
    }
}

// Reads the current tags, lays the given attributes over them and saves the whole entry. The
// element is looked for before the file is opened for its tags, so data without one is answered
// with 400 and leaves the file alone.
void WriteTag(const QString &AFileName, const QString &AData, TRemoteAnswer &AAnswer)
{
    // The second argument is false here and in RemoveAddInfo, which change something, and true in
    // ReadTag, which only reads.
    if (!IsFileAccessAllowed(AFileName, false)) {
        PathNotAllowed(AAnswer);
        return;
    }
    QXmlStreamReader reader(AData);
    std::optional<QXmlStreamAttributes> file;
    // Stops at the first File element at any depth, so a bare one and one inside TagInfo both
    // work; further File elements are ignored. Broken XML ahead of it ends the loop with file
    // unset.
    while (!reader.atEnd() && !file)
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("File"))
            file = reader.attributes();
    if (!file) {
        AAnswer.Text(QStringLiteral("E009: Invalid value"), 400);
        return;
    }
    try {
        TPlaylistEntry t;
        // Has to come before ApplyFileElement: without the current values, attributes the client
        // left out would be saved as the defaults of a new entry.
        GetTrackInfo(AFileName, t, rfAddInfo, nullptr);
        ApplyFileElement(*file, t);
        if (!SaveTrackInfo(AFileName, t, sfTagsAndInfo))
            throw Exception(QStringLiteral("the tags could not be written"));
        AAnswer.Text(QStringLiteral("OK"));
    } catch (const std::exception &e) {
        AAnswer.Text(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), 500);
    }
}

// Deletes what the track database stores for the file; the tags in the file itself are not written
// here. Without a database the answer is 500 with the reason.
void RemoveAddInfo(const QString &AFileName, TRemoteAnswer &AAnswer)
{
    if (!IsFileAccessAllowed(AFileName, false)) {
        PathNotAllowed(AAnswer);
        return;
    }
    try {
        if (!dmSQLite)
            throw Exception(QStringLiteral("no track database"));
        dmSQLite->DelTrackParams(AFileName);
        AAnswer.Text(QStringLiteral("OK"));
    } catch (const std::exception &e) {
        AAnswer.Text(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), 500);
    }
}

void LibraryEdit(const TRemoteQuery &AQuery, TRemoteAnswer &AAnswer)
{
    if (AQuery.Value(QStringLiteral("type")) != QLatin1String("delete")) {
        AAnswer.Text(QStringLiteral("Invalid action"), 400);
        return;
    }
    // Without a database both ids become -1, so the request ends in the 404 below and the call
    // after it never meets a null dmSQLite.
    const int64_t track = dmSQLite ? dmSQLite->GetTrackId(AQuery.Value(QStringLiteral("fn")), false) : -1;
    const int32_t library = dmSQLite ? dmSQLite->LibraryGetIdByName(AQuery.Value(QStringLiteral("library"))) : -1;
    // One answer covers an unknown track, an unknown library and a missing database.
    if (track == -1 || library == -1) {
        AAnswer.Text(QStringLiteral("Library or track does not exist"), 404);
        return;
    }
    dmSQLite->LibraryDeleteTrack(library, track);
    AAnswer.Text(QStringLiteral("OK"));
}

} // namespace

// Returns true once the action's name is known, even if the answer is an error, and false with
// AAnswer untouched for any other name.
bool DispatchTagAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                       TRemoteAnswer &AAnswer)
{
    Q_UNUSED(ARemote);
    if (AAction == QLatin1String("readtag"))
        ReadTag(AQuery.Value(QStringLiteral("fn")), AQuery.Value(QStringLiteral("artwork")) == QLatin1String("1"), AAnswer);
    else if (AAction == QLatin1String("writetag"))
        WriteTag(AQuery.Value(QStringLiteral("fn")), AQuery.Value(QStringLiteral("data")), AAnswer);
    else if (AAction == QLatin1String("removeaddinfo"))
        RemoveAddInfo(AQuery.Value(QStringLiteral("fn")), AAnswer);
    else if (AAction == QLatin1String("cleartagcache")) {
        // Without a database there is no cache to purge, and the answer is OK as well.
        if (dmSQLite)
            dmSQLite->CachePurge();
        AAnswer.Text(QStringLiteral("OK"));
    } else if (AAction == QLatin1String("library_edit"))
        LibraryEdit(AQuery, AAnswer);
    else
        return false;
    return true;
}

} // namespace vc
