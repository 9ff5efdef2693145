#pragma once
// Access to the suite's tag library: the loader through which every program calls it
// (bound to the shared module directly, or served by the helper process), and TTagger,
// the tags of one file.
//
//   CreateTagLibLoader();                       // once at start-up
//   TTagLibTagger t;
//   if (t.ReadFromFile("/music/a.mp3")) ... t.FArtist ...
//
// Every call into the library is made under one lock, so the library is used by one
// thread at a time in the process.
#include "platform/taglib/taggerdata.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class QIODevice;

// The five entry points of the library; a field is null when the library lacks it.
class TTagLibLoaderBase
{
public:
    virtual ~TTagLibLoaderBase();
    TReadTag ReadTag = nullptr;
    TWriteTag WriteTag = nullptr;
    TWriteArtwork WriteArtwork = nullptr;
    TReadProperties ReadAudioProperties = nullptr;
    TTagLibSetCodePage SetCodePage = nullptr;
    // True when the entry points may be called from several threads at once (they order
    // their own calls): a long write then does not hold up reads.
    bool FOwnLocking = false;
};

// The library module loaded into this process.
class TTagLibLoader : public TTagLibLoaderBase
{
public:
    // Looks for "libvellacast_taglib.so" beside the running program, then by the system's
    // search order, then where the build put it.
    TTagLibLoader();
    // Loads the given module file.
    explicit TTagLibLoader(const QString &ALibraryFile);
    ~TTagLibLoader() override;

    uint64_t hDLL = 0; // the module handle; 0 when loading failed

private:
    void Load(const QStringList &ACandidates);
};

// The process-wide loader.
// Frees the current loader and makes the helper-process loader when the use-helper flag is
// set, else the direct one.
void CreateTagLibLoader();
// The current loader; raises Exception "Tag loader not initialized." when there is none.
TTagLibLoaderBase *GetTagLibLoader();
// Makes ALoader the current loader, freeing the old one (a helper program found elsewhere,
// or tests).
void SetTagLibLoader(std::unique_ptr<TTagLibLoaderBase> ALoader);
// Frees the current loader (the program's shutdown).
void FreeTagLibLoader();
void SetTagLibUseHelper(bool AValue);
bool GetTagLibUseHelper();
// Several artists are shown joined by this text (default ", "); the library joins them
// with U+0007.
void SetMultipleArtistSeparator(const QString &ASeparator);
QString GetMultipleArtistSeparator();
// Replaces the current loader's ReadTag by the file-name reader (tags switched off).
void UseFileNameTagReader();
// The file-name reader: artist and title from "Artist - Title.ext", nothing else; 0.
int32_t FileNameReadTag(const char16_t *fn, TTaggerData *data);
// The lock held around every call into the library.
std::recursive_mutex &TagLibLock();

// "%s %dkbps %.1fkHz": "Mono", "Stereo" or "%d ch", the bitrate, the sample rate in kHz.
// The numbers stay 0 when the loader cannot read the properties.
QString GetAudioInfoText(const QString &FN);
// The file's bitrate in kbps from the tag library; 0 when it cannot be read.
int32_t GetAudioBitrate(const QString &FN);

// The tags of one file, as texts.
class TTagger
{
public:
    TTagger();
    virtual ~TTagger();
    TTagger(const TTagger &) = delete;
    TTagger &operator=(const TTagger &) = delete;

    QString FTrackNumber, FReplayGain_T, FReplayGain_A, FYear, FGenre, FComment, FComposer,
        FTitle, FArtist, FAlbum, FPublisher, FAlbumArtist, FLyrics, FCopyright, FBPM;
    bool FNeedPicture = false; // also read the picture
    bool FExists = false;      // the last read found the file's tags

    virtual bool ReadFromFile(const QString &AFileName) = 0;
    virtual bool SaveToFile(const QString &AFileName) = 0;
    virtual bool SaveArtwork(const QString &AFileName) = 0;

    // The picture: a copy of the whole source stream; null empties it.
    void SetPicture(QIODevice *ASource);
    void SetPicture(const QByteArray &APicture) { FPicture = APicture; }
    const QByteArray &Picture() const { return FPicture; }

    // What the last save left out and why (a year that is not a number, tags that cannot be
    // read in full, a written copy that failed its check); empty when everything given was
    // written.
    const QString &SaveNotice() const { return FSaveNotice; }

protected:
    QByteArray FPicture;
    QString FSaveNotice;
};

// TTagger over the tag library (through the current loader).
class TTagLibTagger : public TTagger
{
public:
    bool ReadFromFile(const QString &AFileName) override;
    // Writes title, artist, album, genre, comment, year, track number, publisher, album
    // artist, composer and copyright. A year that is not a number is not written (the
    // file keeps its year) and SaveNotice says so; an empty year removes it. Only fields that
    // differ from the file's are changed; a file whose tags the library cannot read in full
    // is left alone, and SaveNotice says so.
    bool SaveToFile(const QString &AFileName) override;
    bool SaveArtwork(const QString &AFileName) override;
    // Takes the front cover out of the file's tags (SaveArtwork writes only a held picture).
    bool RemoveArtwork(const QString &AFileName);
};
