/*
 * Reads and writes the fixed 128-byte tag block at the end of a file and converts it to and from a
 * playlist entry. File access and conversion are separate steps: ReadID3v1Block fills a raw block
 * that ID3v1ToEntry turns into texts, and EntryToID3v1 builds the block that WriteID3v1Block
 * stores. Both conversions share the genre table, where a genre's position is the number kept in
 * the file. No state is kept between calls.
 */
#include "data/tags_id3v1.h"

#include "core/formatting.h"
#include "core/sysutils.h"
#include "data/tags_ape.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

const QStringList &ID3v1Genres()
{
    // The position is the stored value, so entries must not be moved, inserted or removed: "Blues"
    // is 0 and "Rock" is 17. The spelling matters too, since EntryToID3v1 finds the number by
    // comparing names.
    static const QStringList genres = {
        "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
        "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock",
        "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack",
        "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance",
        "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
        "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
        "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
        "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
        "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret",
        "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
        "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
        // the Winamp extensions
        "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin",
        "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progessive Rock",
        "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
        "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music",
        "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam",
        "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul",
        "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall",
        "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie", "BritPop",
        "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
        "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue",
        "Salsa", "Trash Metal", "Anime", "JPop", "Synthpop"};
    return genres;
}

bool ReadID3v1Block(const QString &FN, TID3v1Block &Block)
{
    // Cleared first, so that a file that cannot be opened or is too short leaves an empty block.
    std::memset(&Block, 0, sizeof Block);
    QFile f(FN);
    // The size test also keeps the seek offset below from going negative.
    if (!f.open(QIODevice::ReadOnly) || f.size() < qint64(sizeof Block))
        return false;
    if (!f.seek(f.size() - qint64(sizeof Block)))
        return false;
    // A short read may have filled part of the block; it is cleared so no half-read text gets out.
    if (f.read(reinterpret_cast<char *>(&Block), sizeof Block) != qint64(sizeof Block)) {
        std::memset(&Block, 0, sizeof Block);
        return false;
    }
    // the "TAG" of an APE tag's own header is no ID3v1 block
    if (IsApeFooter(QByteArray(reinterpret_cast<const char *>(&Block) + sizeof Block - 32, 32))) {
        // An APE tag of 131 bytes shows the case: its header begins "APETAGEX", and the "TAG"
        // inside starts 3 bytes in, which is exactly 128 bytes from the end.
        std::memset(&Block, 0, sizeof Block);
        return false;
    }
    // On a missing "TAG" the block still holds the file's last 128 bytes, so the result must be
    // checked before the fields are used.
    return std::memcmp(Block.Header, "TAG", 3) == 0;
}

bool WriteID3v1Block(const QString &FN, const TID3v1Block &Block)
{
    QFileInfo fi(FN);
    if (!fi.exists()) {
        MyMessageBox(QStringLiteral("Error: file %1 not found!").arg(FN), QStringLiteral("TagEdit"),
                     MB_OK | MB_ICONERROR);
        return false;
    }
    if (!fi.isWritable()) {
        QFile f(FN);
        if (!f.setPermissions(f.permissions() | QFileDevice::WriteOwner)) {
            MyMessageBox(QStringLiteral("Access denied: %1").arg(FN), QStringLiteral("TagEdit"),
                         MB_OK | MB_ICONERROR);
            return false;
        }
    }
    QFile in(FN);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = in.readAll();
    // A partial read must stop here, because data is written back as the whole file.
    if (in.error() != QFileDevice::NoError)
        return false;
    // Closed before the replacement, since Windows may refuse to replace a file that is still
    // open.
    in.close();

    // The same test as in ReadID3v1Block, so an APE tag's tail is not cut off or overwritten as if
    // it were an old block.
    const bool oldBlock = data.size() >= qsizetype(sizeof Block) &&
                          std::memcmp(data.constData() + data.size() - sizeof Block, "TAG", 3) == 0 &&
                          !IsApeFooter(data.right(32));
    const bool newBlock = std::memcmp(Block.Header, "TAG", 3) == 0;
    const QByteArray bytes(reinterpret_cast<const char *>(&Block), sizeof Block);
    // For a file of 5000 bytes: replacing keeps 5000, appending gives 5128, removing gives 4872.
    // With neither an old nor a new block the file is left untouched and that counts as success.
    if (newBlock && oldBlock)
        data.replace(data.size() - qsizetype(sizeof Block), qsizetype(sizeof Block), bytes);
    else if (newBlock)
        data.append(bytes);
    else if (oldBlock)
        data.chop(qsizetype(sizeof Block));
    else
        return true;

    // The canonical path follows a symbolic link, so the file it points to is rewritten and the
    // link stays a link.
    QSaveFile out(QFileInfo(FN).canonicalFilePath());
    // Until commit the original is unchanged; returning earlier drops the temporary copy.
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        return false;
    return out.commit();
}

namespace {

QString Field(const char *AField, int ASize)
{
    return AnsiBufToStr(AField, ASize).trimmed();
}

} // namespace

void ID3v1ToEntry(const TID3v1Block &Block, TPlaylistEntry &T)
{
    T.Title = Field(Block.Title, sizeof Block.Title);
    T.Artist = Field(Block.Artist, sizeof Block.Artist);
    T.Album = Field(Block.Album, sizeof Block.Album);
    T.Year = Field(Block.Year, sizeof Block.Year);
    T.Comment = Field(Block.Comment, sizeof Block.Comment);
    // The texts above replace the entry's values even when they are empty, but the genre is only
    // replaced for an index below the table's size.
    if (Block.Genre < ID3v1Genres().size())
        T.Genre = ID3v1Genres().at(Block.Genre);
}

void EntryToID3v1(const TPlaylistEntry &T, TID3v1Block &Block)
{
    std::memset(&Block, 0, sizeof Block);
    std::memcpy(Block.Header, "TAG", 3);
    StrToAnsiBuf(T.Title, Block.Title, sizeof Block.Title - 1);
    StrToAnsiBuf(T.Artist, Block.Artist, sizeof Block.Artist - 1);
    StrToAnsiBuf(T.Album, Block.Album, sizeof Block.Album - 1);
    StrToAnsiBuf(T.Year, Block.Year, sizeof Block.Year - 1);
    StrToAnsiBuf(T.Comment, Block.Comment, sizeof Block.Comment - 1);
    // Stays 255 when the loop below finds no match, as with an empty genre.
    Block.Genre = 255;
    // Letters A to Z match in either case; nothing else is folded.
    const auto asciiLower = [](QString S) {
        for (QChar &c : S)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        return S;
    };
    // " rock " becomes "rock" and matches entry 17; the first match ends the search.
    const QString genre = asciiLower(T.Genre.trimmed());
    const QStringList &genres = ID3v1Genres();
    for (int i = 0; i < genres.size(); ++i)
        if (asciiLower(genres.at(i)) == genre) {
            Block.Genre = uint8_t(i);
            break;
        }
}
