#include "platform/taglib/tl_tags.h"

#include "platform/taglib/tl_codepage.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <exception>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace vc::taglib {

namespace {

constexpr char16_t ArtistJoiner = u'\u0007';

QString FromTL(const TagLib::String &S)
{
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
    if (S.isEmpty())
        return nullptr;
    return SysAllocStringLen(reinterpret_cast<const char16_t *>(S.utf16()), uint32_t(S.size()));
}

QByteArray FromByteVector(const TagLib::ByteVector &V)
{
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
    return it == P.end() ? QString() : JoinValues(it->second, ASep);
}

TagLib::FileName EncodeName(const QString &AFileName, QByteArray &AStore)
{
    AStore = QFile::encodeName(AFileName);
    return AStore.constData();
}

// The file behind a reference, or an empty reference with the failure code in ACode.
TagLib::FileRef OpenFile(const QString &AFileName, bool AReadProperties, int32_t &ACode)
{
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
    const auto frames = T->frameList("APIC");
    TagLib::ID3v2::AttachedPictureFrame *first = nullptr;
    for (auto *f : frames) {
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
    const int z = v.find('\0');
    return z < 0 ? QByteArray() : FromByteVector(v.mid(unsigned(z) + 1));
}

QByteArray ReadPicture(TagLib::File *F)
{
    if (auto *f = dynamic_cast<TagLib::MPEG::File *>(F))
        return PictureFromID3v2(f->ID3v2Tag());
    if (auto *f = dynamic_cast<TagLib::FLAC::File *>(F)) {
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
    const auto frames = T->frameList("APIC");
    for (auto *f : frames) {
        auto *pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(f);
        if (pic && pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            T->removeFrame(f, true);
    }
    if (APicture.isEmpty())
        return;
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setMimeType(ToTL(PictureMimeType(APicture)));
    frame->setPicture(ToByteVector(APicture));
    T->addFrame(frame);
}

TagLib::FLAC::Picture *NewFLACPicture(const QByteArray &APicture)
{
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
    for (auto *p : FrontCovers(X->pictureList()))
        X->removePicture(p, true);
    if (!APicture.isEmpty())
        X->addPicture(NewFLACPicture(APicture));
}

TagLib::MP4::CoverArt::Format MP4Format(const QByteArray &APicture)
{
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
    while (n < s.size() && s.at(n).isDigit())
        ++n;
    return n ? uintptr_t(s.left(n).toULongLong()) : 0;
}

uintptr_t TrackOf(const TagLib::PropertyMap &P)
{
    auto it = P.find("TRACKNUMBER");
    if (it == P.end() || it->second.isEmpty())
        return 0;
    const QString s = FromTL(it->second.front()).trimmed();
    int n = 0;
    while (n < s.size() && s.at(n).isDigit())
        ++n;
    return n ? uintptr_t(s.left(n).toULongLong()) : 0;
}

void SetText(TagLib::PropertyMap &P, const char *AKey, BSTR *ASlot, bool AMulti = false)
{
    if (!ASlot)
        return;
    const QString v = FromBSTR(*ASlot);
    if (v.isEmpty()) {
        P.erase(AKey);
        return;
    }
    TagLib::StringList values;
    if (AMulti) {
        for (const QString &part : v.split(ArtistJoiner, Qt::SkipEmptyParts))
            values.append(ToTL(part));
    } else {
        values.append(ToTL(v));
    }
    P.replace(AKey, values);
}

// The publisher lives under "LABEL" (ID3v2 TPUB, MP4, ASF); Vorbis comments written by
// other programs may use "PUBLISHER" or "ORGANIZATION" instead.
const char *PublisherKey(const TagLib::PropertyMap &P)
{
    for (const char *k : {"LABEL", "PUBLISHER", "ORGANIZATION"})
        if (P.contains(k))
            return k;
    return "LABEL";
}

void ApplyWrite(TagLib::PropertyMap &P, const TTaggerData &D)
{
    SetText(P, "ARTIST", D.artist, true);
    SetText(P, "ALBUM", D.album);
    SetText(P, "TITLE", D.title);
    SetText(P, "GENRE", D.genre);
    SetText(P, "COMMENT", D.comment);
    SetText(P, "REPLAYGAIN_TRACK_GAIN", D.replaygain_t);
    SetText(P, "REPLAYGAIN_ALBUM_GAIN", D.replaygain_a);
    SetText(P, PublisherKey(P), D.publisher);
    SetText(P, "ALBUMARTIST", D.albumartist);
    SetText(P, "LYRICS", D.lyrics);
    SetText(P, "COMPOSER", D.composer);
    SetText(P, "COPYRIGHT", D.copyright);
    SetText(P, "BPM", D.bpm);
    // A full date or a "track/total" text stays when its number is unchanged.
    if (D.year && *D.year != YearOf(P)) {
        if (*D.year)
            P.replace("DATE", TagLib::String::number(int(*D.year)));
        else
            P.erase("DATE");
    }
    if (D.tracknumber && *D.tracknumber != TrackOf(P)) {
        if (*D.tracknumber)
            P.replace("TRACKNUMBER", TagLib::String::number(int(*D.tracknumber)));
        else
            P.erase("TRACKNUMBER");
    }
}

// Rewrites a file through a temporary copy in its folder: AEdit changes the copy, which
// replaces the file only once it is complete, so a failure half-way never leaves a broken
// audio file behind.
int32_t EditCopy(const QString &AFileName, const std::function<int32_t(const QString &ACopy)> &AEdit)
{
    const QFileInfo fi(AFileName);
    if (!fi.isFile() || !fi.isReadable())
        return TL_E_OPEN;
    if (!fi.isWritable())
        return TL_E_SAVE;
    const QFileInfo target(fi.canonicalFilePath());
    QFile src(target.filePath());
    if (!src.open(QIODevice::ReadOnly))
        return TL_E_OPEN;
    // The copy keeps the extension: it tells TagLib the file's type.
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.vctag-XXXXXX.") + target.suffix());
    if (!tmp.open())
        return TL_E_SAVE;
    for (;;) {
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
    const int32_t rc = AEdit(copy);
    if (rc != TL_OK)
        return rc;
    const QByteArray c = QFile::encodeName(copy);
    const int fd = ::open(c.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        return TL_E_SAVE;
    }
    ::close(fd);
    QFile::setPermissions(copy, src.permissions());
    if (::rename(c.constData(), QFile::encodeName(target.filePath()).constData()) != 0)
        return TL_E_SAVE;
    tmp.setAutoRemove(false);
    return TL_OK;
}

template <class F> int32_t Guard(F &&AFunc)
{
    EnsureCodePageHandlers();
    try {
        return AFunc();
    } catch (const std::exception &) {
        return TL_E_INTERNAL;
    }
}

// The tag changes of WriteTag on one file.
int32_t WriteTagTo(const QString &AFileName, const TTaggerData *data)
{
    int32_t code;
    TagLib::FileRef ref = OpenFile(AFileName, false, code);
    TagLib::File *f = ref.file();
    if (!f)
        return code;
    if (f->readOnly())
        return TL_E_SAVE;
    if (auto *mp3 = dynamic_cast<TagLib::MPEG::File *>(f)) {
        TagLib::ID3v2::Tag *v2 = mp3->ID3v2Tag(true);
        TagLib::PropertyMap p = v2->properties();
        ApplyWrite(p, *data);
        v2->setProperties(p);
        if (mp3->hasID3v1Tag())
            mp3->ID3v1Tag()->setProperties(p);
        return SaveMPEG(mp3) ? TL_OK : TL_E_SAVE;
    }
    TagLib::PropertyMap p = f->properties();
    ApplyWrite(p, *data);
    f->setProperties(p);
    // ASF keeps one artist text; several artists are joined into it.
    if (auto *asf = dynamic_cast<TagLib::ASF::File *>(f); asf && data->artist)
        asf->tag()->setArtist(ToTL(FromBSTR(*data->artist).split(ArtistJoiner, Qt::SkipEmptyParts).join("; ")));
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
    if (auto *f = dynamic_cast<TagLib::MPEG::File *>(F)) {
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
        if (pic.isEmpty()) {
            f->tag()->removeItem("covr");
        } else {
            TagLib::MP4::CoverArtList covers;
            covers.append(TagLib::MP4::CoverArt(MP4Format(pic), ToByteVector(pic)));
            f->tag()->setItem("covr", covers);
        }
    } else if (auto *f = dynamic_cast<TagLib::ASF::File *>(F)) {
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
        return TL_E_UNSUPPORTED;
    }
    return F->save() ? TL_OK : TL_E_SAVE;
}

} // namespace

int32_t ReadTag(const char16_t *fn, TTaggerData *data)
{
    if (!fn || !data)
        return TL_E_ARG;
    return Guard([&]() -> int32_t {
        int32_t code;
        TagLib::FileRef ref = OpenFile(QString::fromUtf16(fn), false, code);
        TagLib::File *f = ref.file();
        if (!f)
            return code;
        TagLib::Tag *tag = f->tag();
        const TagLib::PropertyMap p = f->properties();
        auto put = [](BSTR *ASlot, const QString &AValue) {
            if (ASlot)
                *ASlot = ToBSTR(AValue);
        };
        QString artist = Prop(p, "ARTIST", QString(ArtistJoiner));
        if (artist.isEmpty() && tag)
            artist = FromTL(tag->artist());
        put(data->artist, artist);
        put(data->album, tag ? FromTL(tag->album()) : QString());
        put(data->title, tag ? FromTL(tag->title()) : QString());
        put(data->genre, tag ? FromTL(tag->genre()) : QString());
        put(data->comment, tag ? FromTL(tag->comment()) : QString());
        if (data->year)
            *data->year = tag ? uintptr_t(tag->year()) : 0;
        if (data->tracknumber)
            *data->tracknumber = tag ? uintptr_t(tag->track()) : 0;
        put(data->replaygain_t, Prop(p, "REPLAYGAIN_TRACK_GAIN"));
        put(data->replaygain_a, Prop(p, "REPLAYGAIN_ALBUM_GAIN"));
        put(data->publisher, Prop(p, PublisherKey(p)));
        put(data->albumartist, Prop(p, "ALBUMARTIST"));
        put(data->lyrics, Prop(p, "LYRICS"));
        put(data->composer, Prop(p, "COMPOSER"));
        put(data->copyright, Prop(p, "COPYRIGHT"));
        put(data->bpm, Prop(p, "BPM"));
        if (data->picture_data) {
            *data->picture_data = nullptr;
            if (data->need_picture) {
                const QByteArray pic = ReadPicture(f);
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
        return EditCopy(QString::fromUtf16(fn), [&](const QString &ACopy) { return WriteTagTo(ACopy, data); });
    });
}

int32_t WriteArtwork(const char16_t *fn, BSTR picture_data)
{
    if (!fn)
        return TL_E_ARG;
    const QByteArray pic(reinterpret_cast<const char *>(picture_data), qsizetype(SysStringByteLen(picture_data)));
    return Guard([&] {
        return EditCopy(QString::fromUtf16(fn), [&](const QString &ACopy) { return WriteArtworkTo(ACopy, pic); });
    });
}

int32_t ReadAudioProperties(const char16_t *fn, int32_t *length, int32_t *bitrate,
                            int32_t *samplerate, int32_t *channels)
{
    if (!fn || !length || !bitrate || !samplerate || !channels)
        return TL_E_ARG;
    *length = *bitrate = *samplerate = *channels = 0;
    return Guard([&]() -> int32_t {
        int32_t code;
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
    if (APicture.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    if (APicture.startsWith("GIF8"))
        return QStringLiteral("image/gif");
    if (APicture.startsWith("BM"))
        return QStringLiteral("image/bmp");
    return QStringLiteral("image/jpeg");
}

} // namespace vc::taglib
