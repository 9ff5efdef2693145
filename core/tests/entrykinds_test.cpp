#include "core/entrykinds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

// Readable failure output for texts (internal linkage: other test files may print their own way).
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// --- Recognisers: every row is checked against every recogniser, so false positives show.

struct Recogniser
{
    const char *name;
    bool (*test)(const QString &);
};

const Recogniser kRecognisers[] = {
    {"URL", IsURL},           {"LineIn", IsLineInEntry},     {"Mic", IsMicEntry},
    {"M3U", IsM3UFile},       {"Video", IsVideoFile},        {"Podcast", IsPodcastEntry},
    {"Beep", IsBeepEntry},    {"Pause", IsPauseEntry},       {"CDA", IsCDATrack},
    {"Teaser", IsTeaserEntry}, {"Container", IsContainerEntry}, {"Comment", IsCommentEntry},
    {"HourMarker", IsHourMarkerEntry}, {"TrackList", IsTrackListEntry}, {"DTMF", IsDTMFEntry},
    {"TTS", IsTTSEntry},      {"SayTime", IsSayTimeEntry},
};

struct KindCase
{
    const char *entry;
    std::set<std::string> kinds;
};

class EntryKinds : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(EntryKinds, RecognisedAsExactlyTheseKinds)
{
    const KindCase &c = GetParam();
    const QString entry = QString::fromUtf8(c.entry);
    for (const Recogniser &r : kRecognisers)
        EXPECT_EQ(r.test(entry), c.kinds.count(r.name) == 1) << r.name << " of \"" << c.entry << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryKinds,
    ::testing::Values(
        KindCase{"HTTPS://x", {"URL"}},
        KindCase{"rtmp://x", {}},
        KindCase{"http://host:8000/live My Radio", {"URL"}},
        KindCase{"ftp://h/a.mp3", {"URL"}},
        KindCase{"Mms://h/s", {"URL"}},
        KindCase{"httpx://h", {}},
        KindCase{"C:\\Audio\\LINE2.IN", {"LineIn"}},
        KindCase{"/srv/line.input", {"LineIn"}},
        KindCase{"line3.in #30", {"LineIn"}},
        KindCase{"line4.in", {}},
        KindCase{"/in/mic.in", {"Mic"}},
        KindCase{"MIC.IN", {"Mic"}},
        KindCase{"mic.input", {}},
        KindCase{"/lists/morning.m3u", {"M3U"}},
        KindCase{"List.M3U8", {"M3U"}},
        KindCase{"a.m3u8x", {}},
        KindCase{"/v/clip.MP4", {"Video"}},
        KindCase{"clip.webm", {"Video"}},
        KindCase{".mkv", {"Video"}},
        KindCase{"movie.mkv.mp3", {}},
        KindCase{"/dir.mp4/file", {}},
        KindCase{"http://feed.example/rss PODCAST 5", {"URL", "Podcast"}},
        KindCase{"http://feed.example/rss podcast", {"URL"}},
        KindCase{"beep.1000#5", {"Beep"}},
        KindCase{"pause 5", {"Pause"}},
        KindCase{"PAUSE #30", {"Pause"}},
        KindCase{"/x/pause 5", {"Pause"}},
        KindCase{"pause", {}},
        KindCase{"pause.mp3", {}},
        KindCase{"D:\\track01.CDA", {"CDA"}},
        KindCase{"TEASER=abc", {"Teaser"}},
        KindCase{"teaser", {}},
        KindCase{"Container=x", {"Container"}},
        KindCase{"News.Comment", {"Comment"}},
        KindCase{"10:00.HOURMARKER", {"HourMarker"}},
        KindCase{"Rock*3", {"TrackList"}},
        KindCase{"Rock*1F|Night", {"TrackList"}},
        KindCase{"/music/rock*0A", {"TrackList"}},
        KindCase{"Rock*1f", {}},
        KindCase{"Rock*123", {}},
        KindCase{"Rock*", {}},
        KindCase{"Rock", {}},
        KindCase{"DTMF=12ab#", {"DTMF"}},
        KindCase{"tts=Hello", {"TTS"}},
        KindCase{"TTS=Voice;Hi", {"TTS"}},
        KindCase{"SayTime=1", {"SayTime"}},
        KindCase{"/music/Artist - Title.mp3", {}},
        // Non-ASCII characters: lower-cased as text, never folded into an ASCII pattern.
        KindCase{"CONTA\u0130NER=x", {}},
        KindCase{"\uFF28TTP://x", {}},
        KindCase{"http\u00A0://x", {}},
        KindCase{"pause\u00A05", {}},
        KindCase{"TTS=Gr\u00FC\u00DFe", {"TTS"}},
        KindCase{"Teas\u00E9r=x", {}},
        KindCase{"/m/\u00C4rger/PAUSE 5", {"Pause"}},
        KindCase{"SAYTIME", {}},
        KindCase{"ftp:/", {}},
        KindCase{"", {}}));

TEST(EntryKinds, PatternsHoldUnderATurkishLocale)
{
    // Locale-tailored lower-casing turns "I" into a dotless i; entry patterns must not care.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_TRUE(IsLineInEntry(QStringLiteral("LINE.IN")));
    EXPECT_TRUE(IsMicEntry(QStringLiteral("MIC.IN")));
    EXPECT_TRUE(IsDTMFEntry(QStringLiteral("DTMF=1")));
    EXPECT_TRUE(IsCommentEntry(QStringLiteral("X.COMMENT")));
    EXPECT_TRUE(IsVideoFile(QStringLiteral("A.DIVX")));
    EXPECT_TRUE(IsSayTimeEntry(QStringLiteral("SAYTIME=")));
    QLocale::setDefault(previous);
}

TEST(EntryKinds, LineInIndex)
{
    EXPECT_EQ(GetLineInIndex(QStringLiteral("C:\\Audio\\LINE2.IN")), 2);
    EXPECT_EQ(GetLineInIndex(QStringLiteral("/x/line.input")), 1);
    EXPECT_EQ(GetLineInIndex(QStringLiteral("line3.in")), 3);
    EXPECT_EQ(GetLineInIndex(QStringLiteral("/line.in/file.mp3")), 0);
    EXPECT_EQ(GetLineInIndex(QStringLiteral("myline.in")), 0);
}

// --- Parsers --------------------------------------------------------------------------

TEST(EntryParsers, PauseDuration)
{
    const struct
    {
        const char *entry;
        int32_t ms;
    } cases[] = {
        {"pause 2", 120000},
        {"pause #45", 45000},
        {"pause x", 0},
        {"pause #", 0},
        {"pause", 0},
        {"pause 0", 0},
        {"line.in #30", 30000},
        {"pause 1 #10", 10000},
        // Nonsense lengths never become a negative duration.
        {"pause -5", 0},
        {"pause #-5", 0},
        {"pause 99999999", std::numeric_limits<int32_t>::max()},
        {"pause 99999999999999999999999", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetPauseDuration(QString::fromUtf8(c.entry)), c.ms) << c.entry;
}

TEST(EntryParsers, StreamURL)
{
    const struct
    {
        const char *entry;
        bool hide;
        const char *url;
    } cases[] = {
        {"http://h/s", false, "http://h/s"},
        {"http://h/s  My Radio", false, "http://h/s  My"},
        {"http://h/s Radio", false, "http://h/s"},
        {"http://u:p@h:8000/s Radio", false, "http://u:p@h:8000/s"},
        {"http://u:p@h:8000/s", true, "http://h:8000/s"},
        {"http://u:p@h:8000/s Radio", true, "http://h:8000/s Radio"},
        {"https://user@h/", true, "https://h/"},
        {"http://u:p@ss@h/s", true, "http://h/s"},
        {"http://h/s", true, "http://h/s"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetStreamURL(QString::fromUtf8(c.entry), c.hide), QString::fromUtf8(c.url))
            << c.entry << " hide=" << c.hide;
}

TEST(EntryParsers, DTMFAndTTSHeader)
{
    EXPECT_EQ(GetDTMFSequence(QStringLiteral("dtmf=12ab#")), QStringLiteral("12AB#"));
    EXPECT_EQ(GetDTMFSequence(QStringLiteral("dtmf=")), QString());
    EXPECT_EQ(GetTTSHeader(QStringLiteral("tts=Voice;Hello")), QStringLiteral("tts=Voice;"));
    EXPECT_EQ(GetTTSHeader(QStringLiteral("tts=1:v;Hello; again")), QStringLiteral("tts=1:v;"));
    EXPECT_EQ(GetTTSHeader(QStringLiteral("tts=Hello")), QStringLiteral("tts="));
}

TEST(EntryParsers, TrackList)
{
    const struct
    {
        const char *entry;
        int32_t flags;
        const char *source;
        const char *preset;
    } cases[] = {
        {"Rock*3", 3, "Rock", ""},
        {"Rock*1F|Night", 31, "Rock", "Night"},
        {"/music/rock*0A", 10, "/music/rock", ""},
        {"library:Oldies*FF|Late|Sat", 0, "", "Sat"},
        {"Rock*12|", 18, "Rock", ""},
        {"Rock*123", 0, "", ""},
        {"Rock*ZZ", 0, "Rock", ""},
        {"Rock*", 0, "Rock", ""},
        {"Rock", 0, "", ""},
        {"A*B*2", 2, "A*B", ""},
    };
    for (const auto &c : cases) {
        const QString s = QString::fromUtf8(c.entry);
        EXPECT_EQ(GetTrackListFlags(s), c.flags) << c.entry;
        EXPECT_EQ(GetTrackListSource(s), QString::fromUtf8(c.source)) << c.entry;
        EXPECT_EQ(GetTrackListPreset(s), QString::fromUtf8(c.preset)) << c.entry;
    }
}

// --- File-name helpers ----------------------------------------------------------------

TEST(EntryFileNames, ExtractFileNameNoExt)
{
    const struct
    {
        const char *entry;
        bool keepPath;
        const char *result;
    } cases[] = {
        {"/a/b/Song.mp3", false, "Song"},
        {"/a/b/Song.mp3", true, "/a/b/Song"},
        {"/a/b/Song.live.mp3", false, "Song.live"},
        {"/a.b/file", false, "file"},
        {"/a.b/file", true, "/a.b/file"},
        {"C:\\Music\\x.flac", false, "x"},
        {"noext", false, "noext"},
        {"http://h/x.mp3", false, "http://h/x.mp3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractFileNameNoExt(QString::fromUtf8(c.entry), c.keepPath), QString::fromUtf8(c.result))
            << c.entry << " keepPath=" << c.keepPath;
}

TEST(EntryFileNames, SplitArtistTitle)
{
    const struct
    {
        const char *entry;
        const char *artist;
        const char *title;
    } cases[] = {
        {"Artist - Title.mp3", "Artist", "Title"},
        {"/m/Some_Artist-Some_Title.mp3", "Some Artist", "Some Title"},
        {"NoSeparator.mp3", "NoSeparator", ""},
        {"a-b - c.mp3", "a-b", "c"},
        {"Art_-_The_Song.ogg", "Art", "The Song"},
        {"A%20B - C__D.mp3", "A B", "C D"},
        {"Artist _Title.mp3", "Artist", "Title"},
        {"Artiste \u2013 Titre.flac", "Artiste", "Titre"},
        {"Artiste\u2013Titre.flac", "Artiste", "Titre"},
        {"C:\\Music\\One - Two.wav", "One", "Two"},
        {"http://u:p@h/s", "", "http://h/s"},
    };
    for (const auto &c : cases) {
        QString artist = QStringLiteral("old"), title = QStringLiteral("old");
        SplitArtistTitle(QString::fromUtf8(c.entry), artist, title);
        EXPECT_EQ(artist, QString::fromUtf8(c.artist)) << c.entry;
        EXPECT_EQ(title, QString::fromUtf8(c.title)) << c.entry;
    }
}

TEST(EntryFileNames, FillArtistTitleForFiles)
{
    QString fn = QStringLiteral("/m/Artist - Title.mp3");
    QString artist;
    TPlaylistEntry e;
    FillArtistTitleFromFileName(fn, artist, e, QStringLiteral("ignored - stream"), true, QStringLiteral("hidden"));
    EXPECT_EQ(artist, QStringLiteral("Artist"));
    EXPECT_EQ(e.Title, QStringLiteral("Title"));
    EXPECT_EQ(fn, QStringLiteral("/m/Artist - Title.mp3"));
}

TEST(EntryFileNames, FillArtistTitleForStreams)
{
    const QString url = QStringLiteral("http://dj:secret@radio.example:8000/live");
    {
        // A song title is split as a whole: its slash and dot are part of the names.
        QString fn = url, artist;
        TPlaylistEntry e;
        FillArtistTitleFromFileName(fn, artist, e, QStringLiteral("AC/DC - Mr. Big"), false, QStringLiteral("hidden"));
        EXPECT_EQ(artist, QStringLiteral("AC/DC"));
        EXPECT_EQ(e.Title, QStringLiteral("Mr. Big"));
        EXPECT_EQ(fn, url);
    }
    {
        QString fn = url, artist = QStringLiteral("old");
        TPlaylistEntry e;
        FillArtistTitleFromFileName(fn, artist, e, QString(), false, QStringLiteral("hidden"));
        EXPECT_TRUE(artist.isEmpty());
        EXPECT_EQ(e.Title, QStringLiteral("http://radio.example:8000/live"));
        EXPECT_EQ(fn, url);
    }
    {
        QString fn = url, artist;
        TPlaylistEntry e;
        FillArtistTitleFromFileName(fn, artist, e, QString(), true, QStringLiteral("(Network stream)"));
        EXPECT_EQ(e.Title, QStringLiteral("(Network stream)"));
        EXPECT_EQ(fn, QStringLiteral("(Network stream)"));
    }
    {
        QString fn = url, artist;
        TPlaylistEntry e;
        FillArtistTitleFromFileName(fn, artist, e, QStringLiteral("Band - Song"), true, QStringLiteral("hidden"));
        EXPECT_EQ(artist, QStringLiteral("Band"));
        EXPECT_EQ(e.Title, QStringLiteral("Song"));
        EXPECT_EQ(fn, QStringLiteral("hidden"));
    }
}

// --- Text-to-speech entries -----------------------------------------------------------

class TTSEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("allowed")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("private")));
        allowed = QFileInfo(dir.filePath(QStringLiteral("allowed"))).canonicalFilePath();
    }

    QString write(const QString &rel, const QByteArray &data)
    {
        const QString path = dir.filePath(rel);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }

    // Stands in for the data folder's access check: inside the "allowed" folder only.
    TTTSFileCheck insideAllowed()
    {
        return [this](const QString &p) {
            checked << p;
            return p.startsWith(allowed + u'/');
        };
    }

    QTemporaryDir dir;
    QString allowed;
    QStringList checked;
    const QDateTime time{QDate(2024, 3, 5), QTime(0, 7, 9)};
};

TEST_F(TTSEntry, PlainTextGetsItsMacros)
{
    QString s = QStringLiteral("tts=Voice;It is %h:%m on day %D");
    QString error = QStringLiteral("stale");
    ResolveTTSEntry(s, time, insideAllowed(), &error);
    EXPECT_EQ(s, QStringLiteral("tts=Voice;It is 0:7 on day 5"));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(checked.isEmpty());
    EXPECT_TRUE(GetTTSFilePath(QStringLiteral("tts=Voice;It is %h"), time).isEmpty());
}

TEST_F(TTSEntry, AllowedFileIsReadTrimmedAndExpanded)
{
    const QString path = write(QStringLiteral("allowed/news-5.txt"), "  \n Good morning, it is %hp:%m. Caf\xc3\xa9 \r\n");
    const QString entry = QStringLiteral("tts=Voice;") + dir.filePath(QStringLiteral("allowed/news-%D.txt"));
    EXPECT_EQ(GetTTSFilePath(entry, time), path);

    QString s = entry;
    QString error;
    ResolveTTSEntry(s, time, insideAllowed(), &error);
    EXPECT_EQ(s, QStringLiteral("tts=Voice;Good morning, it is 12:7. Caf\u00e9"));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked.first(), QFileInfo(path).canonicalFilePath());
}

TEST_F(TTSEntry, EightBitFileIsReadAsWindows1252)
{
    write(QStringLiteral("allowed/a.txt"), "Caf\xe9 \x80 5");
    QString s = QStringLiteral("tts=") + dir.filePath(QStringLiteral("allowed/a.txt"));
    ResolveTTSEntry(s, time, insideAllowed());
    EXPECT_EQ(s, QStringLiteral("tts=Caf\u00e9 \u20ac 5"));
}

TEST_F(TTSEntry, FileOutsideAllowedFoldersIsNotRead)
{
    const QString path = write(QStringLiteral("private/secret.txt"), "password=hunter2");
    QString s = QStringLiteral("tts=Voice;") + path;
    QString error;
    ResolveTTSEntry(s, time, insideAllowed(), &error);
    EXPECT_EQ(s, QStringLiteral("tts=Voice;"));
    EXPECT_EQ(error, QStringLiteral("The text-to-speech file \"%1\" is outside the folders that may be read.").arg(path));
}

TEST_F(TTSEntry, LinkOutOfAllowedFolderIsJudgedByItsTarget)
{
    const QString target = write(QStringLiteral("private/secret.txt"), "password=hunter2");
    const QString link = dir.filePath(QStringLiteral("allowed/innocent.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    QString s = QStringLiteral("tts=") + link;
    ResolveTTSEntry(s, time, insideAllowed());
    EXPECT_EQ(s, QStringLiteral("tts="));
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked.first(), QFileInfo(target).canonicalFilePath());

    // ".." is resolved the same way.
    checked.clear();
    s = QStringLiteral("tts=") + dir.filePath(QStringLiteral("allowed/../private/secret.txt"));
    ResolveTTSEntry(s, time, insideAllowed());
    EXPECT_EQ(s, QStringLiteral("tts="));
}

TEST_F(TTSEntry, NoCheckMeansNoFileIsRead)
{
    const QString path = write(QStringLiteral("allowed/a.txt"), "hello");
    QString s = QStringLiteral("tts=") + path;
    QString error;
    ResolveTTSEntry(s, time, {}, &error);
    EXPECT_EQ(s, QStringLiteral("tts="));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(TTSEntry, UnreadableFilesLeaveAnEmptyBody)
{
    write(QStringLiteral("allowed/bin.txt"), QByteArray("ab\0cd", 5));
    write(QStringLiteral("allowed/big.txt"), QByteArray(1024 * 1024 + 1, 'a'));
    const struct
    {
        QString entry;
        QString error;
    } cases[] = {
        {QStringLiteral("tts=") + dir.filePath(QStringLiteral("allowed/bin.txt")),
         QStringLiteral("The text-to-speech file \"%1\" is not a text file.")
             .arg(QFileInfo(dir.filePath(QStringLiteral("allowed/bin.txt"))).canonicalFilePath())},
        {QStringLiteral("tts=") + dir.filePath(QStringLiteral("allowed/big.txt")),
         QStringLiteral("The text-to-speech file \"%1\" is larger than 1 MB.")
             .arg(QFileInfo(dir.filePath(QStringLiteral("allowed/big.txt"))).canonicalFilePath())},
        {QStringLiteral("tts=") + dir.filePath(QStringLiteral("allowed/none.txt")),
         QStringLiteral("The text-to-speech file \"%1\" does not exist.")
             .arg(dir.filePath(QStringLiteral("allowed/none.txt")))},
        {QStringLiteral("tts=") + dir.filePath(QStringLiteral("allowed")),
         QStringLiteral("The text-to-speech file \"%1\" does not exist.").arg(dir.filePath(QStringLiteral("allowed")))},
        // Windows forms from older playlists name a file that cannot exist here.
        {QStringLiteral("tts=V;C:\\News\\today.txt"),
         QStringLiteral("The text-to-speech file \"C:\\News\\today.txt\" does not exist.")},
        {QStringLiteral("tts=\\\\server\\share\\a.txt"),
         QStringLiteral("The text-to-speech file \"\\\\server\\share\\a.txt\" does not exist.")},
    };
    for (const auto &c : cases) {
        QString s = c.entry;
        QString error;
        ResolveTTSEntry(s, time, [](const QString &) { return true; }, &error);
        EXPECT_EQ(s, GetTTSHeader(c.entry)) << c.entry.toStdString();
        EXPECT_EQ(error, c.error) << c.entry.toStdString();
    }
}

TEST(TTSBody, NamesAFile)
{
    EXPECT_TRUE(IsTTSBodyFile(QStringLiteral("/srv/news.txt")));
    EXPECT_TRUE(IsTTSBodyFile(QStringLiteral("C:\\news.txt")));
    EXPECT_TRUE(IsTTSBodyFile(QStringLiteral("\\\\srv\\news.txt")));
    EXPECT_FALSE(IsTTSBodyFile(QStringLiteral("Hello /world")));
    EXPECT_FALSE(IsTTSBodyFile(QStringLiteral("news.txt")));
    EXPECT_FALSE(IsTTSBodyFile(QString()));
}

} // namespace
