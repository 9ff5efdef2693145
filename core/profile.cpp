/*
 * Builds a profile with complete defaults, loads and saves it through the settings store, and
 * copies styles or whole profiles into it. The constructor creates the sub-objects and fills them
 * in a fixed order; Read then takes values from a file and lets AfterRead complete what the file
 * lacked. Font heights hold only for the resolution in SavedDPI, and RescaleFonts converts both
 * together. CopyKeys walks the Qt properties, so AssignKeys needs no list of members. One key
 * table serves the key conversions in both directions.
 */
#include "core/profile.h"

#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/interfacestyle.h"
#include "core/settingsfailures.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QScreen>
#include <algorithm>

namespace {

// One row of defaults that AddType turns into a TPlFileType. The texts are Latin-1 literals; Mix,
// FadeOut and FadeIn are read only when Fades is true.
struct TDefaultFileType
{
    const char *Name;
    const char *Id;
    TColor Color;
    TColor BackColor;
    bool Fades;
    float Mix, FadeOut, FadeIn;
};

// Items 4 to 10 of the default file types.
const TDefaultFileType DefaultTypes[] = {
    {"Time Announcement", "saytime", 0x408000, clNone, true, 0.5f, 0.3f, 0.3f},
    {"Network Stream", "://", clNone, clNone, false, 0, 0, 0},
    {"Command", ".command", clFuchsia, clNone, false, 0, 0, 0},
    {"Text to Speech", "tts=", clNone, clNone, false, 0, 0, 0},
    {"Teaser", "teaser=", clNone, clNone, false, 0, 0, 0},
    {"Comment", ".comment", clBlack, 0xDDEEFF, false, 0, 0, 0},
    {"Hour Marker", ".hourmarker", clBlack, 0xD1D1FF, false, 0, 0, 0},
};

TPlFileType *AddType(TFileTypesArray *AList, const TDefaultFileType &T)
{
    TPlFileType *t = AList->Add();
    t->Name = QString::fromLatin1(T.Name);
    t->Id = QString::fromLatin1(T.Id);
    t->Color = T.Color;
    t->BackColor = T.BackColor;
    if (T.Fades) {
        t->IsMix = t->IsFadeOut = t->IsFadeIn = true;
        t->Mix = T.Mix;
        t->FadeOut = T.FadeOut;
        t->FadeIn = T.FadeIn;
    }
    return t;
}

QSize PrimaryScreenSize()
{
    // A profile can be built without a GUI application: the cast then gives null and the fixed
    // size is used, from which DefaultProfileFormSize makes 819 by 700.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (QScreen *s = app->primaryScreen())
            return s->geometry().size();
    return QSize(1024, 768);
}

void ShowProfileMessage(const vc::TSettingsMessageSink &ASink, const QString &AText)
{
    if (ASink)
        ASink(AText, QStringLiteral("Error"), MB_ICONERROR);
    else
        MyMessageBox(AText, QStringLiteral("Error"), MB_ICONERROR);
}

// One table: Windows virtual-key code -> Qt key. Number-pad keys carry the keypad modifier.
struct TKeyPair
{
    int VK;
    int Qt;
};
const QList<TKeyPair> &KeyTable()
{
    // Built once, on the first call, and shared by both conversions. Their scans take the first
    // match, so a code or Qt key entered twice would make the later row unreachable in that
    // direction.
    static const QList<TKeyPair> table = [] {
        QList<TKeyPair> t = {
            {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},       {0x0D, Qt::Key_Return},   {0x10, Qt::Key_Shift},
            {0x11, Qt::Key_Control},   {0x12, Qt::Key_Alt},       {0x13, Qt::Key_Pause},    {0x14, Qt::Key_CapsLock},
            {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},     {0x21, Qt::Key_PageUp},   {0x22, Qt::Key_PageDown},
            {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},      {0x25, Qt::Key_Left},     {0x26, Qt::Key_Up},
            {0x27, Qt::Key_Right},     {0x28, Qt::Key_Down},      {0x2C, Qt::Key_Print},    {0x2D, Qt::Key_Insert},
            {0x2E, Qt::Key_Delete},    {0x90, Qt::Key_NumLock},   {0x91, Qt::Key_ScrollLock},
            {0xAD, Qt::Key_VolumeMute}, {0xAE, Qt::Key_VolumeDown}, {0xAF, Qt::Key_VolumeUp},
            {0xB0, Qt::Key_MediaNext}, {0xB1, Qt::Key_MediaPrevious}, {0xB2, Qt::Key_MediaStop},
            {0xB3, Qt::Key_MediaTogglePlayPause},
            {0xBA, Qt::Key_Semicolon}, {0xBB, Qt::Key_Equal},     {0xBC, Qt::Key_Comma},    {0xBD, Qt::Key_Minus},
            {0xBE, Qt::Key_Period},    {0xBF, Qt::Key_Slash},     {0xC0, Qt::Key_QuoteLeft}, {0xDB, Qt::Key_BracketLeft},
            {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
        };
        // Digits, letters and function keys run in step in both code sets, so an offset is enough:
        // 0x41 + 2 = 0x43 pairs with Qt::Key_C, and 0x70 + 23 = 0x87 with Qt::Key_F24.
        for (int i = 0; i < 10; ++i)
            t.append({0x30 + i, Qt::Key_0 + i});
        for (int i = 0; i < 26; ++i)
            t.append({0x41 + i, Qt::Key_A + i});
        for (int i = 0; i < 24; ++i)
            t.append({0x70 + i, Qt::Key_F1 + i});
        // The modifier keeps the pad apart from the main keys: Qt::Key_5 gives 0x35, with the
        // modifier 0x65. Without it the digit row, entered earlier, would win the reverse lookup.
        const int kp = int(Qt::KeypadModifier);
        for (int i = 0; i < 10; ++i)
            t.append({0x60 + i, (Qt::Key_0 + i) | kp});
        t.append({0x6A, Qt::Key_Asterisk | kp});
        t.append({0x6B, Qt::Key_Plus | kp});
        t.append({0x6D, Qt::Key_Minus | kp});
        t.append({0x6E, Qt::Key_Period | kp});
        t.append({0x6F, Qt::Key_Slash | kp});
        return t;
    }();
    return table;
}

// Copies every key of ASource into ADest, both of one class.
void CopyKeys(const QObject &ASource, QObject &ADest, int ADepth)
{
    const QMetaObject *mo = ADest.metaObject();
    // Both objects must have exactly the same class, because one set of property indexes is used
    // on both; otherwise nothing is copied. The depth limit ends the recursion should objects
    // point back at each other.
    if (ADepth > 16 || ASource.metaObject() != mo)
        return;
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isReadable())
            continue;
        // Copying the pointer itself would make two profiles share one sub-object, so the keys
        // behind it are copied instead.
        if (p.metaType().flags() & QMetaType::PointerToQObject) {
            const QObject *from = p.read(&ASource).value<QObject *>();
            QObject *to = p.read(&ADest).value<QObject *>();
            if (!from || !to)
                continue;
            // The two collections may differ in length, so the target is emptied and rebuilt:
            // three source items give three new ones in the same order. Do not keep pointers to
            // old items across this call.
            if (auto *coll = qobject_cast<TCollection *>(to)) {
                const auto *fromColl = qobject_cast<const TCollection *>(from);
                if (!fromColl)
                    continue;
                coll->Clear();
                for (int k = 0; k < fromColl->Count(); ++k)
                    CopyKeys(*fromColl->GetItem(k), *coll->Add(), ADepth + 1);
            } else {
                CopyKeys(*from, *to, ADepth + 1);
            }
            continue;
        }
        // Keys without write access are left out. The others go through their setter where they
        // have one, so ScheduleMinGroups passes through SetScheduleMinGroups.
        if (p.isWritable())
            p.write(&ADest, p.read(&ASource));
    }
}

} // namespace

namespace vc {

QSize DefaultProfileFormSize(const QSize &AScreen)
{
    return QSize(std::max(800, AScreen.width() * 4 / 5), std::max(700, AScreen.height() * 4 / 5));
}

int VirtualKeyToQtKey(int AVirtualKey)
{
    for (const TKeyPair &p : KeyTable())
        if (p.VK == AVirtualKey)
            return p.Qt;
    return 0;
}

int QtKeyToVirtualKey(int AQtKey)
{
    // The whole value is compared, modifier included, so a key combined with Shift or Ctrl is not
    // found and gives 0.
    for (const TKeyPair &p : KeyTable())
        if (p.Qt == AQtKey)
            return p.VK;
    return 0;
}

} // namespace vc

TProfile::TProfile(QObject *AOwner) : TProfileSettings(AOwner)
{
    // The font heights set below are meant for 96 DPI; the RescaleFonts call at the end converts
    // from this value.
    SavedDPI = 96;
    // lists and collections
    CartPanelSet = new TCartPanelSet(this);
    CartPanelSetZ2 = new TCartPanelSet(this);
    CartPanelSetZ3 = new TCartPanelSet(this);
    CartPanelSetZD = new TCartPanelSet(this);
    CartPanelSetZL = new TCartPanelSet(this);
    AutoJingles = new TAutoJingles(this);
    Col_Master = new TMyColumns(this);
    Col_Schedule = new TMyColumns(this);
    Col_FindResult = new TMyColumns(this);
    Col_Explorer = new TMyColumns(this);
    Col_Report = new TMyColumns(this);
    StatCols = new TMyColumns(this);
    PlaylistTabs = new TPlaylistTabs(this);
    Zone2Tabs = new TPlaylistTabs(this);
    Zone3Tabs = new TPlaylistTabs(this);
    ZoneDTabs = new TPlaylistTabs(this);
    ZoneLTabs = new TPlaylistTabs(this);
    HotKeys = new TIntegerArr(this);
    HotKeysGlobal = new TIntegerArr(this);
    FileTypes = new TFileTypesArray(this);

    // the four built-in file types, then the others
    FileTypes->Add()->Name = QStringLiteral("Reserve");
    // Position matters in this list: HasFileType leaves out the first two entries, and the four
    // made here put the seven from AddDefaultFileTypes at indexes 4 to 10.
    TPlFileType *general = FileTypes->Add();
    general->Name = QStringLiteral("General");
    general->IsMix = general->IsFadeOut = general->IsFadeIn = true;
    general->Mix = general->FadeOut = general->FadeIn = 2.5f;
    general->MixPointDetect = true;
    general->StartFadeoutOnMix = true;
    AddType(FileTypes, {"Commercial", "commercial", 0x0909A2, clNone, true, 0, 0, 0});
    AddType(FileTypes, {"Station ID", "stationid", clNavy, clNone, true, 0.5f, 0.3f, 0.3f});
    AddDefaultFileTypes(false);

    // fonts
    MainFont = new TFont(this);
    PlayingFont = new TFont(this);
    PlayedFont = new TFont(this);
    NotesFont = new TFont(this);
    WindowFont = new TFont(this);
    CountersFont = new TFont(this);
    AuxFont = new TFont(this);
    CartWallFont = new TFont(this);
    PrevTrackFont = new TFont(this);
    CurTrackFont = new TFont(this);
    NextTrackFont = new TFont(this);
    MainFont->Name = QStringLiteral("Segoe UI");
    MainFont->Height = -12;
    MainFont->Color = clBlack;
    MainFont->Style = {};
    for (TFont *f : {PlayingFont, PlayedFont, NotesFont, WindowFont, CountersFont, AuxFont})
        f->Assign(*MainFont);
    PlayingFont->Style = TFont::fsBold;
    CountersFont->Height = -13;
    CountersFont->Style = TFont::fsBold;
    // Has to follow the loop above, which fills WindowFont from MainFont; the three track fonts
    // below copy WindowFont as well.
    CartWallFont->Assign(*WindowFont);
    for (TFont *f : {PrevTrackFont, CurTrackFont, NextTrackFont}) {
        f->Assign(*WindowFont);
        f->Height = -13;
        f->Style = TFont::fsBold;
    }

    // hot keys and tabs
    CompleteHotKeys();
    for (int i = 0; i < HotKeyCount; ++i)
        HotKeysGlobal->Add()->Value = 0;
    for (const char *caption : {"Playlist 1", "Playlist 2"}) {
        TPlaylistTab *t = PlaylistTabs->Add();
        t->Caption = QString::fromLatin1(caption);
        t->TabType = 0;
    }

    // the keys that depend on the screen and the data folder
    const QSize size = vc::DefaultProfileFormSize(PrimaryScreenSize());
    FormWidth = size.width();
    FormHeight = size.height();
    Sz_Width = ScaleByDPI(440);
    Sz_Height = int(FormHeight * 0.6);
    WorkZone2Size = ScaleByDPI(300);
    WorkZone3Size = ScaleByDPI(200);
    enc_outdir = UsrDir() + QStringLiteral("Temp/Encoder");

    // ApplyStyle can replace fonts and SavedDPI, so it has to run before RescaleFonts below. The
    // name is stored only when the style was really applied.
    if (vc::IsFirstRun() && ApplyStyle(QStringLiteral("Flat")))
        CurrentStyleName = QStringLiteral("Flat");
    TabSize = 27;
    RescaleFonts(GetMonitorDPI());
}

TProfile::~TProfile() = default;

void TProfile::SetScheduleMinGroups(const QStringList &AValue)
{
    // The first spelling wins: "News", "news", "Ads" becomes "Ads", "News".
    QStringList r;
    for (const QString &s : AValue) {
        bool dup = false;
        for (const QString &e : r)
            if (e.compare(s, Qt::CaseInsensitive) == 0) {
                dup = true;
                break;
            }
        if (!dup)
            r << s;
    }
    std::sort(r.begin(), r.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    FScheduleMinGroups = r;
}

QList<TFont *> TProfile::AllFonts() const
{
    // RescaleFonts reaches the fonts only through this list; one left out would keep its old
    // height while SavedDPI moves on.
    return {NotesFont, MainFont,     CountersFont, WindowFont,   AuxFont,      PlayingFont,
            PlayedFont, CartWallFont, CurTrackFont, PrevTrackFont, NextTrackFont};
}

void TProfile::RescaleFonts(int ACurrentDPI)
{
    if (SavedDPI == ACurrentDPI || ACurrentDPI <= 0)
        return;
    vc::ScaleStoredFonts(AllFonts(), SavedDPI, ACurrentDPI);
    SavedDPI = ACurrentDPI;
}

void TProfile::CompleteHotKeys()
{
    // A list read with 16 entries gets the defaults of slots 16 and 17, which are 88 and -68.
    // Existing entries stay, even those beyond HotKeyCount.
    while (HotKeys->Count() < HotKeyCount) {
        const int index = HotKeys->Count();
        HotKeys->Add()->Value = DefaultHotKeys[index];
    }
}

void TProfile::AfterRead()
{
    // A file can bring font heights made for another resolution and lists that are too short, so
    // these steps of the constructor are needed again. An override should call this version too.
    RescaleFonts(GetMonitorDPI());
    CompleteHotKeys();
    while (FileTypes->Count() < 2)
        FileTypes->Add();
}

vc::TSettingsLoadResult TProfile::Read(const QString &APath)
{
    vc::TSettingsLoadOptions options;
    options.Sink = MessageSink;
    vc::TSettingsLoadResult r;
    try {
        r = vc::LoadSettingsFile(this, APath, options);
    } catch (const Exception &e) {
        // Only with the raise option; kept for safety: what was read stays.
        r.Status = vc::TSettingsLoadStatus::Failed;
        r.ErrorText = e.Message();
    }
    // Runs after a failed load too, since that may have replaced only part of the values.
    AfterRead();
    return r;
}

bool TProfile::Save(const QString &APath, bool AMakeBackup)
{
    // Heights and SavedDPI have to agree in the file, or the next read would scale from a wrong
    // base.
    RescaleFonts(GetMonitorDPI());
    SavedDPI = GetMonitorDPI();
    try {
        QDir().mkpath(QFileInfo(APath).absolutePath());
        vc::SaveSettingsFile(this, APath, AMakeBackup, MessageSink);
        return true;
    } catch (const Exception &e) {
        vc::ReportSettingsSaveError(QStringLiteral("Error saving profile: ") + vc::WithFullStop(e.Message()), e, MessageSink);
        return false;
    }
}

void TProfile::AddDefaultFileTypes(bool ACheck)
{
    // With ACheck a repeated call adds nothing, because the identifiers are then found; without it
    // the seven types are appended again.
    for (const TDefaultFileType &t : DefaultTypes)
        if (!ACheck || !HasFileType(QString::fromLatin1(t.Id)))
            AddType(FileTypes, t);
}

bool TProfile::HasFileType(const QString &AId) const
{
    for (int i = 2; i < FileTypes->Count(); ++i)
        if (FileTypes->GetItem(i)->Id.compare(AId, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TProfile::ApplyStyle(const QString &AName)
{
    const QString fn = TVcStyle::GetFN(UsrDir(), AName);
    // This test and the one after the read come before the first assignment, so a false return
    // leaves the profile as it was.
    if (!QFileInfo::exists(fn))
        return false;
    TVcStyle style(UsrDir());
    style.MessageSink = MessageSink;
    if (!style.Read(AName))
        return false;
    // The style object ends with this function, so its fonts are copied into the profile's own
    // fonts and no pointer to them is kept.
    MainFont->Assign(*style.MainFont);
    AuxFont->Assign(*style.AuxFont);
    CountersFont->Assign(*style.CountersFont);
    PlayingFont->Assign(*style.PlayingFont);
    PlayedFont->Assign(*style.PlayedFont);
    WindowFont->Assign(*style.WindowFont);
    PlayingBg = style.PlayingBackground;
    PlayedBg = style.PlayedBackground;
    PlaylistBg = style.PlaylistBg;
    WindowColor = style.WindowColor;
    SplitterColor = style.SplitterColor;
    TabsColor = style.TabsColor;
    ListsColor = style.ListsColor;
    FrameColor = style.FrameColor;
    PlaybackButtonStyle = style.PlaybackButtonStyle;
    IconSetIdx = style.IconSetIdx;
    PlaylistIconSet = style.PlaylistIconSet;
    // The copied heights belong to the style's resolution. A caller that needs them for the screen
    // runs RescaleFonts next, as the constructor does.
    SavedDPI = style.SavedDPI;
    WindowStyle = QStringLiteral("Windows");
    return true;
}

void TProfile::AssignKeys(const TProfile &ASource)
{
    // MessageSink is not a property and so keeps its value; SavedDPI is one and arrives together
    // with the fonts it describes.
    CopyKeys(ASource, *this, 0);
    // The store's notes (files it could not read, never to be written over) are those of
    // ASource, as for a new object read from the same file.
    for (const QByteArray &name : dynamicPropertyNames())
        if (!ASource.dynamicPropertyNames().contains(name))
            setProperty(name.constData(), QVariant());
    // The loop above removes the notes ASource lacks, as setting an invalid QVariant deletes a
    // dynamic property; this one adds or overwrites the rest.
    for (const QByteArray &name : ASource.dynamicPropertyNames())
        setProperty(name.constData(), ASource.property(name.constData()));
}

QString TProfile::GetCartWallSaveDir() const
{
    // A configured folder is returned as it stands, without being created; only the default folder
    // is.
    if (!CartWallSaveDir.isEmpty())
        return CartWallSaveDir;
    const QString dir = UsrDir() + QStringLiteral("Presets/Cart");
    QDir().mkpath(dir);
    return dir;
}

TProfileStd::TProfileStd(QObject *AOwner) : TProfile(AOwner)
{
    Jingles = new TStringArr(this);
    for (int i = 0; i < 10; ++i)
        Jingles->Add();
}

namespace {
// A save writes every value that differs from what a fresh object holds.
[[maybe_unused]] const bool kFreshSettings =
    vc::RegisterFreshSettings(&TProfile::staticMetaObject, [] { return new TProfile; }) &&
    vc::RegisterFreshSettings(&TProfileStd::staticMetaObject, [] { return new TProfileStd; });
} // namespace
