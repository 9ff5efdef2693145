// The shared settings records: collection types, DSP chain items, the scheduler event,
// the broadcast model with its lock, the setting bases and the played-tracks history.
#include "core/broadcastsettings.h"
#include "core/dspitems.h"
#include "core/playedtracks.h"
#include "core/schedule.h"
#include "core/secrets.h"
#include "core/settingbases.h"
#include "core/settingscollections.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// Expected text below is written with plain \n, while the component text uses \r\n line ends, so
// literals go through here before they are compared or parsed. Pass text without \r: an existing
// "\r\n" would come out as "\r\r\n".
QByteArray Crlf(const char *AText)
{
    return QByteArray(AText).replace("\n", "\r\n");
}

// A holder that stores one collection or sub-object, as a settings class does.
template <class C>
class Holder : public QObject
{
public:
    C *Coll = new C(this);
};

// Gives the text writer and reader one object with a property for each record type under test. The
// property name becomes the key in the text, not the member name: Repeat is stored as
// SongRequestRepeat. All the objects are created with the holder, so a getter returns a usable
// pointer from the start, and with no setters declared, reading fills these existing objects.
// Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class FileTypesHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TFileTypesArray *FileTypes READ GetFileTypes CONSTANT)
    Q_PROPERTY(TPlaylistTabs *Tabs READ GetTabs CONSTANT)
    Q_PROPERTY(THTTPRequests *HTTPReq READ GetHTTPReq CONSTANT)
    Q_PROPERTY(TRemoteUsers *RemoteUsers READ GetRemoteUsers CONSTANT)
    Q_PROPERTY(TDSPItemsC *DSPList READ GetDSPList CONSTANT)
    Q_PROPERTY(TStringArr *Jingles READ GetJingles CONSTANT)
    Q_PROPERTY(TRepeatProtection *SongRequestRepeat READ GetRepeat CONSTANT)
public:
    TFileTypesArray *FileTypes = new TFileTypesArray(this);
    TPlaylistTabs *Tabs = new TPlaylistTabs(this);
    THTTPRequests *HTTPReq = new THTTPRequests(this);
    TRemoteUsers *RemoteUsers = new TRemoteUsers(this);
    TDSPItemsC *DSPList = new TDSPItemsC(this);
    TStringArr *Jingles = new TStringArr(this);
    TRepeatProtection *Repeat = new TRepeatProtection(this);
    TFileTypesArray *GetFileTypes() const { return FileTypes; }
    TPlaylistTabs *GetTabs() const { return Tabs; }
    THTTPRequests *GetHTTPReq() const { return HTTPReq; }
    TRemoteUsers *GetRemoteUsers() const { return RemoteUsers; }
    TDSPItemsC *GetDSPList() const { return DSPList; }
    TStringArr *GetJingles() const { return Jingles; }
    TRepeatProtection *GetRepeat() const { return Repeat; }
};

// ---- settings collection types ----------------------------------------------------------

TEST(SettingsCollections, FileTypeAssignKeepsTheDestinationsIdentity)
{
    // Every field of src gets a value that differs from the default, so each check after Assign
    // can tell a copied field from one left alone.
    TPlFileType src, dst;
    src.Name = QStringLiteral("Jingle");
    src.Id = QStringLiteral("JIN");
    src.Color = clRed;
    src.Amp = -3;
    src.Mix = 1.5f;
    src.UseBed = true;
    src.SkipFTList = QStringList{QStringLiteral("Ad")};
    src.SkipBeforeFileTypes = true;
    src.SkipBeforeFTList = QStringList{QStringLiteral("News")};
    src.NoDSP = true;
    src.MixPointThreshold = 0.5;
    dst.Name = QStringLiteral("Music");
    dst.Id = QStringLiteral("MUS");
    dst.Assign(&src);
    EXPECT_EQ(dst.Name, QStringLiteral("Music"));
    EXPECT_EQ(dst.Id, QStringLiteral("MUS"));
    // dst.Color was never set here, so clNone is its own default and shows that the red of src did
    // not come across. The same goes for the SkipBefore fields and NoDSP, while Amp, Mix, UseBed
    // and SkipFTList are copied.
    EXPECT_EQ(dst.Color, clNone);
    EXPECT_EQ(dst.Amp, -3);
    EXPECT_EQ(dst.Mix, 1.5f);
    EXPECT_TRUE(dst.UseBed);
    EXPECT_EQ(dst.SkipFTList, src.SkipFTList);
    EXPECT_FALSE(dst.SkipBeforeFileTypes);
    EXPECT_TRUE(dst.SkipBeforeFTList.isEmpty());
    EXPECT_FALSE(dst.NoDSP);
    // The threshold is held as an amplitude factor, not in decibels: the default of -14 dB is
    // 10^(-14/20), about 0.2. The 0.5 from src must not replace it.
    EXPECT_NEAR(dst.MixPointThreshold, std::pow(10.0, -14.0 / 20), 1e-15);

    TRemoteUser u;
    // Assign accepts only a compatible class. A remote user is another kind of item, so the call
    // throws instead of silently copying nothing.
    EXPECT_THROW(dst.Assign(&u), Exception);
}

TEST(SettingsCollections, NewHttpRequestAndTabDefaults)
{
    THTTPRequest r;
    EXPECT_TRUE(r.Enabled);
    EXPECT_EQ(r.RequestType, QStringLiteral("GET"));
    EXPECT_TRUE(r.NotifyPlayback);
    EXPECT_FALSE(r.NotifyServer || r.NotifySilence || r.NotifyErrors);

    // A default tab writes none of the keys with a declared default.
    FileTypesHolder h;
    h.Tabs->Add()->Caption = QStringLiteral("Main");
    h.HTTPReq->Add()->Name = QStringLiteral("n");
    const QByteArray text = vc::ComponentToText(&h);
    // Each name here is a key whose value equals its declared default and is therefore left out of
    // the text. The two spaces before Enabled make the search match a key that begins there, not a
    // longer name that ends in the same word.
    for (const char *k : {"SearchIdx", "SearchSortDir", "NonPlayable", "AuxOutput", "AuxBreak", "AuxVolume",
                          "ScheduleSortColumn", "ScheduleShowGroups", "LogFileType", "NoUAC", "  Enabled"})
        EXPECT_FALSE(text.contains(k)) << k;
    // Being zero, false or empty is not enough to be left out. TabType, ShowQuickAccessFolders and
    // LibraryId have no declared default and are written even in a fresh tab, and an empty nested
    // collection is written as <>.
    EXPECT_TRUE(text.contains(Crlf("  Tabs = <\n    item\n      Caption = 'Main'\n      TabType = 0\n"
                                   "      ShowQuickAccessFolders = False\n      LibraryId = 0\n      Cols = <>\n")));

    // Reading a tab without them gives those defaults.
    FileTypesHolder back;
    // The class name in the header line need not match the object being filled: X is accepted for
    // this holder.
    vc::TextToComponent(&back, Crlf("object X\n  Tabs = <\n    item\n      Caption = 'T'\n    end>\nend\n"));
    ASSERT_EQ(back.Tabs->Count(), 1);
    const TPlaylistTab *t = back.Tabs->GetItem(0);
    EXPECT_EQ(t->SearchSortDir, 1);
    EXPECT_EQ(t->AuxVolume, 1000);
    EXPECT_EQ(t->ScheduleSortColumn, -1);
    EXPECT_TRUE(t->ScheduleShowGroups);
    EXPECT_EQ(t->Color, clNone);
    EXPECT_EQ(t->LogFileType, -1);
}

TEST(SettingsCollections, TabsNestColumnsAndKeepMinGroupsSorted)
{
    FileTypesHolder h;
    TPlaylistTab *t = h.Tabs->Add();
    t->Caption = QStringLiteral("Log");
    t->Color = clYellow;
    // The setter drops duplicates without regard to case, keeps the spelling that came first, and
    // sorts. Of "news", "Ads", "NEWS", "ads" and "Jingles", the third and fourth go, which leaves
    // Ads, Jingles, news.
    t->SetScheduleMinGroups({QStringLiteral("news"), QStringLiteral("Ads"), QStringLiteral("NEWS"),
                             QStringLiteral("ads"), QStringLiteral("Jingles")});
    EXPECT_EQ(t->GetScheduleMinGroups(),
              (QStringList{QStringLiteral("Ads"), QStringLiteral("Jingles"), QStringLiteral("news")}));
    const int widths[3] = {100, 200, 50}, positions[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        TMyColumn *c = t->Cols->Add();
        c->Width = widths[i];
        c->Pos = positions[i];
        c->Visible = i != 1;
    }
    // Both arrays are indexed by column, not by place on screen. Column 0 sits at position 2,
    // column 1 at 0 and column 2 at 1, giving {2, 0, 1}; a list of columns in display order would
    // be {1, 2, 0} instead.
    EXPECT_EQ(t->Cols->GetOrderArray(), (QList<int>{2, 0, 1}));
    EXPECT_EQ(t->Cols->GetWidthArray(), (QList<int>{100, 200, 50}));

    FileTypesHolder back;
    vc::TextToComponent(&back, vc::ComponentToText(&h));
    ASSERT_EQ(back.Tabs->Count(), 1);
    const TPlaylistTab *b = back.Tabs->GetItem(0);
    EXPECT_EQ(b->Color, clYellow);
    // The groups are compared with the sorted list of the source tab, so storing and reading back
    // must neither reorder the entries nor bring dropped duplicates back.
    EXPECT_EQ(b->GetScheduleMinGroups(), t->GetScheduleMinGroups());
    EXPECT_EQ(b->Cols->GetOrderArray(), (QList<int>{2, 0, 1}));
    EXPECT_EQ(b->Cols->GetItem(1)->Visible, false);

    TPlaylistTab copy;
    copy.Assign(t);
    EXPECT_EQ(copy.Caption, QStringLiteral("Log"));
    EXPECT_EQ(copy.Color, clNone); // only caption, file name and type are copied
    // Columns do not travel with Assign. Code that needs a full copy of a tab has to carry them
    // over itself.
    EXPECT_EQ(copy.Cols->Count(), 0);
}

TEST(SettingsCollections, NewColumnHasNoPosition)
{
    TMyColumn c;
    // -1 marks a column that has not been placed yet, which keeps it apart from position 0, the
    // first place.
    EXPECT_EQ(c.Pos, -1);
    TIntegerArr a;
    a.Add()->Value = 1;
    a.Add()->Value = 3;
    // Insert(1) puts the new item before the one now at index 1 and moves the rest up: 1, 3
    // becomes 1, 2, 3. With three items the last valid index is 2, so asking for 3 throws.
    a.Insert(1)->Value = 2;
    EXPECT_EQ(a.GetItem(1)->Value, 2);
    EXPECT_EQ(a.GetItem(2)->Value, 3);
    EXPECT_THROW(a.GetItem(3), Exception);
}

TEST(SettingsCollections, RemoteUserPasswordNeverInTheFile)
{
    QTemporaryDir dir;
    // The key path is set for the whole process and has to be in place before the text is written,
    // since writing a password encrypts it. It points into the temporary folder, so the test
    // leaves no key behind.
    vc::SetSecretKeyFile(dir.filePath(QStringLiteral("secret.key")));
    FileTypesHolder h;
    TRemoteUser *u = h.RemoteUsers->Add();
    u->Username = QStringLiteral("studio");
    u->Password = QStringLiteral("s3cret");
    u->Permissions = TRemoteUser::upAdmin | TRemoteUser::upPlaybackInfo;
    const QByteArray text = vc::ComponentToText(&h);
    EXPECT_FALSE(text.contains("s3cret"));
    // The permission flags are combined with | in memory but stored as a list of names, so
    // renaming a flag changes the file format.
    EXPECT_TRUE(text.contains("Permissions = [upAdmin, upPlaybackInfo]"));
    FileTypesHolder back;
    vc::TextToComponent(&back, text);
    ASSERT_EQ(back.RemoteUsers->Count(), 1);
    // Encryption belongs to storing only. After reading, the property holds the clear password
    // again, provided the same key file is still set.
    EXPECT_EQ(back.RemoteUsers->GetItem(0)->Password, QStringLiteral("s3cret"));
    TRemoteUser copy;
    copy.Assign(back.RemoteUsers->GetItem(0));
    EXPECT_EQ(copy.Permissions, u->Permissions);
    EXPECT_TRUE(vc::SecretsEqual(copy.Password, QStringLiteral("s3cret")));
    // Clears the path again so that later tests do not depend on a key inside a folder that is
    // about to be deleted.
    vc::SetSecretKeyFile(QString());
}

TEST(SettingsCollections, AutoLevelRecord)
{
    TFXParams p;
    p.AutoAmpOn = true;
    p.AutoAmpPrs = QStringLiteral("Loud");
    // Reset restores the numbers of the preset only; the switch and the preset name chosen by the
    // user stay. The quiet level of 0.0354813389 is -29 dB as an amplitude, 10^(-29/20).
    p.Reset();
    EXPECT_TRUE(p.AutoAmpOn);
    EXPECT_EQ(p.AutoAmpPrs, QStringLiteral("Loud"));
    EXPECT_FLOAT_EQ(p.AutoAmpPreset.target_lev, 1.0f);
    EXPECT_FLOAT_EQ(p.AutoAmpPreset.quiet_lev, 0.0354813389f);
    EXPECT_FLOAT_EQ(p.AutoAmpPreset.rate, 0.1f);
    EXPECT_FLOAT_EQ(p.AutoAmpPreset.delay, 1.0f);

    const QByteArray b = p.ToBytes();
    // The record has a fixed size, whatever the length of the name. One switch byte and 16 bytes
    // of numbers come first, so the name's length byte is at offset 17 and its characters start at
    // 18: 4, then "Loud". That leaves 51 of the 68 bytes for the length and the name.
    ASSERT_EQ(b.size(), 68);
    EXPECT_EQ(b.left(5).toHex(), QByteArray("010000803f")); // switch, then 1.0f little-endian
    EXPECT_EQ(int(b[17]), 4);
    EXPECT_EQ(b.mid(18, 4), QByteArray("Loud"));
    TFXParams q;
    EXPECT_TRUE(q.FromBytes(b));
    EXPECT_TRUE(q.AutoAmpOn);
    EXPECT_EQ(q.AutoAmpPrs, QStringLiteral("Loud"));
    EXPECT_EQ(q.AutoAmpPreset.quiet_lev, p.AutoAmpPreset.quiet_lev);
    // A buffer one byte short is refused through the return value, not with an exception, so
    // callers must check the result.
    EXPECT_FALSE(q.FromBytes(b.left(67)));
}

// ---- DSP chain items ---------------------------------------------------------------------------

TEST(DspItems, StoredInOrderAndStateStartsOff)
{
    FileTypesHolder h;
    TDSPItemC *eq = h.DSPList->Add();
    eq->T = TDSPType::dspIntegrated;
    eq->IntDSPKind = TIntDSPKind::dspEqualizer;
    eq->DispName = QStringLiteral("Equalizer");
    eq->State = TPluginState::psActive;
    eq->Params = QStringList{QStringLiteral("3"), QStringLiteral("-2")};
    // State is left unset on this item on purpose: it must come back as psOff although the item
    // before it was stored as active.
    TDSPItemC *gain = h.DSPList->Add();
    gain->T = TDSPType::dspIntegrated;
    gain->IntDSPKind = TIntDSPKind::dspGain;
    gain->Params = QStringList{QStringLiteral("-1.5")};
    TDSPItemC *vst = h.DSPList->Add();
    vst->T = TDSPType::dspPlugin;
    vst->PluginType = TPluginType::ptVST;
    vst->PluginPath = QStringLiteral("/usr/lib/vst/reverb.so");

    FileTypesHolder back;
    vc::TextToComponent(&back, vc::ComponentToText(&h));
    ASSERT_EQ(back.DSPList->Count(), 3);
    EXPECT_EQ(back.DSPList->GetItem(0)->State, TPluginState::psActive);
    EXPECT_EQ(back.DSPList->GetItem(0)->Params, eq->Params);
    EXPECT_EQ(back.DSPList->GetItem(1)->IntDSPKind, TIntDSPKind::dspGain);
    EXPECT_EQ(back.DSPList->GetItem(1)->State, TPluginState::psOff);
    EXPECT_EQ(back.DSPList->GetItem(2)->PluginPath, QStringLiteral("/usr/lib/vst/reverb.so"));
    EXPECT_EQ(back.DSPList->GetItem(2)->PluginType, TPluginType::ptVST);

    // An item read without State starts off.
    FileTypesHolder noState;
    vc::TextToComponent(&noState, Crlf("object X\n  DSPList = <\n    item\n      T = dspIntegrated\n    end>\nend\n"));
    EXPECT_EQ(noState.DSPList->GetItem(0)->State, TPluginState::psOff);
}

// Assign takes over what says which effect an item is: type, name, path, plugin type, built-in
// kind and H. State, Params and PresetName describe how one instance is running or tuned, so b
// keeps its own values, here the defaults of a new item.
TEST(DspItems, AssignCopiesTheIdentityNotTheState)
{
    TDSPItemC a, b;
    a.T = TDSPType::dspIntegrated;
    a.DispName = QStringLiteral("Compressor");
    a.PluginPath = QStringLiteral("p");
    a.PluginType = TPluginType::ptGEN;
    a.IntDSPKind = TIntDSPKind::dspCompressor;
    a.H = 77;
    a.State = TPluginState::psActive;
    a.Params = QStringList{QStringLiteral("1")};
    a.PresetName = QStringLiteral("Rock");
    b.Assign(&a);
    EXPECT_EQ(b.T, a.T);
    EXPECT_EQ(b.DispName, a.DispName);
    EXPECT_EQ(b.PluginPath, a.PluginPath);
    EXPECT_EQ(b.PluginType, a.PluginType);
    EXPECT_EQ(b.IntDSPKind, a.IntDSPKind);
    EXPECT_EQ(b.H, 77u);
    EXPECT_EQ(b.State, TPluginState::psOff);
    EXPECT_TRUE(b.Params.isEmpty());
    EXPECT_TRUE(b.PresetName.isEmpty());
}

// ---- scheduler event ------------------------------------------------------------------------------

TEST(Schedule, NewEventDefaults)
{
    TSchedule a, b;
    // A new event gets a random name of exactly 20 capital letters, and two events created one
    // after the other must differ.
    const QRegularExpression letters(QStringLiteral("^[A-Z]{20}$"));
    EXPECT_TRUE(letters.match(a.Id).hasMatch()) << a.Id.toStdString();
    EXPECT_NE(a.Id, b.Id);
    // Days and Weeks are plain character arrays with no closing zero, so the length has to be
    // given when one is turned into a byte array. '1' means chosen: a new event has all seven days
    // on and all five weeks off.
    EXPECT_EQ(QByteArray(a.Days.data(), 7), QByteArray("1111111"));
    EXPECT_EQ(QByteArray(a.Weeks.data(), 5), QByteArray("00000"));
    EXPECT_TRUE(a.EnabledEvent && a.Enqueue && a.UseDaysOfWeek && a.FillersRecurse);
    EXPECT_FALSE(a.ClearMainPlaylist || a.DelPrev || a.AddToPlaylistEnd);
    EXPECT_EQ(a.MuteLev, 50);
    EXPECT_EQ(a.nRepeatPer, 10);
    EXPECT_EQ(a.nRepeat, 1);
    EXPECT_EQ(a.FillerMaxAmount, 120);
    EXPECT_EQ(a.ItemDuration, -1);
    EXPECT_EQ(a.BackColor, clWindow);
    EXPECT_EQ(a.FontColor, clWindowText);
    EXPECT_EQ(a.RndPlaylist, nullptr);
    // The length asked for is the length returned, and zero gives an empty string instead of an
    // error.
    EXPECT_EQ(RandomIdString(4).size(), 4);
    EXPECT_TRUE(RandomIdString(0).isEmpty());
}

// CloneTo copies the task itself but not what identifies or drives one particular event. The
// destination keeps its Id and TestIdx, and run-time values such as ManualStart, Cooldown and
// StartedByDtmf are not taken from the source.
TEST(Schedule, CloneKeepsTheDestinationsOwnState)
{
    TSchedule src, dst;
    src.TaskName = QStringLiteral("News");
    src.AdditionalTime = QStringLiteral("10:00;11:00");
    src.AdditionalTimeArr.append(TTimeArrayItem{0.5, true, {'1', '0', '0', '0', '0', '0', '1'}});
    src.Days = {'0', '1', '1', '1', '1', '1', '0'};
    src.FileName = QStringLiteral("/news/top.mp3");
    src.ManualStart = 1.5;
    src.Cooldown = 2.5;
    src.TestIdx = 4;
    src.StartedByDtmf = true;
    src.ItemDurationTS = 99;
    src.FillerData.FillerInserted = true;
    src.RndPlaylist = std::make_unique<QStringList>(QStringList{QStringLiteral("a.mp3")});
    // Giving dst an entry of its own first makes the later check meaningful: the list must be
    // emptied by the clone, not just left unfilled. The text in AdditionalTime is copied, but the
    // parsed array is not.
    dst.AdditionalTimeArr.append(TTimeArrayItem{});
    dst.TestIdx = 7;
    const QString dstId = dst.Id;

    src.CloneTo(&dst);
    EXPECT_EQ(dst.Id, dstId);
    EXPECT_EQ(dst.TaskName, QStringLiteral("News"));
    EXPECT_EQ(dst.AdditionalTime, src.AdditionalTime);
    EXPECT_TRUE(dst.AdditionalTimeArr.isEmpty());
    EXPECT_EQ(QByteArray(dst.Days.data(), 7), QByteArray("0111110"));
    EXPECT_EQ(dst.FileName, src.FileName);
    EXPECT_EQ(dst.ManualStart, 0);
    EXPECT_EQ(dst.Cooldown, 0);
    EXPECT_EQ(dst.TestIdx, 7);
    EXPECT_FALSE(dst.StartedByDtmf);
    EXPECT_EQ(dst.ItemDurationTS, 0);
    EXPECT_FALSE(dst.FillerData.FillerInserted);
    ASSERT_NE(dst.RndPlaylist, nullptr);
    // The random playlist sits behind a unique_ptr, so each event owns its list. The clone makes a
    // second list with equal contents, and changing one event's list cannot alter the other's.
    EXPECT_NE(dst.RndPlaylist.get(), src.RndPlaylist.get()); // its own list
    EXPECT_EQ(*dst.RndPlaylist, *src.RndPlaylist);

    // Starts with every day off and the flag on, so that Reset has to change all three fields. All
    // days on together with UseDays false means no restriction by day.
    TTimeArrayItem t{0.25, true, {'0', '0', '0', '0', '0', '0', '0'}};
    t.Reset();
    EXPECT_EQ(t.Time, 0);
    EXPECT_FALSE(t.UseDays);
    EXPECT_EQ(QByteArray(t.Days.data(), 7), QByteArray("1111111"));
}

// ---- broadcast settings -----------------------------------------------------------------------

TEST(Broadcast, EncoderIdsAreUniqueWithinACollection)
{
    TBroadcastSettings s;
    QSet<QString> ids;
    const QRegularExpression letters(QStringLiteral("^[A-Z]{4}$"));
    // Add hands out the four-letter id and keeps it distinct from the others in the same
    // collection. Ten outputs must give ten entries in the set; a repeated id would leave fewer.
    for (int i = 0; i < 10; ++i) {
        TBroadcastOutput *o = s.BOutputs->Add();
        EXPECT_TRUE(letters.match(o->EncoderID).hasMatch());
        ids.insert(o->EncoderID);
    }
    EXPECT_EQ(ids.size(), 10);

    // An output made on its own belongs to no collection that could check for duplicates, so it
    // has no id. Its other defaults are set all the same.
    TBroadcastOutput loose;
    EXPECT_TRUE(loose.EncoderID.isEmpty());
    EXPECT_EQ(loose.iBitrate, 128);
    EXPECT_EQ(loose.iSampleRate, 44100);
    EXPECT_EQ(loose.LastQMinute, -1);
    EXPECT_EQ(loose.Q.Size(), 60);
    EXPECT_NE(loose.EncNotifyObj, nullptr);
}

TEST(Broadcast, ServerKinds)
{
    TBroadcastOutput o;
    o.sServer = QStringLiteral("[HLS]");
    EXPECT_TRUE(o.IsHLS());
    o.sServer = QStringLiteral("[Rtmp]");
    EXPECT_TRUE(o.IsRTMP());
    o.sServer = QStringLiteral("wma://host");
    EXPECT_FALSE(o.IsWMA());
    o.sServer = QStringLiteral("WMA://host");
    EXPECT_TRUE(o.IsWMA());
    // An address made only of spaces counts as empty, and an output without an address exists just
    // for its statistics. An ordinary host and port belongs to none of the four kinds.
    o.sServer = QStringLiteral("   ");
    EXPECT_TRUE(o.IsStatsOnly());
    EXPECT_TRUE(o.StatsOnly());
    o.sServer = QStringLiteral("icecast.example.org:8000");
    EXPECT_FALSE(o.IsStatsOnly() || o.IsHLS() || o.IsRTMP() || o.IsWMA());
}

TEST(Broadcast, StatusFollowsTheSwitchesUnderTheLock)
{
    TBroadcastSettings s;
    TBroadcastOutput *running = s.BOutputs->Add();
    TBroadcastOutput *stats = s.BOutputs->Add();
    TBroadcastOutput *idle = s.BOutputs->Add();
    TBroadcastOutput *off = s.BOutputs->Add();
    // The four outputs cover the cases of the status rule: running has an address and a reader
    // thread, stats has no address, idle has an address but no thread, and off is never enabled.
    for (TBroadcastOutput *o : {running, stats, idle})
        o->bEnabled = true;
    running->sServer = idle->sServer = QStringLiteral("host:8000");
    // The status depends only on whether this pointer is null. Address 1 must not be followed, so
    // the pointer is cleared again before the settings object is destroyed.
    running->ReaderThrd = reinterpret_cast<TThread *>(0x1);
    s.UpdateEncoderStatus();
    EXPECT_EQ(running->Status, QStringLiteral("off")); // broadcasting is switched off
    EXPECT_EQ(stats->Status, QStringLiteral("off"));
    // The main switch outranks the state of each output, so the same four records change status
    // only now. An output without an address counts as active with no reader thread, while an
    // ordinary one needs the thread and shows idle without it.
    s.bEnableBroadcast = true;
    s.UpdateEncoderStatus();
    EXPECT_EQ(running->Status, QStringLiteral("active"));
    EXPECT_EQ(stats->Status, QStringLiteral("active"));
    EXPECT_EQ(idle->Status, QStringLiteral("idle"));
    EXPECT_EQ(off->Status, QStringLiteral("off"));
    running->ReaderThrd = nullptr;

    // Re-entrant on one thread; another thread waits while it is held.
    TBroadcastSettings::EnterCS();
    TBroadcastSettings::EnterCS();
    std::atomic<bool> got{false};
    std::thread other([&got] {
        TBroadcastLock lock;
        got = true;
    });
    // The lock was entered twice, so one leave still keeps it held and the other thread cannot
    // have set the flag yet. Only the second leave lets it in, and that must come before join, or
    // both threads would wait forever.
    TBroadcastSettings::LeaveCS();
    EXPECT_FALSE(got.load());
    TBroadcastSettings::LeaveCS();
    other.join();
    EXPECT_TRUE(got.load());
}

TEST(Broadcast, SettingsRoundTripWithProtectedPasswords)
{
    QTemporaryDir dir;
    vc::SetSecretKeyFile(dir.filePath(QStringLiteral("secret.key")));
    TBroadcastSettings s;
    EXPECT_EQ(s.sStreamTitle, QStringLiteral("Vellacast Stream"));
    EXPECT_EQ(s.EncLame, QStringLiteral("--cbr --flush -h"));
    TBroadcastOutput *o = s.BOutputs->Add();
    o->sServer = QStringLiteral("host:8000");
    o->sPassword = QStringLiteral("hackme");
    o->sAdminPassword = QStringLiteral("adm1n");
    TCustomEncoder *e = s.CustomEncoders->Add();
    e->Name = QStringLiteral("aac");
    // The command contains spaces and dashes, and it must come back from the text unchanged
    // because it is a complete command line.
    e->CommandLine = QStringLiteral("ffmpeg -i - -f adts -");
    const QByteArray text = vc::ComponentToText(&s);
    EXPECT_FALSE(text.contains("hackme"));
    EXPECT_FALSE(text.contains("adm1n"));
    TBroadcastSettings back;
    vc::TextToComponent(&back, text);
    ASSERT_EQ(back.BOutputs->Count(), 1);
    EXPECT_EQ(back.BOutputs->GetItem(0)->sPassword, QStringLiteral("hackme"));
    // The stored id replaces the random one that a new output gets when it is added, so an encoder
    // keeps its id from one session to the next.
    EXPECT_EQ(back.BOutputs->GetItem(0)->EncoderID, o->EncoderID);
    EXPECT_EQ(back.CustomEncoders->GetItem(0)->CommandLine, e->CommandLine);

    TCustomEncoder copy;
    copy.Assign(e);
    EXPECT_EQ(copy.Name, QStringLiteral("aac"));
    // Written as try and catch instead of EXPECT_THROW because the message text is checked too,
    // not just the type of the exception.
    try {
        TBroadcastOutput wrong;
        e->AssignTo(&wrong);
        FAIL() << "assigned to another class";
    } catch (const Exception &ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("Invalid class typecast"));
    }
    vc::SetSecretKeyFile(QString());
}

// ---- setting bases ------------------------------------------------------------------------------

TEST(SettingBases, EqualizerBands)
{
    TSystemIniBase s;
    // The list holds 12 bands although BandsNum is 10. The first ten end at index 9 with 16000 Hz,
    // and the two after them reach up to 20000 Hz.
    ASSERT_EQ(s.EQBands->Count(), 12);
    EXPECT_EQ(s.EQBands->GetItem(9)->CenterFreq, 16000);
    EXPECT_EQ(s.EQBands->GetItem(11)->CenterFreq, 20000);
    EXPECT_EQ(s.BandsNum, 10);
    EXPECT_EQ(s.Bandwidth, 2.5f);
    EXPECT_EQ(s.EQRange, 10);
    const QByteArray text = vc::ComponentToText(&s);
    // Floating-point numbers are written with 18 decimals and whole numbers without any. 2.5 has
    // an exact binary form, so its digits after the 5 are all zero.
    EXPECT_TRUE(text.contains(Crlf("  Bandwidth = 2.500000000000000000\n  EQRange = 10\n")));
    // A stored band list replaces the defaults.
    TSystemIniBase back;
    vc::TextToComponent(&back, Crlf("object TSystemIni\n  EQBands = <\n    item\n      CenterFreq = 100\n    end>\nend\n"));
    ASSERT_EQ(back.EQBands->Count(), 1);
    EXPECT_EQ(back.EQBands->GetItem(0)->CenterFreq, 100);
}

TEST(SettingBases, PlayerSettingsDefaultsAndDeclaredDefault)
{
    TPlayerSettings p;
    // Both thresholds are kept as amplitude factors, so they are turned back into decibels here:
    // about 0.0178 is -35 dB and about 0.0071 is -43 dB.
    EXPECT_NEAR(20 * std::log10(p.Threshold), -35, 1e-9);
    EXPECT_NEAR(20 * std::log10(p.ThresholdEnd), -43, 1e-9);
    EXPECT_EQ(p.CrossfadeCurve, TCrossfadeCurveShape::csParabolaDown);
    EXPECT_EQ(p.StrStreamHideURL, QStringLiteral("Network Stream"));
    QByteArray text = vc::ComponentToText(&p);
    // ArtworkSize declares 350 as its default and is left out while it has that value; at 500 it
    // appears. CrossfadeCurve is written even when untouched. The declared default and the value
    // set at construction must agree, or a file without the key would load a different size from
    // the one saved.
    EXPECT_FALSE(text.contains("ArtworkSize"));
    EXPECT_TRUE(text.contains("  CrossfadeCurve = csParabolaDown\r\n"));
    // The broadcast keys come first.
    EXPECT_LT(text.indexOf("bEnableBroadcast"), text.indexOf("NetBuffer"));
    EXPECT_LT(text.indexOf("CustomEncoders = <>"), text.indexOf("NetBuffer"));
    p.ArtworkSize = 500;
    text = vc::ComponentToText(&p);
    EXPECT_TRUE(text.contains("  ArtworkSize = 500\r\n"));
    TPlayerSettings back;
    vc::TextToComponent(&back, Crlf("object TPlayerIni\nend\n"));
    EXPECT_EQ(back.ArtworkSize, 350);

    TProfileSettings prof;
    EXPECT_TRUE(prof.GetHideStreamURL());
    EXPECT_TRUE(prof.CutSilence);
    EXPECT_EQ(prof.ShortTrackDuration, 45);
}

// ---- played tracks and repeat protection ---------------------------------------------------------

TEST(PlayedTracks, NewestFirstWithSerialNumbers)
{
    TPlayedTracks h;
    auto a = std::make_unique<TPlayedTrack>();
    a->Title = QStringLiteral("first");
    // Add takes over the track, numbers it from 1 and returns that number, which is also stored as
    // ArtworkID. The newest track goes to index 0, so numbers fall as the index rises.
    EXPECT_EQ(h.Add(std::move(a), 100), 1);
    auto b = std::make_unique<TPlayedTrack>();
    b->Title = QStringLiteral("second");
    EXPECT_EQ(h.Add(std::move(b), 200), 2);
    EXPECT_EQ(h.GetLastAddTS(), 200);
    // The test reads the list directly, so it takes the shared lock itself. It does so after the
    // last call to Add, so that no insertion has to wait for a lock held by this same thread.
    std::shared_lock lock(h.FTracksCS);
    EXPECT_EQ(h.FTracks[0]->Title, QStringLiteral("second"));
    EXPECT_EQ(h.FTracks[0]->ArtworkID, 2);
    EXPECT_EQ(h.FTracks[1]->ArtworkID, 1);
}

TEST(PlayedTracks, TrimsTheFiftyOldestBeyondTenThousand)
{
    TPlayedTracks h;
    for (int i = 1; i <= 10000; ++i)
        h.Add(std::make_unique<TPlayedTrack>(), i);
    EXPECT_EQ(h.FTracks.size(), 10000u);
    // Exactly 10000 tracks are allowed; the next one triggers the trim. 10001 minus the 50 oldest
    // leaves 9951, numbered 10001 down to 51. Removing a batch means that the following adds do
    // not have to trim each time.
    h.Add(std::make_unique<TPlayedTrack>(), 10001);
    ASSERT_EQ(h.FTracks.size(), 9951u);
    EXPECT_EQ(h.FTracks.front()->ArtworkID, 10001);
    EXPECT_EQ(h.FTracks.back()->ArtworkID, 51); // 1 to 50 went
}

TEST(PlayedTracks, ConcurrentAddsGetDifferentNumbers)
{
    TPlayedTracks h;
    std::vector<std::thread> threads;
    // One result list per thread, all created before the threads start. Each thread appends only
    // to its own list, so the only data they share for writing is the history under test.
    std::vector<std::vector<int>> got(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&h, &got, t] {
            for (int i = 0; i < 500; ++i)
                got[t].push_back(h.Add(std::make_unique<TPlayedTrack>(), i));
        });
    for (auto &th : threads)
        th.join();
    QSet<int> all;
    for (const auto &g : got)
        for (int n : g)
            all.insert(n);
    // Four threads with 500 adds each must yield 2000 different numbers. If two threads were given
    // the same number, the set would be smaller.
    EXPECT_EQ(all.size(), 2000);
    EXPECT_EQ(h.FTracks.size(), 2000u);
}

TEST(PlayedTracks, CloneDropsItemAndArtwork)
{
    TPlayedTrack t;
    t.T.Artist = QStringLiteral("A");
    t.Title = QStringLiteral("A - B");
    t.PlaylistTitle = QStringLiteral("B");
    t.TitleSent = true;
    t.TS = 45000.5;
    t.ArtworkID = 7;
    // Any non-null value will do, since the clone must drop the pointer without following it. The
    // copy also gets ArtworkID 0, so it does not pass for the numbered entry in the history.
    t.PlaylistItem = reinterpret_cast<TPlaylistItem *>(0x1);
    const auto c = t.Clone();
    EXPECT_EQ(c->T.Artist, QStringLiteral("A"));
    EXPECT_EQ(c->Title, t.Title);
    EXPECT_EQ(c->PlaylistTitle, t.PlaylistTitle);
    EXPECT_TRUE(c->TitleSent);
    EXPECT_EQ(c->TS, 45000.5);
    EXPECT_EQ(c->ArtworkID, 0);
    EXPECT_EQ(c->PlaylistItem, nullptr);
}

TEST(RepeatProtection, DefaultSeparatorsInitAndStore)
{
    TRepeatProtection r;
    const QStringList defaults{QStringLiteral("ft"),  QStringLiteral("ft."), QStringLiteral("feat"),
                               QStringLiteral("feat."), QStringLiteral("vs"), QStringLiteral("vs."),
                               QStringLiteral("&"),   QStringLiteral("and"), QStringLiteral("with"),
                               QStringLiteral(",")};
    EXPECT_EQ(r.ArtistSeparator, defaults);
    // A null separator list means "keep the current one", so the defaults survive this call, while
    // a pointer to a list replaces them. The second switch and number pair is the track rule,
    // hence 120 in DoNotRepeatTrackTime.
    r.Init(true, 60, true, 120, false, 0, true, 30, true, nullptr, true);
    EXPECT_EQ(r.ArtistSeparator, defaults);
    EXPECT_EQ(r.DoNotRepeatTrackTime, 120);
    EXPECT_TRUE(r.CheckLastPlayed);
    const QStringList mine{QStringLiteral("x")};
    r.Init(false, 0, false, 0, false, 0, false, 0, false, &mine, false);
    EXPECT_EQ(r.ArtistSeparator, mine);

    // As a sub-object its keys carry the owner's key and a dot.
    FileTypesHolder h;
    h.Repeat->DoNotRepeatArtist = true;
    h.Repeat->DoNotRepeatArtistTime = 90;
    const QByteArray text = vc::ComponentToText(&h);
    EXPECT_TRUE(text.contains(Crlf("  SongRequestRepeat.DoNotRepeatArtist = True\n"
                                   "  SongRequestRepeat.DoNotRepeatArtistTime = 90\n")));
    // A string list is stored under its own name followed by .Strings, with one quoted entry per
    // line. Reading must replace the defaults and not append to them, or the list compared at the
    // end would hold each entry twice.
    EXPECT_TRUE(text.contains(Crlf("  SongRequestRepeat.ArtistSeparator.Strings = (\n    'ft'\n")));
    FileTypesHolder back;
    vc::TextToComponent(&back, text);
    EXPECT_TRUE(back.Repeat->DoNotRepeatArtist);
    EXPECT_EQ(back.Repeat->DoNotRepeatArtistTime, 90);
    EXPECT_EQ(back.Repeat->ArtistSeparator, defaults);
}

} // namespace

#include "records_test.moc"
