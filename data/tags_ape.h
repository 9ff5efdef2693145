#pragma once
// APEv2 tags (version 2.000), as the track record manager keeps the station's information
// in them: at the end of an audio file (before a Lyrics3v2 and an ID3v1 block, which stay
// last), or as the whole content of a side file.
//
// A tag is read before every write and only the keys being set are changed, so items of
// other programs survive. A tag that cannot be read in full is never rewritten. Files are
// rewritten through a temporary copy that replaces the old file only once it is complete.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

struct TApeItem
{
    QString Key;
    QByteArray Value;
    uint32_t Flags = 0; // 0: UTF-8 text
};

class TApeTag
{
public:
    QList<TApeItem> Items;

    // Keys compare without regard to case.
    int IndexOf(const QString &AKey) const;
    bool Has(const QString &AKey) const { return IndexOf(AKey) >= 0; }
    QByteArray Value(const QString &AKey) const;
    QString Text(const QString &AKey) const; // the value as UTF-8 text
    // Sets a text item (flags 0) under AKey's spelling, in place when the key exists (in
    // any case), else at the end; an empty text removes the item.
    void SetText(const QString &AKey, const QString &AText);
    void Remove(const QString &AKey);
};

// Where a file's tag lies.
struct TApeLayout
{
    bool Present = false;   // an APE footer was found
    bool Readable = true;   // the tag (if any) was read in full
    qint64 TagStart = 0;    // where the tag begins (header included); the file size when none
    qint64 TailStart = 0;   // where the blocks after the tag begin (Lyrics3v2, ID3v1); the file size when none
    qint64 FileSize = 0;
    QString Error;          // why the tag could not be read
};

// Largest tag written (items and footer).
constexpr qint64 MaxApeTagSize = 0x10000000;
// Items with a longer key or value end the reading.
constexpr int MaxApeKeySize = 512;
constexpr int MaxApeValueSize = 0x1400000;

// Reads FN's tag. A file without a tag gives an empty tag. With AMissingIsEmpty a file that
// does not exist is an empty tag too (side files). False, with AError, when the file cannot
// be read or its tag cannot be read in full.
bool ReadApeTag(const QString &FN, TApeTag &ATag, QString *AError = nullptr, bool AMissingIsEmpty = false,
                TApeLayout *ALayout = nullptr);
// Replaces FN's tag by ATag (no tag at all when ATag has no items), keeping everything else
// of the file; a missing file is made. False, with AError: "APE tag size too large.", "Can
// not remove read only attribute.", "APE tag item without a valid key." (an empty key or
// one with a zero character; nothing is written), "The ID3v2 tag of <file> is longer than
// the file." (a damaged ID3v2 tag would swallow the APE tag), a tag already in the file
// that cannot be read, or the system's error.
bool WriteApeTag(const QString &FN, const TApeTag &ATag, QString *AError = nullptr);
// Whether the 32 bytes are an APE tag's footer (not its header): a file ending in one ends
// in an APE tag, whatever "TAG" its last 128 bytes hold.
bool IsApeFooter(const QByteArray &ALast32);
// The bytes of a tag: header, items, footer.
QByteArray RenderApeTag(const TApeTag &ATag);
