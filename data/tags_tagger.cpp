/*
 * Binds the tag library's entry points to one process-wide loader and moves tag texts between that
 * library and TTagger objects. CreateTagLibLoader or SetTagLibLoader has to run first, since
 * reads, saves and audio queries raise an exception while there is no loader. Texts cross the
 * boundary as BSTRs, which the calling code here frees afterwards. GLock guards the loader
 * pointer, the helper flag and the artist separator; it also stays held during library calls,
 * except for a tag save through a loader that orders its own calls.
 */
#include "data/tags_tagger.h"

#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/sysutils.h"
#include "data/tags_copysweep.h"
#include "data/tags_helperlink.h"
#include "platform/taglib/tl_module.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>

#include <dlfcn.h>
#include <memory>

namespace {

// Recursive because functions that already hold it, such as ReadFromFile, call GetTagLibLoader,
// which locks it again; a plain mutex would deadlock there.
std::recursive_mutex GLock;
// Shared, not unique, so that SaveToFile can hold a second reference while it writes without the
// lock.
std::shared_ptr<TTagLibLoaderBase> GLoader;
bool GUseHelper = false;
QString GSeparator = QStringLiteral(", ");
constexpr QChar ArtistJoiner(u'\u0007');

// The length comes from the BSTR itself, not from a terminator. A null BSTR has length 0 and gives
// an empty text, so fields the library did not fill need no check.
QString FromBSTR(BSTR S)
{
    return QString::fromUtf16(S, qsizetype(SysStringLen(S)));
}

BSTR ToBSTR(const QString &S)
{
    return SysAllocStringLen(reinterpret_cast<const char16_t *>(S.utf16()), uint32_t(S.size()));
}

// "1999" -> 1999; anything but an unsigned decimal number (after trimming) -> false.
bool ParseUnsigned(const QString &S, uintptr_t &AValue)
{
    // AValue is left alone for empty text or a foreign character. The digit test comes before
    // toULongLong because that would also take a sign: "+5" is refused here. A number too large
    // for 64 bits passes the digit test but still returns false through ok.
    const QString t = S.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    AValue = uintptr_t(t.toULongLong(&ok));
    return ok;
}

QString NumberText(uintptr_t AValue)
{
    // 0 stands for "no value" and becomes empty text; SaveToFile turns empty text back into 0, so
    // an absent year or track survives a read and a save.
    return AValue ? QString::number(qulonglong(AValue)) : QString();
}

} // namespace

TTagLibLoaderBase::~TTagLibLoaderBase() = default;

TTagLibLoader::TTagLibLoader()
{
    QStringList candidates;
    // applicationDirPath needs an application object; without one this candidate is left out and
    // the search begins with the bare name.
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + '/' + vc::taglib::ModuleFileName();
    candidates << vc::taglib::ModuleFileName(); // the system's search order
    const QString built = vc::taglib::BuildTreeModulePath();
    if (!built.isEmpty())
        candidates << built;
    Load(candidates);
}

TTagLibLoader::TTagLibLoader(const QString &ALibraryFile)
{
    Load({ALibraryFile});
}

void TTagLibLoader::Load(const QStringList &ACandidates)
{
    QString error;
    void *h = nullptr;
    for (const QString &c : ACandidates) {
        // A bare name goes to the system's search; a path only when the file is there.
        if (c.contains('/') && !QFile::exists(c)) {
            // Only fills an empty error, so a real dlopen message is not hidden by a later missing
            // path. With a missing first path, a failing bare name and a missing build path, the
            // user sees the dlerror text of the bare name.
            if (error.isEmpty())
                error = QStringLiteral("%1: cannot open shared object file: No such file or directory").arg(c);
            continue;
        }
        // Never unmapped: TagLib keeps pointers to the module's text handlers.
        h = dlopen(QFile::encodeName(c).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (h)
            break;
        error = QString::fromLocal8Bit(dlerror());
    }
    // With a single candidate the message names exactly that file; with several it names the
    // module, since no one path is to blame.
    const QString name = ACandidates.size() == 1 ? ACandidates.first() : vc::taglib::ModuleFileName();
    auto fail = [&](const QString &AText) {
        MyMessageBox(name + QStringLiteral(" loading error: ") + AText, QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
    };
    if (!h) {
        fail(error);
        return;
    }
    // Stored before the entry points are resolved, so the destructor closes the handle even when
    // one of them is missing.
    hDLL = reinterpret_cast<uint64_t>(h);
    // Resolved in this order; a missing entry point leaves it and the later ones unset.
    auto resolve = [&](const char *AName) -> void * {
        // Clears any older error, so that the dlerror call after dlsym reports on this symbol
        // only. It can still return null if the symbol exists with a null address, hence the
        // fallback text.
        dlerror();
        void *p = dlsym(h, AName);
        if (!p) {
            const char *e = dlerror();
            fail(e ? QString::fromLocal8Bit(e) : QStringLiteral("%1: undefined symbol").arg(AName));
        }
        return p;
    };
    if (!(ReadTag = reinterpret_cast<TReadTag>(resolve("ReadTag"))))
        return;
    if (!(WriteTag = reinterpret_cast<TWriteTag>(resolve("WriteTag"))))
        return;
    if (!(WriteArtwork = reinterpret_cast<TWriteArtwork>(resolve("WriteArtwork"))))
        return;
    if (!(ReadAudioProperties = reinterpret_cast<TReadProperties>(resolve("ReadAudioProperties"))))
        return;
    // Last in the order, so a failure here needs no early return: the four entry points above are
    // already set.
    SetCodePage = reinterpret_cast<TTagLibSetCodePage>(resolve("TagLib_SetTagCodePage"));
}

TTagLibLoader::~TTagLibLoader()
{
    // Gives back the handle's reference only; because of RTLD_NODELETE the module's code stays
    // mapped and pointers into it remain valid.
    if (hDLL)
        dlclose(reinterpret_cast<void *>(hDLL));
}

std::recursive_mutex &TagLibLock()
{
    return GLock;
}

void CreateTagLibLoader()
{
    std::lock_guard lock(GLock);
    // The old loader loses its place before the new one is built. A direct loader whose module
    // failed to load still becomes current, with null entry points, so callers have to test the
    // pointer they want and not rely on the exception alone.
    GLoader.reset();
    if (GUseHelper)
        GLoader = std::make_unique<TTagLibExternal>();
    else
        GLoader = std::make_unique<TTagLibLoader>();
}

TTagLibLoaderBase *GetTagLibLoader()
{
    // The lock ends with this call, but the returned pointer is valid only while the loader stays
    // current. Code that goes on to use it should hold TagLibLock around both steps, as
    // ReadFromFile does.
    std::lock_guard lock(GLock);
    if (!GLoader)
        throw Exception(QStringLiteral("Tag loader not initialized."));
    return GLoader.get();
}

void SetTagLibLoader(std::unique_ptr<TTagLibLoaderBase> ALoader)
{
    std::lock_guard lock(GLock);
    // A null ALoader is accepted and leaves no current loader, so the next GetTagLibLoader raises.
    GLoader = std::move(ALoader);
}

void FreeTagLibLoader()
{
    std::lock_guard lock(GLock);
    // Drops only this reference. If a save is running without the lock, the loader is destroyed
    // when that save releases its own copy.
    GLoader.reset();
}

void SetTagLibUseHelper(bool AValue)
{
    std::lock_guard lock(GLock);
    // Does not touch the current loader; the flag is looked at by the next CreateTagLibLoader.
    GUseHelper = AValue;
}

bool GetTagLibUseHelper()
{
    std::lock_guard lock(GLock);
    return GUseHelper;
}

void SetMultipleArtistSeparator(const QString &ASeparator)
{
    std::lock_guard lock(GLock);
    // An empty separator turns the conversion off in both directions: artists then keep U+0007 in
    // FArtist and are saved as they stand.
    GSeparator = ASeparator;
}

QString GetMultipleArtistSeparator()
{
    std::lock_guard lock(GLock);
    return GSeparator;
}

void UseFileNameTagReader()
{
    // The change lives in the loader object, so creating or setting another loader brings its own
    // ReadTag back. Writing and audio properties still go to the library.
    GetTagLibLoader()->ReadTag = &FileNameReadTag;
}

int32_t FileNameReadTag(const char16_t *fn, TTaggerData *data)
{
    if (!fn || !data)
        return TL_E_ARG;
    QString artist, title;
    SplitArtistTitle(QString::fromUtf16(fn), artist, title);
    // Follows the same contract as the library's ReadTag: each slot points to a caller's variable,
    // a null slot means the value is not wanted, and the caller frees the strings it gets.
    for (BSTR *slot : {data->picture_data, data->album, data->genre, data->comment,
                       data->replaygain_t, data->replaygain_a, data->publisher,
                       data->albumartist, data->lyrics, data->composer, data->copyright, data->bpm})
        if (slot)
            *slot = nullptr;
    if (data->artist)
        *data->artist = ToBSTR(artist);
    if (data->title)
        *data->title = ToBSTR(title);
    if (data->year)
        *data->year = 0;
    if (data->tracknumber)
        *data->tracknumber = 0;
    return TL_OK;
}

namespace {
void ReadAudioProps(const QString &FN, int32_t &length, int32_t &bitrate, int32_t &samplerate, int32_t &channels)
{
    std::lock_guard lock(GLock);
    TTagLibLoaderBase *loader = GetTagLibLoader();
    // Without this entry point the outputs keep what the caller put in them, which is why both
    // callers start them at 0.
    if (loader->ReadAudioProperties)
        loader->ReadAudioProperties(reinterpret_cast<const char16_t *>(FN.utf16()), &length, &bitrate, &samplerate,
                                    &channels);
}
} // namespace

int32_t GetAudioBitrate(const QString &FN)
{
    int32_t length = 0, bitrate = 0, samplerate = 0, channels = 0;
    ReadAudioProps(FN, length, bitrate, samplerate, channels);
    return bitrate;
}

QString GetAudioInfoText(const QString &FN)
{
    int32_t length = 0, bitrate = 0, samplerate = 0, channels = 0;
    ReadAudioProps(FN, length, bitrate, samplerate, channels);
    QString ch;
    if (channels == 1)
        ch = QStringLiteral("Mono");
    else if (channels == 2)
        ch = QStringLiteral("Stereo");
    else
        ch = QStringLiteral("%1 ch").arg(channels);
    // Dividing by 1000.0 keeps the fraction: 2 channels, 320 and 44100 give "Stereo 320kbps
    // 44.1kHz". Six channels give "6 ch", and unread properties give "0 ch".
    return QStringLiteral("%1 %2kbps %3kHz").arg(ch).arg(bitrate).arg(samplerate / 1000.0, 0, 'f', 1);
}

// --- TTagger ---------------------------------------------------------------------------

TTagger::TTagger() = default;
TTagger::~TTagger() = default;

void TTagger::SetPicture(QIODevice *ASource)
{
    FPicture.clear();
    if (!ASource)
        return;
    // The whole stream is read whatever its position, and the position is put back for the caller.
    // A source that cannot seek leaves the picture empty.
    const qint64 pos = ASource->pos();
    if (ASource->seek(0))
        FPicture = ASource->readAll();
    ASource->seek(pos);
}

bool TTagLibTagger::ReadFromFile(const QString &AFileName)
{
    std::lock_guard lock(GLock);
    TTagLibLoaderBase *loader = GetTagLibLoader();
    if (!loader->ReadTag)
        return false;
    BSTR fn = ToBSTR(AFileName);
    // All start as null so that the loop at the end can free each of them whether or not the
    // library set it; SysFreeString ignores null.
    BSTR picture = nullptr, artist = nullptr, album = nullptr, title = nullptr, genre = nullptr,
         comment = nullptr, rgt = nullptr, rga = nullptr, publisher = nullptr,
         albumartist = nullptr, lyrics = nullptr, composer = nullptr, copyright = nullptr,
         bpm = nullptr;
    uintptr_t year = 0, track = 0;
    TTaggerData d{};
    d.need_picture = FNeedPicture ? -1 : 0;
    d.picture_data = &picture;
    d.artist = &artist;
    d.album = &album;
    d.title = &title;
    d.genre = &genre;
    d.comment = &comment;
    d.year = &year;
    d.tracknumber = &track;
    d.replaygain_t = &rgt;
    d.replaygain_a = &rga;
    d.publisher = &publisher;
    d.albumartist = &albumartist;
    d.lyrics = &lyrics;
    d.composer = &composer;
    d.copyright = &copyright;
    d.bpm = &bpm;
    const int32_t rc = loader->ReadTag(reinterpret_cast<const char16_t *>(fn), &d);
    if (rc == TL_OK) {
        FExists = true;
        FArtist = FromBSTR(artist);
        // The library's joiner becomes the display separator: "A", U+0007, "B" is shown as "A, B"
        // by default. SaveToFile reverses this.
        if (!GSeparator.isEmpty())
            FArtist.replace(ArtistJoiner, GSeparator);
        FAlbum = FromBSTR(album);
        FTitle = FromBSTR(title);
        FGenre = FromBSTR(genre);
        FComment = FromBSTR(comment);
        FYear = NumberText(year);
        FTrackNumber = NumberText(track);
        FReplayGain_T = FromBSTR(rgt);
        FReplayGain_A = FromBSTR(rga);
        FPublisher = FromBSTR(publisher);
        FAlbumArtist = FromBSTR(albumartist);
        FLyrics = FromBSTR(lyrics);
        FComposer = FromBSTR(composer);
        FCopyright = FromBSTR(copyright);
        FBPM = FromBSTR(bpm);
        // The picture's BSTR carries raw bytes, so its length is taken in bytes; counting 16-bit
        // units would lose the last byte of an odd-sized image. When a picture was asked for and
        // none came, FPicture is emptied; when not asked for, it keeps its old content.
        if (FNeedPicture)
            FPicture = QByteArray(reinterpret_cast<const char *>(picture),
                                  qsizetype(SysStringByteLen(picture)));
    }
    // Runs for failed reads too, since the library may have set some strings before it gave up.
    for (BSTR b : {fn, picture, artist, album, title, genre, comment, rgt, rga, publisher,
                   albumartist, lyrics, composer, copyright, bpm})
        SysFreeString(b);
    return rc == TL_OK;
}

bool TTagLibTagger::SaveToFile(const QString &AFileName)
{
    FSaveNotice.clear();
    std::unique_lock lock(GLock);
    // Called only for its exception: past this line GLoader is known to be set.
    GetTagLibLoader();
    // Kept alive while the write runs, should the loader be replaced meanwhile.
    const std::shared_ptr<TTagLibLoaderBase> loader = GLoader;
    if (!loader->WriteTag)
        return false;
    QString artist = FArtist;
    if (!GSeparator.isEmpty())
        artist.replace(GSeparator, QString(ArtistJoiner));
    // From here on GLock may be free, so the shared separator is read above and only the local
    // loader reference, local copies and this object's fields are used below.
    if (loader->FOwnLocking)
        lock.unlock();
    BSTR fn = ToBSTR(AFileName);
    BSTR bArtist = ToBSTR(artist), bAlbum = ToBSTR(FAlbum), bTitle = ToBSTR(FTitle),
         bGenre = ToBSTR(FGenre), bComment = ToBSTR(FComment), bPublisher = ToBSTR(FPublisher),
         bAlbumArtist = ToBSTR(FAlbumArtist), bComposer = ToBSTR(FComposer),
         bCopyright = ToBSTR(FCopyright);
    uintptr_t year = 0, track = 0;
    // Members not assigned below stay null: lyrics, BPM, replay gain and the picture are read by
    // ReadFromFile but not handed over for writing here.
    TTaggerData d{};
    d.artist = &bArtist;
    d.album = &bAlbum;
    d.title = &bTitle;
    d.genre = &bGenre;
    d.comment = &bComment;
    // An empty year removes it; a year that is not a number must not wipe the file's year.
    if (FYear.trimmed().isEmpty() || ParseUnsigned(FYear, year))
        d.year = &year;
    else
        FSaveNotice = QStringLiteral("The year \"%1\" is not a number; the year in %2 was left unchanged.")
                          .arg(FYear, AFileName);
    if (!ParseUnsigned(FTrackNumber, track))
        track = 0;
    d.tracknumber = &track;
    d.publisher = &bPublisher;
    d.albumartist = &bAlbumArtist;
    d.composer = &bComposer;
    d.copyright = &bCopyright;
    NoteTagCopyFolder(AFileName);
    const int32_t rc = loader->WriteTag(reinterpret_cast<const char16_t *>(fn), &d);
    for (BSTR b : {fn, bArtist, bAlbum, bTitle, bGenre, bComment, bPublisher, bAlbumArtist,
                   bComposer, bCopyright})
        SysFreeString(b);
    QString why;
    if (rc == TL_E_INCOMPLETE)
        why = QStringLiteral("The tags of %1 cannot be read in full; they were not written, so that "
                             "nothing in them is lost.")
                  .arg(AFileName);
    else if (rc == TL_E_VERIFY)
        why = QStringLiteral("The tags of %1 could not be written without losing the new values or "
                             "changing the audio; the file was left as it was.")
                  .arg(AFileName);
    // Keeps a year notice from above and puts the reason on a second line. The notice can be set
    // even when the result is true, as with a year of "abc" in an otherwise good save, so callers
    // should look at it in both cases.
    if (!why.isEmpty())
        FSaveNotice = FSaveNotice.isEmpty() ? why : FSaveNotice + '\n' + why;
    return rc == TL_OK;
}

namespace {
// Writes APicture as the file's front cover; empty takes it out.
bool WriteFrontCover(const QString &AFileName, const QByteArray &APicture)
{
    // Held for the whole write, even with a loader that orders its own calls, unlike in
    // SaveToFile.
    std::lock_guard lock(GLock);
    TTagLibLoaderBase *loader = GetTagLibLoader();
    if (!loader->WriteArtwork)
        return false;
    NoteTagCopyFolder(AFileName);
    BSTR fn = ToBSTR(AFileName);
    // Allocated by byte count so the image passes through unconverted and with its exact length.
    BSTR pic = SysAllocStringByteLen(APicture.constData(), uint32_t(APicture.size()));
    const int32_t rc = loader->WriteArtwork(reinterpret_cast<const char16_t *>(fn), pic);
    SysFreeString(fn);
    SysFreeString(pic);
    return rc == TL_OK;
}
} // namespace

bool TTagLibTagger::RemoveArtwork(const QString &AFileName)
{
    return WriteFrontCover(AFileName, {});
}

bool TTagLibTagger::SaveArtwork(const QString &AFileName)
{
    // The empty test matters because WriteFrontCover takes an empty picture as an order to remove
    // the cover.
    return !FPicture.isEmpty() && WriteFrontCover(AFileName, FPicture);
}
