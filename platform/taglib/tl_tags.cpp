/*
 * Reads and writes the tags, front cover and audio properties of audio files through TagLib, and
 * reports results as TL_ codes. Both write calls go through EditCopy, which edits a locked
 * temporary copy, checks it and renames it over the track. For texts, WriteTagTo compares the
 * caller's record with what ReadFields gives, turns the differences into a TChange list and
 * applies it to the tags TagsOf selects; ReadsBack then holds the saved copy against that same
 * list. Reading opens the track directly and changes nothing. The TextFields table ties record
 * slots, property names and field indexes together for both directions.
 */
#include "platform/taglib/tl_tags.h"

#include "platform/taglib/tl_check.h"
#include "platform/taglib/tl_codepage.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <exception>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <ctime>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QRegularExpression>

namespace vc::taglib {

namespace {

// Separates several artists inside the record's one artist text. ReadFields joins with it and
// ChangesOf splits on it, so the two must agree: artists A and B travel as "A", U+0007, "B". An
// ordinary separator such as a semicolon could be part of an artist's name.
constexpr char16_t ArtistJoiner = u'\u0007';

QString FromTL(const TagLib::String &S)
{
    // The true asks TagLib for UTF-8. The pointer leads into the TagLib string's own buffer, so
    // the text is copied into the QString at once and the pointer is not kept.
    return QString::fromUtf8(S.toCString(true));
}

TagLib::String ToTL(const QString &S)
{
    return TagLib::String(S.toUtf8().constData(), TagLib::String::UTF8);
}

QString FromBSTR(BSTR S)
{
    return QString::fromUtf16(S, qsizetype(SysStringLen(S)));
}

BSTR ToBSTR(const QString &S)
{
    // A field without text goes out as null, so the reader of the record cannot tell a missing
    // field from an empty one. Other texts are new allocations that pass to the caller.
    if (S.isEmpty())
        return nullptr;
    return SysAllocStringLen(reinterpret_cast<const char16_t *>(S.utf16()), uint32_t(S.size()));
}

QByteArray FromByteVector(const TagLib::ByteVector &V)
{
    // Makes a deep copy, which is what lets picture bytes outlive the TagLib file they came from.
    return QByteArray(V.data(), qsizetype(V.size()));
}

TagLib::ByteVector ToByteVector(const QByteArray &A)
{
    return TagLib::ByteVector(A.constData(), unsigned(A.size()));
}

// Multiple values of one field: artists keep each value apart, the others read as one text.
QString JoinValues(const TagLib::StringList &L, const QString &ASep)
{
    QStringList parts;
    for (const auto &s : L)
        parts << FromTL(s);
    return parts.join(ASep);
}

QString Prop(const TagLib::PropertyMap &P, const char *AKey, const QString &ASep = QStringLiteral("; "))
{
    auto it = P.find(AKey);
    // A missing property and one with an empty value both come back as empty text; callers use
    // that to decide on a fallback.
    return it == P.end() ? QString() : JoinValues(it->second, ASep);
}

TagLib::FileName EncodeName(const QString &AFileName, QByteArray &AStore)
{
    // TagLib takes the name as a plain char pointer here, so the encoded bytes live in the
    // caller's AStore. It must stay alive and unchanged for as long as the returned pointer is
    // used.
    AStore = QFile::encodeName(AFileName);
    return AStore.constData();
}

// The file behind a reference, or an empty reference with the failure code in ACode.
TagLib::FileRef OpenFile(const QString &AFileName, bool AReadProperties, int32_t &ACode)
{
    // Folders and unreadable files are turned away before TagLib sees them. On success the
    // returned reference owns the TagLib file: a pointer taken from ref.file(), and the tags and
    // pictures under it, are valid only while some copy of that reference lives.
    QFileInfo fi(AFileName);
    if (!fi.isFile() || !fi.isReadable()) {
        ACode = TL_E_OPEN;
        return {};
    }
    QByteArray store;
    TagLib::FileRef ref(EncodeName(AFileName, store), AReadProperties,
                        TagLib::AudioProperties::Average);
    if (!ref.file()) {
        // A known extension whose content TagLib could not take is a broken file.
        const TagLib::StringList known = TagLib::FileRef::defaultFileExtensions();
        // The extension decides the code: a damaged "song.mp3" gives TL_E_OPEN because mp3 is in
        // TagLib's list, while "notes.txt" gives TL_E_UNSUPPORTED. The suffix is lowered first, so
        // "SONG.MP3" is treated the same way.
        ACode = known.contains(ToTL(fi.suffix().toLower())) ? TL_E_OPEN : TL_E_UNSUPPORTED;
        return {};
    }
    if (!ref.file()->isValid()) {
        ACode = TL_E_OPEN;
        return {};
    }
    ACode = TL_OK;
    return ref;
}

// --- pictures --------------------------------------------------------------------------

QByteArray PictureFromID3v2(TagLib::ID3v2::Tag *T)
{
    if (!T)
        return {};
    // Prefers the picture marked as front cover wherever it stands in the tag, and otherwise falls
    // back to the first picture of another type. With a back cover followed by a front cover, the
    // second one is returned.
    const auto frames = T->frameList("APIC");
    TagLib::ID3v2::AttachedPictureFrame *first = nullptr;
    for (auto *f : frames) {
        // A frame can carry the APIC id without being parsed into a picture frame; the cast gives
        // null for it and it is skipped.
        auto *pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(f);
        if (!pic)
            continue;
        if (pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            return FromByteVector(pic->picture());
        if (!first)
            first = pic;
    }
    return first ? FromByteVector(first->picture()) : QByteArray();
}

QByteArray PictureFromFLACList(const TagLib::List<TagLib::FLAC::Picture *> &L)
{
    // Follows the same rule as PictureFromID3v2: front cover first, else the first picture in the
    // list.
    TagLib::FLAC::Picture *first = nullptr;
    for (auto *p : L) {
        if (p->type() == TagLib::FLAC::Picture::FrontCover)
            return FromByteVector(p->data());
        if (!first)
            first = p;
    }
    return first ? FromByteVector(first->data()) : QByteArray();
}

QByteArray PictureFromAPE(TagLib::APE::Tag *T)
{
    if (!T)
        return {};
    const auto &items = T->itemListMap();
    auto it = items.find("COVER ART (FRONT)");
    if (it == items.end())
        return {};
    // A file name, one zero byte, then the picture.
    const TagLib::ByteVector v = it->second.binaryData();
    // For "cover.jpg", a zero byte and then the image, the zero is at index 9 and the picture
    // starts at index 10. Without a zero byte there is no telling where the image begins, so the
    // result is empty.
    const int z = v.find('\0');
    return z < 0 ? QByteArray() : FromByteVector(v.mid(unsigned(z) + 1));
}

QByteArray ReadPicture(TagLib::File *F)
{
    // The container type decides where the picture is looked for, since each format stores it
    // differently. A type without a branch here gives an empty result, the same as a file without
    // a picture.
    if (auto *f = dynamic_cast<TagLib::MPEG::File *>(F))
        return PictureFromID3v2(f->ID3v2Tag());
    if (auto *f = dynamic_cast<TagLib::FLAC::File *>(F)) {
        // A FLAC file can hold pictures in three places. They are tried in turn: the file's own
        // picture blocks, then the Vorbis comment, then an ID3v2 tag, and a later place counts
        // only when the earlier ones gave no bytes.
        QByteArray p = PictureFromFLACList(f->pictureList());
        if (p.isEmpty() && f->xiphComment())
            p = PictureFromFLACList(f->xiphComment()->pictureList());
        if (p.isEmpty())
            p = PictureFromID3v2(f->ID3v2Tag());
        return p;
    }
    if (auto *f = dynamic_cast<TagLib::Ogg::Vorbis::File *>(F))
        return f->tag() ? PictureFromFLACList(f->tag()->pictureList()) : QByteArray();
    if (auto *f = dynamic_cast<TagLib::Ogg::Opus::File *>(F))
        return f->tag() ? PictureFromFLACList(f->tag()->pictureList()) : QByteArray();
    if (auto *f = dynamic_cast<TagLib::MP4::File *>(F)) {
        if (!f->tag() || !f->tag()->contains("covr"))
            return {};
        const auto covers = f->tag()->item("covr").toCoverArtList();
        // MP4 covers carry no picture type, so the first one stands for the front cover.
        return covers.isEmpty() ? QByteArray() : FromByteVector(covers.front().data());
    }
    if (auto *f = dynamic_cast<TagLib::ASF::File *>(F)) {
        if (!f->tag())
            return {};
        const auto &attrs = f->tag()->attributeListMap();
        auto it = attrs.find("WM/Picture");
        if (it == attrs.end())
            return {};
        QByteArray first;
        for (const auto &a : it->second) {
            // Attributes that do not parse as a picture are skipped. As for the other formats, a
            // front cover ends the search and the first usable picture is kept as the fallback.
            const TagLib::ASF::Picture pic = a.toPicture();
            if (!pic.isValid())
                continue;
            if (pic.type() == TagLib::ASF::Picture::FrontCover)
                return FromByteVector(pic.picture());
            if (first.isEmpty())
                first = FromByteVector(pic.picture());
        }
        return first;
    }
    if (auto *f = dynamic_cast<TagLib::RIFF::WAV::File *>(F))
        return f->hasID3v2Tag() ? PictureFromID3v2(f->ID3v2Tag()) : QByteArray();
    if (auto *f = dynamic_cast<TagLib::TrueAudio::File *>(F))
        return PictureFromID3v2(f->ID3v2Tag());
    if (auto *f = dynamic_cast<TagLib::APE::File *>(F))
        return PictureFromAPE(f->APETag());
    if (auto *f = dynamic_cast<TagLib::MPC::File *>(F))
        return PictureFromAPE(f->APETag());
    if (auto *f = dynamic_cast<TagLib::WavPack::File *>(F))
        return PictureFromAPE(f->APETag());
    return {};
}

void ReplaceID3v2Cover(TagLib::ID3v2::Tag *T, const QByteArray &APicture)
{
    // The loop walks its own list because removeFrame changes the tag's list underneath it. Only
    // front covers are removed, and the true also deletes the frame; back covers, artist photos
    // and the like stay in the tag.
    const auto frames = T->frameList("APIC");
    for (auto *f : frames) {
        auto *pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(f);
        if (pic && pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            T->removeFrame(f, true);
    }
    // An empty picture means removal only: the old front cover is gone and no new one is added.
    if (APicture.isEmpty())
        return;
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setMimeType(ToTL(PictureMimeType(APicture)));
    frame->setPicture(ToByteVector(APicture));
    // The tag takes ownership of the frame here, so it must not be deleted by this code.
    T->addFrame(frame);
}

TagLib::FLAC::Picture *NewFLACPicture(const QByteArray &APicture)
{
    // The caller receives ownership and hands it on at once: addPicture on a FLAC file or a Vorbis
    // comment takes the picture over and deletes it later.
    auto *p = new TagLib::FLAC::Picture;
    p->setType(TagLib::FLAC::Picture::FrontCover);
    p->setMimeType(ToTL(PictureMimeType(APicture)));
    p->setData(ToByteVector(APicture));
    return p;
}

// The front covers of a picture list. The list itself must not outlive this call: a copy
// of an owning TagLib list would delete the pictures a second time.
std::vector<TagLib::FLAC::Picture *> FrontCovers(const TagLib::List<TagLib::FLAC::Picture *> &L)
{
    std::vector<TagLib::FLAC::Picture *> out;
    for (auto *p : L)
        if (p->type() == TagLib::FLAC::Picture::FrontCover)
            out.push_back(p);
    return out;
}

void ReplaceXiphCover(TagLib::Ogg::XiphComment *X, const QByteArray &APicture)
{
    // FrontCovers returns plain pointers, so removing pictures from the comment does not disturb
    // this loop. The true deletes each removed picture, after which its pointer must not be used
    // again.
    for (auto *p : FrontCovers(X->pictureList()))
        X->removePicture(p, true);
    if (!APicture.isEmpty())
        X->addPicture(NewFLACPicture(APicture));
}

TagLib::MP4::CoverArt::Format MP4Format(const QByteArray &APicture)
{
    // MP4 stores a format number instead of a MIME text, so the detected type is mapped. Data that
    // PictureMimeType does not recognise ends up as JPEG here too.
    const QString mime = PictureMimeType(APicture);
    if (mime == QLatin1String("image/png"))
        return TagLib::MP4::CoverArt::PNG;
    if (mime == QLatin1String("image/bmp"))
        return TagLib::MP4::CoverArt::BMP;
    if (mime == QLatin1String("image/gif"))
        return TagLib::MP4::CoverArt::GIF;
    return TagLib::MP4::CoverArt::JPEG;
}

// --- MP3 files also carry an APE tag of ours; only ID3 tags are ever written here -----

bool SaveMPEG(TagLib::MPEG::File *F)
{
    // The ID3v2 tag is always saved, ID3v1 only when the file already has one, so a write does not
    // add an old-style tag. StripNone leaves tags outside this selection, such as an APE tag, in
    // the file. DoNotDuplicate keeps TagLib from filling one ID3 version from the other, which
    // could bring back a field that was just cleared.
    int tags = TagLib::MPEG::File::ID3v2;
    if (F->hasID3v1Tag())
        tags |= TagLib::MPEG::File::ID3v1;
    return F->save(tags, TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
}

// The leading number of a date text ("1999-05-12" gives 1999).
uintptr_t YearOf(const TagLib::PropertyMap &P)
{
    auto it = P.find("DATE");
    if (it == P.end() || it->second.isEmpty())
        return 0;
    const QString s = FromTL(it->second.front()).trimmed();
    int n = 0;
    // Only digits at the very start count, so "May 1999" gives 0, the same as no date. A number
    // too large for the conversion also gives 0.
    while (n < s.size() && s.at(n).isDigit())
        ++n;
    return n ? uintptr_t(s.left(n).toULongLong()) : 0;
}

uintptr_t TrackOf(const TagLib::PropertyMap &P)
{
    // Takes the digits before the first other character: "3/12" gives 3 and "07" gives 7. A
    // missing or non-numeric text gives 0, which the rest of the code treats as no track number.
    auto it = P.find("TRACKNUMBER");
    if (it == P.end() || it->second.isEmpty())
        return 0;
    const QString s = FromTL(it->second.front()).trimmed();
    int n = 0;
    while (n < s.size() && s.at(n).isDigit())
        ++n;
    return n ? uintptr_t(s.left(n).toULongLong()) : 0;
}

// The publisher lives under "LABEL" (ID3v2 TPUB, MP4, ASF); Vorbis comments written by
// other programs may use "PUBLISHER" or "ORGANIZATION" instead.
const char *PublisherKey(const TagLib::PropertyMap &P)
{
    // The first key present wins, and both reading and writing use it. A Vorbis file with only
    // ORGANIZATION therefore gets its new publisher there, instead of a second, conflicting LABEL
    // field next to the old one.
    for (const char *k : {"LABEL", "PUBLISHER", "ORGANIZATION"})
        if (P.contains(k))
            return k;
    return "LABEL";
}

// The text fields of the record, with the property each one is written to.
struct TTextField
{
    // A pointer to member: the record itself holds a pointer to the caller's BSTR, and this says
    // which one of the record's pointers belongs to the row.
    BSTR *TTaggerData::*Slot;
    const char *Key; // null: the publisher's key of the file
};

// The position of a row is the field's index in TFields::Text and in TChange::Field. ReadFields,
// ChangesOf and ReadTag all loop over this table, so a new row reaches them by itself. The native
// name tables of ID3v2, MP4 and ASF further down are separate and need their own entry where a
// format has a special name for the key.
const TTextField TextFields[] = {
    {&TTaggerData::artist, "ARTIST"},
    {&TTaggerData::album, "ALBUM"},
    {&TTaggerData::title, "TITLE"},
    {&TTaggerData::genre, "GENRE"},
    {&TTaggerData::comment, "COMMENT"},
    {&TTaggerData::replaygain_t, "REPLAYGAIN_TRACK_GAIN"},
    {&TTaggerData::replaygain_a, "REPLAYGAIN_ALBUM_GAIN"},
    {&TTaggerData::publisher, nullptr},
    {&TTaggerData::albumartist, "ALBUMARTIST"},
    {&TTaggerData::lyrics, "LYRICS"},
    {&TTaggerData::composer, "COMPOSER"},
    {&TTaggerData::copyright, "COPYRIGHT"},
    {&TTaggerData::bpm, "BPM"},
};
constexpr int TextFieldCount = int(std::size(TextFields));

// A file's fields as ReadTag gives them.
struct TFields
{
    QString Text[TextFieldCount];
    uintptr_t Year = 0, Track = 0;
};

TFields ReadFields(TagLib::File *F, const TagLib::PropertyMap &P)
{
    TFields r;
    TagLib::Tag *tag = F->tag();
    for (int i = 0; i < TextFieldCount; ++i) {
        const char *key = TextFields[i].Key ? TextFields[i].Key : PublisherKey(P);
        const QString k = QLatin1String(key);
        // Artists come from the properties first because these keep the values apart, whereas the
        // basic tag accessor returns one merged text. That accessor serves only as a fallback when
        // the properties have no artist.
        if (k == u"ARTIST") {
            r.Text[i] = Prop(P, key, QString(ArtistJoiner));
            if (r.Text[i].isEmpty() && tag)
                r.Text[i] = FromTL(tag->artist());
        } else if (k == u"ALBUM" || k == u"TITLE" || k == u"GENRE" || k == u"COMMENT") {
            if (tag)
                r.Text[i] = FromTL(k == u"ALBUM" ? tag->album()
                                   : k == u"TITLE" ? tag->title()
                                   : k == u"GENRE" ? tag->genre()
                                                   : tag->comment());
            // A WAV's main tag is its ID3v2 one; a file with only RIFF INFO has the
            // fields in the merged properties alone.
            if (r.Text[i].isEmpty())
                r.Text[i] = Prop(P, key);
        } else {
            r.Text[i] = Prop(P, key);
        }
    }
    // The tag's own number is used when it is not zero; otherwise the number is parsed from the
    // property text. Zero after both steps means the file has none.
    r.Year = tag ? uintptr_t(tag->year()) : 0;
    r.Track = tag ? uintptr_t(tag->track()) : 0;
    if (!r.Year)
        r.Year = YearOf(P);
    if (!r.Track)
        r.Track = TrackOf(P);
    return r;
}

// One property to set (no values: to remove).
struct TChange
{
    // TagLib's property name, such as "ALBUMARTIST". Each Set function translates it into the name
    // its own tag format uses.
    TagLib::String Key;
    TagLib::StringList Values;
    QString Expect;    // what ReadTag is to give afterwards (texts), as the changed tags read in memory
    int Field = -1;    // index into TextFields; -1 for the year and track number
    // For the year and track number, first the value to write, with 0 meaning removal. WriteTagTo
    // then replaces it with what the changed tags give, and ReadsBack compares against that.
    uintptr_t Number = 0;
};

// The fields of the record that differ from the file's: only those are written, so every
// other frame, item, atom and attribute stays exactly as it was.
QList<TChange> ChangesOf(const TTaggerData &D, const TagLib::PropertyMap &P, const TFields &ACurrent)
{
    QList<TChange> out;
    for (int i = 0; i < TextFieldCount; ++i) {
        BSTR *slot = D.*TextFields[i].Slot;
        // A null slot means the caller leaves this field alone. That differs from a slot holding
        // an empty text, which asks for the field to be removed.
        if (!slot)
            continue;
        const QString v = FromBSTR(*slot);
        if (v == ACurrent.Text[i])
            continue;
        TChange c;
        c.Key = TextFields[i].Key ? TextFields[i].Key : PublisherKey(P);
        c.Field = i;
        if (c.Key == "ARTIST") {
            // Empty parts are dropped, so a doubled or trailing separator does not produce a blank
            // artist. If nothing remains, Values is empty and the artist is removed.
            for (const QString &part : v.split(ArtistJoiner, Qt::SkipEmptyParts))
                c.Values.append(ToTL(part));
        } else if (!v.isEmpty()) {
            c.Values.append(ToTL(v));
        }
        out << c;
    }
    // A full date or a "track/total" text stays when its number is unchanged.
    if (D.year && *D.year != YearOf(P)) {
        TChange c;
        c.Key = "DATE";
        c.Number = *D.year;
        if (*D.year)
            c.Values.append(TagLib::String::number(int(*D.year)));
        out << c;
    }
    // "3/12" compared with 3 is no change. With 4, the new text is "4" and the total goes, except
    // in MP4 files, where SetMP4 carries the total over.
    if (D.tracknumber && *D.tracknumber != TrackOf(P)) {
        TChange c;
        c.Key = "TRACKNUMBER";
        c.Number = *D.tracknumber;
        if (*D.tracknumber)
            c.Values.append(TagLib::String::number(int(*D.tracknumber)));
        out << c;
    }
    return out;
}

// --- one property, set at the level of each tag format ---------------------------------

const char *const ID3v2Keys[][2] = {
    {"ARTIST", "TPE1"}, {"ALBUM", "TALB"},       {"TITLE", "TIT2"},     {"GENRE", "TCON"},
    {"DATE", "TDRC"},   {"TRACKNUMBER", "TRCK"}, {"LABEL", "TPUB"},     {"ALBUMARTIST", "TPE2"},
    {"COMPOSER", "TCOM"}, {"COPYRIGHT", "TCOP"}, {"BPM", "TBPM"},
};

// Whether a frame holds the property, as TagLib names the frames it makes from it.
bool FrameHolds(TagLib::ID3v2::Frame *F, const TagLib::String &AKey)
{
    const TagLib::ByteVector id = F->frameID();
    // User text frames share one frame id, so their description tells them apart. It is raised to
    // upper case first: a frame described as "replaygain_track_gain" matches REPLAYGAIN_TRACK_GAIN
    // and is replaced rather than doubled.
    if (auto *t = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(F))
        return t->description().upper() == AKey;
    // Only the comment without a description is the file's plain comment. Comments with a
    // description are kept, since other programs store their own data in them; the lyrics check
    // below works the same way.
    if (auto *c = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(F))
        return AKey == "COMMENT" && c->description().isEmpty();
    if (auto *l = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(F))
        return AKey == "LYRICS" && l->description().isEmpty();
    // The remaining keys each stand for one frame id: ARTIST matches TPE1 and nothing else. A key
    // that is not in the table matches no ordinary frame.
    for (const auto &k : ID3v2Keys)
        if (AKey == k[0])
            return id == k[1];
    return false;
}

void SetID3v2(TagLib::ID3v2::Tag *T, const TChange &C)
{
    // pointers, not a copy of the owning list: a copy would delete the frames once more
    std::vector<TagLib::ID3v2::Frame *> gone;
    // Matching frames are collected first and removed afterwards, because removeFrame edits the
    // very list this loop walks.
    for (auto *f : T->frameList())
        if (FrameHolds(f, C.Key))
            gone.push_back(f);
    for (auto *f : gone)
        T->removeFrame(f, true);
    // The old frames are already gone, so an empty value list simply leaves the property absent.
    // The tag owns the new frame.
    if (!C.Values.isEmpty())
        T->addFrame(TagLib::ID3v2::Frame::createTextualFrame(C.Key, C.Values));
}

void SetXiph(TagLib::Ogg::XiphComment *T, const TChange &C)
{
    // The old fields go first and each value is then added with replace set to false. With true,
    // every artist added would wipe out the one before it and only the last would remain.
    T->removeFields(C.Key);
    for (const auto &v : C.Values)
        T->addField(C.Key, v, false);
}

void SetApe(TagLib::APE::Tag *T, const TChange &C)
{
    // APE tags use their own item names for these three properties. Under the property name, the
    // new value would stand beside the old item instead of replacing it.
    TagLib::String key = C.Key;
    if (key == "TRACKNUMBER")
        key = "TRACK";
    else if (key == "DATE")
        key = "YEAR";
    else if (key == "ALBUMARTIST")
        key = "ALBUM ARTIST";
    T->removeItem(key);
    if (!C.Values.isEmpty())
        T->setItem(key, TagLib::APE::Item(key, C.Values));
}

const char *const MP4Keys[][2] = {
    {"TITLE", "\251nam"},   {"ARTIST", "\251ART"},  {"ALBUM", "\251alb"},     {"GENRE", "\251gen"},
    {"COMMENT", "\251cmt"}, {"DATE", "\251day"},    {"ALBUMARTIST", "aART"}, {"COMPOSER", "\251wrt"},
    {"COPYRIGHT", "cprt"},  {"LYRICS", "\251lyr"}, {"TRACKNUMBER", "trkn"},  {"BPM", "tmpo"},
};

void SetMP4(TagLib::MP4::Tag *T, const TChange &C)
{
    TagLib::String atom = "----:com.apple.iTunes:" + C.Key;
    for (const auto &k : MP4Keys)
        if (C.Key == k[0])
            atom = TagLib::String(k[1], TagLib::String::Latin1);
    if (atom == "trkn") {
        // Track number and total share one atom, so the total is read before the atom is replaced:
        // changing track 3 of 12 to 5 stores 5 and 12. Number 0 removes the atom and the total
        // with it.
        const int total = T->contains("trkn") ? T->item("trkn").toIntPair().second : 0;
        if (C.Number)
            T->setItem(atom, TagLib::MP4::Item(int(C.Number), total));
        else
            T->removeItem(atom);
        return;
    }
    // A genre can also be stored by number in this second atom. It goes as well, so that it cannot
    // contradict the new text or outlive a removal.
    if (C.Key == "GENRE")
        T->removeItem("gnre");
    T->removeItem(atom);
    if (C.Values.isEmpty())
        return;
    // The tempo atom holds an integer, not text, so the value is converted. The other atoms take
    // the whole value list.
    if (atom == "tmpo")
        T->setItem(atom, TagLib::MP4::Item(C.Values.front().toInt()));
    else
        T->setItem(atom, TagLib::MP4::Item(C.Values));
}

const char *const AsfKeys[][2] = {
    {"ALBUM", "WM/AlbumTitle"},     {"GENRE", "WM/Genre"},          {"DATE", "WM/Year"},
    {"TRACKNUMBER", "WM/TrackNumber"}, {"LABEL", "WM/Publisher"},   {"ALBUMARTIST", "WM/AlbumArtist"},
    {"COMPOSER", "WM/Composer"},    {"LYRICS", "WM/Lyrics"},        {"BPM", "WM/BeatsPerMinute"},
    {"REPLAYGAIN_TRACK_GAIN", "ReplayGain/Track"}, {"REPLAYGAIN_ALBUM_GAIN", "ReplayGain/Album"},
};

void SetAsf(TagLib::ASF::Tag *T, const TChange &C)
{
    // These four fields hold a single text each in ASF, so several values have to be joined:
    // artists A and B are stored as "A; B". An empty value list joins to an empty text, which
    // clears the field.
    const TagLib::String joined = C.Values.toString("; ");
    if (C.Key == "TITLE")
        return T->setTitle(joined);
    if (C.Key == "ARTIST")
        return T->setArtist(joined);
    if (C.Key == "COMMENT")
        return T->setComment(joined);
    if (C.Key == "COPYRIGHT")
        return T->setCopyright(joined);
    TagLib::String name = C.Key;
    for (const auto &k : AsfKeys)
        if (C.Key == k[0])
            name = k[1];
    // The remaining fields are attributes, and an attribute may occur several times. The old ones
    // are removed first, then one is added per value.
    T->removeItem(name);
    for (const auto &v : C.Values)
        T->addAttribute(name, TagLib::ASF::Attribute(v));
}

// Tags with the basic fields only (ID3v1, RIFF INFO).
void SetBasic(TagLib::Tag *T, const TChange &C)
{
    // An empty value list gives an empty text and Number is 0 for a removed year or track, so the
    // setters also do the clearing. Keys without a branch, such as COMPOSER, are ignored because
    // this interface has no place for them.
    const TagLib::String v = C.Values.toString(" ");
    if (C.Key == "TITLE")
        T->setTitle(v);
    else if (C.Key == "ARTIST")
        T->setArtist(v);
    else if (C.Key == "ALBUM")
        T->setAlbum(v);
    else if (C.Key == "COMMENT")
        T->setComment(v);
    else if (C.Key == "GENRE")
        T->setGenre(v);
    else if (C.Key == "DATE")
        T->setYear(unsigned(C.Number));
    else if (C.Key == "TRACKNUMBER")
        T->setTrack(unsigned(C.Number));
}

void SetKey(TagLib::Tag *T, const TChange &C)
{
    // The actual type of the tag picks the writer. ID3v1 and RIFF INFO tags match none of the
    // casts and end up in SetBasic.
    if (auto *t = dynamic_cast<TagLib::ID3v2::Tag *>(T))
        SetID3v2(t, C);
    else if (auto *t = dynamic_cast<TagLib::Ogg::XiphComment *>(T))
        SetXiph(t, C);
    else if (auto *t = dynamic_cast<TagLib::APE::Tag *>(T))
        SetApe(t, C);
    else if (auto *t = dynamic_cast<TagLib::MP4::Tag *>(T))
        SetMP4(t, C);
    else if (auto *t = dynamic_cast<TagLib::ASF::Tag *>(T))
        SetAsf(t, C);
    else
        SetBasic(T, C);
}

// The tags of a file a write changes; empty for a type not known here.
std::vector<TagLib::Tag *> TagsOf(TagLib::File *F)
{
    // The true creates the ID3v2 tag when the file has none. An ID3v1 tag is included only when
    // present; it must change along with the main tag, or a cleared title could still be read from
    // it.
    if (auto *f = dynamic_cast<TagLib::MPEG::File *>(F)) {
        std::vector<TagLib::Tag *> t{f->ID3v2Tag(true)};
        if (f->hasID3v1Tag())
            t.push_back(f->ID3v1Tag());
        return t;
    }
    if (auto *f = dynamic_cast<TagLib::FLAC::File *>(F))
        return {f->xiphComment(true)};
    if (auto *f = dynamic_cast<TagLib::Ogg::Vorbis::File *>(F))
        return {f->tag()};
    if (auto *f = dynamic_cast<TagLib::Ogg::Opus::File *>(F))
        return {f->tag()};
    if (auto *f = dynamic_cast<TagLib::MP4::File *>(F))
        return {f->tag()};
    if (auto *f = dynamic_cast<TagLib::ASF::File *>(F))
        return {f->tag()};
    // A WAV can hold the same fields in both tags, so both are changed. Otherwise the INFO tag
    // would keep the old value and show it once the ID3v2 field is empty.
    if (auto *f = dynamic_cast<TagLib::RIFF::WAV::File *>(F))
        return {f->ID3v2Tag(), f->InfoTag()};
    if (auto *f = dynamic_cast<TagLib::RIFF::AIFF::File *>(F))
        return {f->tag()};
    // These types share one pattern: a main tag, created if needed, and an ID3v1 tag behind it if
    // the file has one. A type that matches none of the casts leaves the list empty, which sends
    // WriteTagTo to the property interface.
    std::vector<TagLib::Tag *> t;
    TagLib::Tag *v1 = nullptr;
    if (auto *f = dynamic_cast<TagLib::TrueAudio::File *>(F)) {
        t.push_back(f->ID3v2Tag(true));
        v1 = f->hasID3v1Tag() ? f->ID3v1Tag() : nullptr;
    } else if (auto *f = dynamic_cast<TagLib::APE::File *>(F)) {
        t.push_back(f->APETag(true));
        v1 = f->hasID3v1Tag() ? f->ID3v1Tag() : nullptr;
    } else if (auto *f = dynamic_cast<TagLib::MPC::File *>(F)) {
        t.push_back(f->APETag(true));
        v1 = f->hasID3v1Tag() ? f->ID3v1Tag() : nullptr;
    } else if (auto *f = dynamic_cast<TagLib::WavPack::File *>(F)) {
        t.push_back(f->APETag(true));
        v1 = f->hasID3v1Tag() ? f->ID3v1Tag() : nullptr;
    }
    if (v1)
        t.push_back(v1);
    return t;
}

// Whether TagLib holds every item atom of an MP4 file's tag: a save writes back only the
// items it holds, and it drops a duplicate or an atom it cannot parse.
bool ReadInFull(TagLib::File *F, const QString &AFileName)
{
    auto *mp4 = dynamic_cast<TagLib::MP4::File *>(F);
    if (!mp4 || !mp4->tag())
        return true;
    // With 12 item atoms in the file but 11 items in TagLib's map, saving would lose one, so the
    // answer is false. A negative count means there is no count to compare and the file passes, as
    // do formats other than MP4.
    const int atoms = MP4ItemAtoms(AFileName);
    return atoms < 0 || atoms == int(mp4->tag()->itemMap().size());
}

// Whether the written copy reads back with the new values.
bool ReadsBack(const QString &ACopy, const QList<TChange> &AChanges)
{
    int32_t code;
    // Opens the copy afresh, so the comparison sees what is on disk and not the tags still held in
    // memory by the writer.
    TagLib::FileRef ref = OpenFile(ACopy, false, code);
    if (!ref.file())
        return false;
    const TagLib::PropertyMap p = ref.file()->properties();
    const TFields now = ReadFields(ref.file(), p);
    for (const TChange &c : AChanges) {
        if (c.Field >= 0) {
            // Expect is compared rather than the text the caller passed, because a tag format may
            // store a value in another form, as with joined artists in ASF.
            if (now.Text[c.Field] != c.Expect)
                return false;
        } else if ((c.Key == "DATE" ? YearOf(p) : TrackOf(p)) != c.Number) {
            return false;
        }
    }
    return true;
}

// Rewrites a file through a temporary copy in its folder: AEdit changes the copy, which
// replaces the file only once it is complete and has passed its checks, so a failure
// half-way never leaves a broken audio file behind. A file whose tags TagLib cannot read in
// full is not written at all: TagLib writes back only what it read. The copy must keep the
// file's audio (the same payload bytes) and pass AVerify.
int32_t EditCopy(const QString &AFileName, const std::function<int32_t(const QString &ACopy)> &AEdit,
                 const std::function<bool(const QString &ACopy)> &AVerify = {})
{
    const QFileInfo fi(AFileName);
    if (!fi.isFile() || !fi.isReadable())
        return TL_E_OPEN;
    if (!fi.isWritable())
        return TL_E_SAVE;
    // Symbolic links are resolved first. The copy is then made beside the real file and the rename
    // replaces that file, leaving the link in place.
    const QFileInfo target(fi.canonicalFilePath());
    if (!IncompleteTagReason(target.filePath()).isEmpty())
        return TL_E_INCOMPLETE;
    // Taken before anything is edited, to be compared with the copy's digest later. An empty
    // digest means there is nothing to compare, and that check is then skipped.
    const QByteArray audio = AudioPayloadDigest(target.filePath());
    QFile src(target.filePath());
    if (!src.open(QIODevice::ReadOnly))
        return TL_E_OPEN;
    // Copies a killed writer left here go first; ours is locked until it is done, so a
    // later sweep never takes it.
    RemoveStaleTagCopies(target.absolutePath(), StaleCopyGraceSeconds);
    // The copy keeps the extension: it tells TagLib the file's type.
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.vctag-XXXXXX.") + target.suffix());
    if (!tmp.open())
        return TL_E_SAVE;
    // A duplicate keeps the lock when the copy's own handle is closed for TagLib.
    const int lockFd = ::fcntl(tmp.handle(), F_DUPFD_CLOEXEC, 0);
    // Closes the duplicate on every way out of the function. The lock belongs to the open file
    // that both handles share, so it lasts until this last handle closes, which is after the
    // rename on success.
    struct TFd
    {
        int Fd;
        ~TFd()
        {
            if (Fd >= 0)
                ::close(Fd);
        }
    } lockHolder{lockFd};
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX | LOCK_NB) != 0)
        return TL_E_SAVE;
    for (;;) {
        // Copies in pieces of 1 MiB (1 << 20 is 1,048,576 bytes), so a large file does not have to
        // fit in memory. An empty piece means the end or a read error; the check of src.error()
        // after the loop tells the two apart.
        const QByteArray chunk = src.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (tmp.write(chunk) != chunk.size())
            return TL_E_SAVE;
    }
    if (src.error() != QFileDevice::NoError || !tmp.flush())
        return TL_E_SAVE;
    const QString copy = tmp.fileName();
    tmp.close();
    // TagLib opens the copy by name, so the data had to be flushed before this. On this and every
    // other early return, tmp still removes its file and the track keeps its old content.
    const int32_t rc = AEdit(copy);
    if (rc != TL_OK)
        return rc;
    // The audio check runs before the caller's own check. If either fails, the copy is dropped and
    // the track is not touched.
    if ((!audio.isEmpty() && AudioPayloadDigest(copy) != audio) || (AVerify && !AVerify(copy)))
        return TL_E_VERIFY;
    const QByteArray c = QFile::encodeName(copy);
    // The copy's data is forced to disk before the rename. Without this, a power loss shortly
    // afterwards could leave the track's name on a file whose content was not yet written.
    const int fd = ::open(c.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        return TL_E_SAVE;
    }
    ::close(fd);
    // QTemporaryFile creates files that only their owner can use. The track's permissions are set
    // before the rename, so the track does not appear under its own name with narrower ones.
    QFile::setPermissions(copy, src.permissions());
    // Copy and track are in the same folder, so rename replaces the track in one step and a reader
    // sees either the old file or the new one.
    if (::rename(c.constData(), QFile::encodeName(target.filePath()).constData()) != 0)
        return TL_E_SAVE;
    // The copy has become the track and its temporary name is gone, so tmp must no longer try to
    // remove it.
    tmp.setAutoRemove(false);
    return TL_OK;
}

template <class F> int32_t Guard(F &&AFunc)
{
    // Runs before TagLib reads a tag in each guarded call. Standard exceptions are then turned
    // into TL_E_INTERNAL, so the callers of the public functions get a code instead.
    EnsureCodePageHandlers();
    try {
        return AFunc();
    } catch (const std::exception &) {
        return TL_E_INTERNAL;
    }
}

// The tag changes of WriteTag on one file; AChanges gets what was changed.
int32_t WriteTagTo(const QString &AFileName, const TTaggerData *data, QList<TChange> &AChanges)
{
    int32_t code;
    TagLib::FileRef ref = OpenFile(AFileName, false, code);
    TagLib::File *f = ref.file();
    if (!f)
        return code;
    if (f->readOnly())
        return TL_E_SAVE;
    // Checked before the first change, because f->save() would write back only the items TagLib
    // holds.
    if (!ReadInFull(f, AFileName))
        return TL_E_INCOMPLETE;
    const TagLib::PropertyMap p = f->properties();
    AChanges = ChangesOf(*data, p, ReadFields(f, p));
    // Nothing differs, so the copy is left unsaved and the empty list gives ReadsBack no values to
    // compare.
    if (AChanges.isEmpty())
        return TL_OK;
    const std::vector<TagLib::Tag *> tags = TagsOf(f);
    if (tags.empty()) {
        // a type without a known tag layout: through its properties
        TagLib::PropertyMap all = p;
        // setProperties replaces the whole set, so the changes are merged into a full copy of the
        // properties. Passing only the changed ones would drop the rest.
        for (const TChange &c : AChanges) {
            if (c.Values.isEmpty())
                all.erase(c.Key);
            else
                all.replace(c.Key, c.Values);
        }
        f->setProperties(all);
    }
    for (TagLib::Tag *t : tags)
        for (const TChange &c : AChanges)
            SetKey(t, c);
    // What the written file must read as: the changed tags as TagLib reads them (a genre
    // number reads as its name, several ASF artists as one text).
    const TagLib::PropertyMap now = f->properties();
    const TFields want = ReadFields(f, now);
    // Runs after the tags are changed and before they are saved. It replaces the requested values
    // with the form the tags give back, so ReadsBack tests whether the save worked and not whether
    // the format keeps a value word for word.
    for (TChange &c : AChanges) {
        if (c.Field >= 0)
            c.Expect = want.Text[c.Field];
        else
            c.Number = c.Key == "DATE" ? YearOf(now) : TrackOf(now);
    }
    if (auto *mp3 = dynamic_cast<TagLib::MPEG::File *>(f))
        return SaveMPEG(mp3) ? TL_OK : TL_E_SAVE;
    return f->save() ? TL_OK : TL_E_SAVE;
}

// The picture change of WriteArtwork on one file.
int32_t WriteArtworkTo(const QString &AFileName, const QByteArray &pic)
{
    int32_t code;
    TagLib::FileRef ref = OpenFile(AFileName, false, code);
    TagLib::File *F = ref.file();
    if (!F)
        return code;
    if (F->readOnly())
        return TL_E_SAVE;
    if (!ReadInFull(F, AFileName))
        return TL_E_INCOMPLETE;
    if (auto *f = dynamic_cast<TagLib::MPEG::File *>(F)) {
        // MP3 files are saved through SaveMPEG, which chooses the tag versions, so this branch
        // returns on its own and does not reach the common save at the end.
        ReplaceID3v2Cover(f->ID3v2Tag(true), pic);
        return SaveMPEG(f) ? TL_OK : TL_E_SAVE;
    }
    if (auto *f = dynamic_cast<TagLib::FLAC::File *>(F)) {
        for (auto *p : FrontCovers(f->pictureList()))
            f->removePicture(p, true);
        if (!pic.isEmpty())
            f->addPicture(NewFLACPicture(pic));
    } else if (auto *f = dynamic_cast<TagLib::Ogg::Vorbis::File *>(F)) {
        ReplaceXiphCover(f->tag(), pic);
    } else if (auto *f = dynamic_cast<TagLib::Ogg::Opus::File *>(F)) {
        ReplaceXiphCover(f->tag(), pic);
    } else if (auto *f = dynamic_cast<TagLib::MP4::File *>(F)) {
        // An empty picture removes the whole cover item. A new picture replaces the complete list,
        // since MP4 covers have no type by which others could be kept.
        if (pic.isEmpty()) {
            f->tag()->removeItem("covr");
        } else {
            TagLib::MP4::CoverArtList covers;
            covers.append(TagLib::MP4::CoverArt(MP4Format(pic), ToByteVector(pic)));
            f->tag()->setItem("covr", covers);
        }
    } else if (auto *f = dynamic_cast<TagLib::ASF::File *>(F)) {
        // Pictures of other types are collected first, the new cover is added to them, and only
        // then is the attribute removed and rebuilt from the list. Removing it first would lose
        // the pictures that are to stay.
        TagLib::ASF::AttributeList keep;
        const auto &attrs = f->tag()->attributeListMap();
        auto it = attrs.find("WM/Picture");
        if (it != attrs.end())
            for (const auto &a : it->second)
                if (a.toPicture().type() != TagLib::ASF::Picture::FrontCover)
                    keep.append(a);
        if (!pic.isEmpty()) {
            TagLib::ASF::Picture p;
            p.setType(TagLib::ASF::Picture::FrontCover);
            p.setMimeType(ToTL(PictureMimeType(pic)));
            p.setPicture(ToByteVector(pic));
            keep.append(TagLib::ASF::Attribute(p));
        }
        f->tag()->removeItem("WM/Picture");
        for (const auto &a : keep)
            f->tag()->addAttribute("WM/Picture", a);
    } else if (auto *f = dynamic_cast<TagLib::RIFF::WAV::File *>(F)) {
        ReplaceID3v2Cover(f->ID3v2Tag(), pic);
    } else if (auto *f = dynamic_cast<TagLib::TrueAudio::File *>(F)) {
        ReplaceID3v2Cover(f->ID3v2Tag(true), pic);
    } else {
        // Returned before a save, so EditCopy discards the copy and the track remains as it was.
        return TL_E_UNSUPPORTED;
    }
    return F->save() ? TL_OK : TL_E_SAVE;
}

} // namespace

int32_t ReadTag(const char16_t *fn, TTaggerData *data)
{
    // The name must be UTF-16 text ending in a zero character. If the file cannot be opened, the
    // call returns before writing to the record.
    if (!fn || !data)
        return TL_E_ARG;
    return Guard([&]() -> int32_t {
        int32_t code;
        TagLib::FileRef ref = OpenFile(QString::fromUtf16(fn), false, code);
        TagLib::File *f = ref.file();
        if (!f)
            return code;
        const TagLib::PropertyMap p = f->properties();
        const TFields fields = ReadFields(f, p);
        // Null slots are skipped, so a caller receives only the texts it asks for. Each slot is
        // overwritten with a new string, or with null when the field is empty.
        for (int i = 0; i < TextFieldCount; ++i)
            if (BSTR *slot = data->*TextFields[i].Slot)
                *slot = ToBSTR(fields.Text[i]);
        if (data->year)
            *data->year = fields.Year;
        if (data->tracknumber)
            *data->tracknumber = fields.Track;
        // The slot is set to null even when no picture is wanted, so the caller can test it in
        // either case. The picture itself is searched for only with need_picture set.
        if (data->picture_data) {
            *data->picture_data = nullptr;
            if (data->need_picture) {
                const QByteArray pic = ReadPicture(f);
                // The byte-length variant is needed because image data may have an odd number of
                // bytes, which a length counted in 16-bit characters cannot express.
                if (!pic.isEmpty())
                    *data->picture_data = SysAllocStringByteLen(pic.constData(), uint32_t(pic.size()));
            }
        }
        return TL_OK;
    });
}

int32_t WriteTag(const char16_t *fn, TTaggerData *data)
{
    if (!fn || !data)
        return TL_E_ARG;
    return Guard([&] {
        // Shared by the two callbacks: WriteTagTo fills the list while editing, and ReadsBack uses
        // it afterwards on the same copy. EditCopy calls them in that order.
        QList<TChange> changes;
        return EditCopy(
            QString::fromUtf16(fn), [&](const QString &ACopy) { return WriteTagTo(ACopy, data, changes); },
            [&](const QString &ACopy) { return ReadsBack(ACopy, changes); });
    });
}

int32_t WriteArtwork(const char16_t *fn, BSTR picture_data)
{
    if (!fn)
        return TL_E_ARG;
    // Takes the length in bytes, matching how ReadTag hands pictures out. An empty picture removes
    // the front cover. No second callback is passed below, so the audio comparison is the only
    // check on the copy.
    const QByteArray pic(reinterpret_cast<const char *>(picture_data), qsizetype(SysStringByteLen(picture_data)));
    return Guard([&] {
        return EditCopy(QString::fromUtf16(fn), [&](const QString &ACopy) { return WriteArtworkTo(ACopy, pic); });
    });
}

int32_t ReadAudioProperties(const char16_t *fn, int32_t *length, int32_t *bitrate,
                            int32_t *samplerate, int32_t *channels)
{
    // All four outputs are required. They are set to zero before the file is opened, so a failed
    // call leaves zeros instead of old values.
    if (!fn || !length || !bitrate || !samplerate || !channels)
        return TL_E_ARG;
    *length = *bitrate = *samplerate = *channels = 0;
    return Guard([&]() -> int32_t {
        int32_t code;
        // This is the one call that asks TagLib to read audio properties; the others pass false
        // and spare that work.
        TagLib::FileRef ref = OpenFile(QString::fromUtf16(fn), true, code);
        if (!ref.file())
            return code;
        const TagLib::AudioProperties *ap = ref.file()->audioProperties();
        if (!ap)
            return TL_E_UNSUPPORTED;
        *length = ap->lengthInMilliseconds();
        *bitrate = ap->bitrate();
        *samplerate = ap->sampleRate();
        *channels = ap->channels();
        return TL_OK;
    });
}

void SetTagCodePage(uint32_t new_cp)
{
    InstallCodePage(new_cp);
}

QString PictureMimeType(const QByteArray &APicture)
{
    // The type is told from the first bytes alone, not from a file name. Data without one of the
    // three signatures, including empty data, is reported as JPEG.
    if (APicture.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    if (APicture.startsWith("GIF8"))
        return QStringLiteral("image/gif");
    if (APicture.startsWith("BM"))
        return QStringLiteral("image/bmp");
    return QStringLiteral("image/jpeg");
}

namespace {

bool IsTagCopyName(const QString &AName)
{
    // ".vctag-" with the six characters QTemporaryFile puts in, then the track's suffix.
    static const QRegularExpression re(QStringLiteral("^\\.vctag-[A-Za-z0-9]{6}\\.[^./]*$"));
    // ".vctag-aB3xYz.mp3" matches, while ".vctag-notes.mp3" does not, as it has five characters
    // where six are required. The folder filter below is looser, so this test decides what may be
    // deleted.
    return re.match(AName).hasMatch();
}

} // namespace

int RemoveStaleTagCopies(const QString &AFolder, int AGraceSeconds)
{
    int removed = 0;
    const QStringList names =
        QDir(AFolder).entryList({QStringLiteral(".vctag-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!IsTagCopyName(name))
            continue;
        const QByteArray path = QFile::encodeName(AFolder + '/' + name);
        struct stat st{};
        // Only regular files of the current user that have been unchanged for the grace time go
        // on. With a grace of 60 seconds at time 1000, a file changed at 940 is a candidate and
        // one changed at 941 is not. The wait covers a new copy whose writer has created it but
        // not locked it yet.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            st.st_mtime > ::time(nullptr) - AGraceSeconds)
            continue;
        // The name may have changed hands since lstat. O_NOFOLLOW refuses a link put in its place,
        // and O_NONBLOCK keeps the open from hanging on a pipe.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // Filled from the open handle and compared with a fresh lstat of the name by device and
        // inode. If a writer renamed its copy in the meantime, the two differ or the name is gone,
        // and nothing is deleted.
        struct stat held{};
        // Locked: a live writer's copy. Unlocked and still the same file: its writer is gone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &st) == 0 &&
            held.st_ino == st.st_ino && held.st_dev == st.st_dev && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    // Counts only files actually unlinked; those skipped, locked or failing along the way are
    // passed over without an error.
    return removed;
}

} // namespace vc::taglib
