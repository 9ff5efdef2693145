/*
 * Shows a grid of settings and writes the edited values back to the two settings objects, whose Qt
 * properties are reached by name. LoadAdvancedSettings turns the properties named in GOptions into
 * text, one row each, and the grid holds only text while the user edits. On OK,
 * ApplyAdvancedSettings parses the rows back into the properties' own types and writes nothing
 * unless all of them are valid. Cancel simply drops the grid. Settings keeps the internal names in
 * row order and so ties a row to its property.
 */
#include "player/settings/frm_advancedsettings.h"

#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/translations.h"
#include "ui/interfacestrings_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMetaProperty>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

// Both prefixes end with the dot, so cutting one off in Target leaves the bare property name.
const QString GPlayerPrefix = QStringLiteral("PlayerIni.");
const QString GSystemPrefix = QStringLiteral("SystemIni.");
// Role in the value cells that holds the QMetaType id of the property; the delegate picks the
// editor by it.
constexpr int GTypeRole = Qt::UserRole + 1;

// The order here is the order of the rows. The second text must be a prefix Target knows plus the
// exact, case-sensitive name of a property; an entry without such a property gets no row and no
// message. Captions must not contain an equals sign, because TSettingsStringList splits caption
// and value at the first one. Editing and parsing go by the property's own type, not by the type
// given here.
const QList<TAdvancedOption> GOptions = {
    {"Smooth level meter", "PlayerIni.SmoothLevelGraph", TAdvancedType::atBool},
    {"Normalization type (0 - EBUR128, 1 - Peak)", "SystemIni.NormalizeType", TAdvancedType::atInt},
    {"Normalization EBUR - prevent >0dB levels", "SystemIni.NormalizePreventClipping", TAdvancedType::atBool},
    {"Turn off visualization and level display", "SystemIni.DisableVisThread", TAdvancedType::atBool},
    {"Event editor - File browser starts in event directory", "PlayerIni.EventDirFromFilename", TAdvancedType::atBool},
    {"Events - Legacy behavior for \"Do not action event when playlist is stopped\" option", "PlayerIni.DoNotActionWhenStoppedLegacy", TAdvancedType::atBool},
    {"Events - Delete confirmation box: include event name", "PlayerIni.DeleteEventShowName", TAdvancedType::atBool},
    {"Playlist Text - Track List", "PlayerIni.StrTrackList", TAdvancedType::atString},
    {"Playlist Text - Time Announcement", "PlayerIni.StrTimeAnnouncement", TAdvancedType::atString},
    {"Playlist Text - Playlist item", "PlayerIni.StrPlaylist", TAdvancedType::atString},
    {"Playlist Text - Teaser", "PlayerIni.StrTeaser", TAdvancedType::atString},
    {"Playlist Text - Hour Marker", "PlayerIni.StrHourMarker", TAdvancedType::atString},
    {"Text - Nowplaying text when stopped", "PlayerIni.StrNowPlayingEmpty", TAdvancedType::atString},
    {"Text - Show currently playing track in app title", "PlayerIni.ShowNowplayingInTitle", TAdvancedType::atBool},
    {"Text - Additional text for system tray icon", "PlayerIni.UserTrayText", TAdvancedType::atString},
    {"Text - Stream name when URL hidden", "PlayerIni.StrStreamHideURL", TAdvancedType::atString},
    {"Playlist - Start Time calculation track limit", "PlayerIni.CountStartTimeFor", TAdvancedType::atInt},
    {"Playlist - Open playlist: store file name for playlist tab", "PlayerIni.OpenPlaylistChangeTabFilename", TAdvancedType::atBool},
    {"Playlist - Confirm \"Delete all\" operation", "PlayerIni.ConfirmPlaylistDeleteAll", TAdvancedType::atBool},
    {"Playlist - Search always visible", "PlayerIni.SearchAlwaysVisible", TAdvancedType::atBool},
    {"Playlist - Enable next track preload", "PlayerIni.Preload", TAdvancedType::atBool},
    {"Playlist - Preload next track buffer (ms)", "PlayerIni.PreloadTime", TAdvancedType::atInt},
    {"Playlist - Preload network streams only", "PlayerIni.PreloadNetworkOnly", TAdvancedType::atBool},
    {"Quick Jingles - Pressing the button for already playing jingle restarts it", "PlayerIni.RestartJingleOnButtonPress", TAdvancedType::atBool},
    {"Teaser - Maximum hook duration (ms)", "PlayerIni.MaxHookDuration", TAdvancedType::atInt},
    {"Teaser - Max failed attempts to find a track", "PlayerIni.TeaserMaxFindTrackAttempts", TAdvancedType::atInt},
    {"Auto Intro - Skip for tracks with custom crossfade set", "PlayerIni.AutoIntroSkipWhenCustomCrossfade", TAdvancedType::atBool},
    {"Scheduler - Relay volume when Overlay event plays with \"Relay override\" option", "PlayerIni.RelayVolumeOnOverlayEventOverride", TAdvancedType::atInt},
    {"Drag-n-Drop - Sort tracks alphabetically", "PlayerIni.DragNDropSort", TAdvancedType::atBool},
    {"Logging - Create Teaser log", "PlayerIni.TeaserLog", TAdvancedType::atBool},
    {"Logging - Playback debug log", "PlayerIni.PlaybackDebugLog", TAdvancedType::atBool},
    {"Logging - Main Player debug log", "PlayerIni.MainPlayerDebugLog", TAdvancedType::atBool},
    {"Logging - Sweeper debug log", "PlayerIni.SweeperDebugLog", TAdvancedType::atBool},
    {"Metadata - Disable tag reading", "SystemIni.DisableTags", TAdvancedType::atBool},
    {"Metadata - Preserve file date modified when editing tags", "SystemIni.TagEditKeepModifiedTime", TAdvancedType::atBool},
    {"Metadata - Code page for non-unicode tags (0 - use system default)", "SystemIni.AnsiCodePage", TAdvancedType::atCardinal},
    {"Metadata - Read tags in a separate process", "SystemIni.TagReadHelper", TAdvancedType::atBool},
    {"Metadata - Skip cache validation when reading tags", "SystemIni.SkipCacheValidation", TAdvancedType::atBool},
    {"Metadata - Do not update playcount and last played", "PlayerIni.DoNotUpdatePlaycount", TAdvancedType::atBool},
    {"Audio - Improve seeking, gap killer and mix point precision for MP3 and chained OGG tracks (slows down track start)", "PlayerIni.PrescanMP3", TAdvancedType::atBool},
    {"Audio - Process 0-9 jingles with main DSP (only when played on the main device)", "PlayerIni.ProcessJingles", TAdvancedType::atBool},
    {"Audio - Process Overlay Playback events with main DSP", "PlayerIni.ProcessOverlayEvents", TAdvancedType::atBool},
    {"Audio - Do not use Media Foundation codecs", "SystemIni.DisableMFCodecs", TAdvancedType::atBool},
    {"Audio - Device stall check", "SystemIni.DeviceStallCheck", TAdvancedType::atBool},
    {"Audio - Volume slider controls main device only (monitor device not affected)", "PlayerIni.VolumeSliderMainOnly", TAdvancedType::atBool},
    {"Mic - DirectSound Prebuffer (sec)", "PlayerIni.MicPrebuffer", TAdvancedType::atDouble},
    {"Mic - WASAPI Prebuffer (ms)", "SystemIni.InputWasapiBufSize", TAdvancedType::atInt},
    {"Video - Log playback events", "PlayerIni.VideoLog", TAdvancedType::atBool},
    {"Crossfading - Limit \"Mix\" to end before \"Intro\" of the following track", "PlayerIni.LimitMixToNextTrackIntro", TAdvancedType::atBool},
    {"Fading - Fade out on pause (ms)", "PlayerIni.PauseFadeOut", TAdvancedType::atInt},
    {"Fading - Auto Intro fade in (ms)", "PlayerIni.AutoIntroFadeIn", TAdvancedType::atInt},
    {"Fading - Auto Intro fade out (ms)", "PlayerIni.AutoIntroFadeOut", TAdvancedType::atInt},
    {"Fading - Mic Bed fade in (ms)", "SystemIni.MicBedFadeIn", TAdvancedType::atInt},
    {"Fading - Mic Bed fade out (ms)", "SystemIni.MicBedFadeOut", TAdvancedType::atInt},
    {"Fading - Prelisten Fade In (ms)", "SystemIni.PrelistenFadeIn", TAdvancedType::atInt},
    {"Fading - Prelisten Fade Out (ms)", "SystemIni.PrelistenFadeOut", TAdvancedType::atInt},
    {"Plugins - Skip settings load for VST plugins (dll names, separated by semicolon)", "SystemIni.VSTSkipSettings", TAdvancedType::atString},
    {"Broadcast - Internal server buffer size (ms)", "PlayerIni.InternalServerBufferSizeMs", TAdvancedType::atInt},
    {"Broadcast - Do not send empty title when playback stopped", "PlayerIni.DoNotSendEmptyTitleWhenStopped", TAdvancedType::atBool},
    {"Broadcast - Keep broadcast state (on/of) after restart", "PlayerIni.KeepBroadcastStateOnRestart", TAdvancedType::atBool},
    {"Broadcast - Stats check interval (ms)", "PlayerIni.StatsCheckInterval", TAdvancedType::atInt},
    {"Track List - Track selection timeout (ms)", "PlayerIni.TrackListSelectTimeout", TAdvancedType::atInt},
    {"Track List - Select next Track List track when opened in Track Information", "PlayerIni.TrackListSelectTrackOnTrackInfo", TAdvancedType::atBool},
    {"Stream playback - Disable title sync", "PlayerIni.DisableTitleSync", TAdvancedType::atBool},
    {"Stream playback - Network connect attempts", "PlayerIni.StreamRestartAttempts", TAdvancedType::atInt},
    {"Stream playback - Delay between connect attempts (ms)", "PlayerIni.StreamRestartTimeoutMS", TAdvancedType::atInt},
    {"Stream playback - Stream stall timeout (ms)", "PlayerIni.StreamStallTimeout", TAdvancedType::atInt},
    {"Stream playback - Proxy server", "SystemIni.InetStreamProxy", TAdvancedType::atString},
    {"Stream playback - User Agent", "SystemIni.StreamUserAgent", TAdvancedType::atString},
    {"getfile command - delete files to recycle bin", "PlayerIni.GetFileDeleteToRecycleBin", TAdvancedType::atBool},
    {"Album Cover - image size for saving and export (px)", "PlayerIni.ArtworkSize", TAdvancedType::atInt},
    {"Album Cover - try reading cover art from folder", "SystemIni.ReadCoverArtFromFolder", TAdvancedType::atBool},
    {"Weather - data expiration (hours)", "PlayerIni.WeatherValidPeriod", TAdvancedType::atInt},
    {"Search - Ignore accent/diacritic characters", "SystemIni.SQLiteIgnoreAccents", TAdvancedType::atBool},
    {"Search - Search delay (ms)", "PlayerIni.SearchDelay", TAdvancedType::atInt},
    {"Search - Maximum number of resulting items (0 - no limit)", "PlayerIni.SearchMaxResults", TAdvancedType::atInt},
    {"Relay - check for silence when relaying a network stream", "PlayerIni.RelayStreamCheckSilence", TAdvancedType::atBool},
    {"Notification - Filter encoder connection errors", "PlayerIni.NotifyFilterEncoderErrors", TAdvancedType::atBool},
    {"Sweeper - Minimum time to sweep (ms)", "PlayerIni.SweeperMinTime", TAdvancedType::atInt},
    {"UI - Additional Zone stays when main window minimized, add icon on taskbar", "PlayerIni.AdditionalZoneOnTaskbar", TAdvancedType::atBool},
    {"UI - Additional Zone window always on top", "PlayerIni.AdditionalZoneAlwaysOnTop", TAdvancedType::atBool},
    {"UI - Use Edge engine for web browser", "PlayerIni.UseEdgeBrowser", TAdvancedType::atBool},
    {"UI - Confirmation when broadcasting is turned on", "PlayerIni.BroadcastOnConfirm", TAdvancedType::atBool},
    {"UI - Confirmation when broadcasting is turned off", "PlayerIni.BroadcastOffConfirm", TAdvancedType::atBool},
    {"UI - Mark played files in the playlist", "PlayerIni.MarkPlayedFiles", TAdvancedType::atBool},
    {"UI - Hide logo", "PlayerIni.HideLogo", TAdvancedType::atBool},
    {"UI - Show Intro countdown", "PlayerIni.ShowIntroCountdown", TAdvancedType::atBool},
    {"UI - Intro countdown font size", "PlayerIni.IntroCountdownFont", TAdvancedType::atInt},
    {"UI - \"Save selected\" option for the Scheduler", "PlayerIni.SchedulerAllowSaveSelected", TAdvancedType::atBool},
    {"Stream Archive - Create CUE file", "PlayerIni.SACreateCue", TAdvancedType::atBool},
    {"Stream Archive - Use streaming title for CUE file titles", "PlayerIni.SACueFileUseCastTitle", TAdvancedType::atBool},
    {"Trackvault - Track validation min silence amount (sec)", "SystemIni.ValidationMinSilenceAmt", TAdvancedType::atInt},
    {"Listsmith - Priority rules log", "SystemIni.ListsmithPriorityLog", TAdvancedType::atBool},
    {"Legacy - Use APEv2 tag for FLAC", "SystemIni.UseAPEv2TagForFlac", TAdvancedType::atBool},
};

// Doubles in the user's locale, without group separators either way, so "1.000" is never
// read as a thousand.
QLocale ValueLocale()
{
    QLocale l;
    // One option covers writing, the other reading: 1234.5 is written without a group separator,
    // and a text that has one is refused.
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

// True and False chosen from a list on the rows of Boolean settings; free text elsewhere.
class TBoolPickDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Grid cells hold text whatever the property's type, so the base class gives a plain line
    // editor for numbers too; a wrong number is found only on OK. FEditor remembers the editor in
    // both cases for CommitOpenEditor.
    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        if (AIndex.data(GTypeRole).toInt() != QMetaType::Bool) {
            FEditor = QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
            return FEditor;
        }
        auto *c = new QComboBox(AParent);
        FEditor = c;
        c->setEditable(false);
        c->addItems({QStringLiteral("True"), QStringLiteral("False")});
        // The editor covers only the value cell, so its accessible name is taken from the caption
        // in column 0.
        c->setAccessibleName(AIndex.siblingAtColumn(0).data().toString());
        return c;
    }
    void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override
    {
        if (auto *c = qobject_cast<QComboBox *>(AEditor)) {
            // findText is case-sensitive by default, so the list entries have to be spelled as
            // AdvancedValueText writes them. A text that is not in the list shows as the first
            // entry, True.
            const int i = c->findText(AIndex.data().toString());
            c->setCurrentIndex(i < 0 ? 0 : i);
            return;
        }
        QStyledItemDelegate::setEditorData(AEditor, AIndex);
    }
    void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override
    {
        if (auto *c = qobject_cast<QComboBox *>(AEditor)) {
            // Stores the word, not a bool, so that the cell stays text and AdvancedTextToValue can
            // read it like the other rows.
            AModel->setData(AIndex, c->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
    }
    // The text of an editor still open goes into the grid.
    void CommitOpenEditor()
    {
        // The view answers commitData by calling setModelData, so the cell has the new text when
        // the signal returns. The editor itself stays open.
        if (FEditor && FEditor->isVisible()) // a closed editor waits to be freed
            emit commitData(FEditor);
    }

private:
    // Mutable because createEditor is const. The view frees editors in its own time, and QPointer
    // turns null then, so no dangling pointer is left here.
    mutable QPointer<QWidget> FEditor;
};

} // namespace

namespace vc {

const QList<TAdvancedOption> &AdvancedOptions()
{
    return GOptions;
}

// Turns a property value into the text of its cell. AdvancedTextToValue is the counterpart and
// must accept the texts made here, because OK writes back the untouched rows as well.
QString AdvancedValueText(const QVariant &AValue)
{
    switch (AValue.metaType().id()) {
    case QMetaType::Bool:
        return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
        return QString::number(AValue.toInt());
    case QMetaType::UInt:
        return QString::number(AValue.toUInt());
    case QMetaType::Double:
        // The shortest digits that read back as the same double: 0.1 gives 0.1 or, with a decimal
        // comma, 0,1. An untouched row thus does not change its setting.
        return ValueLocale().toString(AValue.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return AValue.toString();
    }
}

// Parses a cell for the given property type. AValue is set only on success, in the property's own
// type; the result is false for text that does not fit and for a type not handled here. Spaces
// around Booleans and numbers are ignored.
bool AdvancedTextToValue(const QString &AText, QMetaType AType, QVariant &AValue)
{
    const QString t = AText.trimmed();
    bool ok = false;
    switch (AType.id()) {
    case QMetaType::Bool:
        if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            AValue = true;
        else if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
            AValue = false;
        else
            return false;
        return true;
    case QMetaType::Int: {
        // toInt reads plain decimal digits, whatever the user's locale, and fails outside the int
        // range: 3000000000 is refused here but accepted in the UInt case, and 1,000 fails in
        // both.
        const int v = t.toInt(&ok);
        if (ok)
            AValue = v;
        return ok;
    }
    case QMetaType::UInt: {
        const uint v = t.toUInt(&ok);
        // A leading minus is refused whatever toUInt makes of it, so neither -1 nor -0 is stored.
        if (ok && !t.startsWith(QLatin1Char('-')))
            AValue = v;
        return ok && !t.startsWith(QLatin1Char('-'));
    }
    case QMetaType::Double: {
        const double v = ValueLocale().toDouble(t, &ok);
        // Infinity and NaN can come out of the parser for texts such as inf and nan; they are
        // refused here.
        ok = ok && std::isfinite(v);
        if (ok)
            AValue = v;
        return ok;
    }
    case QMetaType::QString:
        // The text as typed, not the trimmed one: spaces at the ends may be wanted in a playlist
        // text, and an untouched row has to keep them.
        AValue = AText;
        return true;
    default:
        return false;
    }
}

} // namespace vc

// ---- TSettingsStringList --------------------------------------------------------------

void TSettingsStringList::Add(const QString &AName, const QString &AValue, const QString &AInternalName)
{
    // Name and value share one string, split again at the first equals sign. With Mode and a=b the
    // string is Mode=a=b, which gives back Mode and a=b: a value may contain the sign, a name may
    // not. The internal name goes to a second list at the same index, so the two lists must grow
    // together.
    FStrings << AName + QLatin1Char('=') + AValue;
    FInternalNames << AInternalName;
}

QString TSettingsStringList::Names(int AIndex) const
{
    // An index outside the list gives an empty string, because QList::value returns a default
    // instead of failing.
    const QString s = FStrings.value(AIndex);
    const qsizetype eq = s.indexOf(QLatin1Char('='));
    return eq < 0 ? s : s.left(eq);
}

QString TSettingsStringList::ValueFromIndex(int AIndex) const
{
    const QString s = FStrings.value(AIndex);
    const qsizetype eq = s.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : s.mid(eq + 1);
}

void TSettingsStringList::Clear()
{
    FStrings.clear();
    FInternalNames.clear();
}

// ---- TAdvancedSettingsFrm -------------------------------------------------------------

TAdvancedSettingsFrm::TAdvancedSettingsFrm(QWidget *AOwner, TPlayerIni &APlayerIni, TSystemIni &ASystemIni)
    : TFormEx(AOwner), FPlayerIni(&APlayerIni), FSystemIni(&ASystemIni)
{
    setObjectName(QStringLiteral("AdvancedSettingsFrm"));
    setWindowTitle(QStringLiteral("Advanced"));

    VL = new QTableWidget(0, 2, this);
    VL->setObjectName(QStringLiteral("VL"));
    VL->setHorizontalHeaderLabels({QStringLiteral("Option"), QStringLiteral("Value")});
    VL->verticalHeader()->hide();
    VL->verticalHeader()->setDefaultSectionSize(DPISize(24));
    VL->setColumnWidth(0, DPISize(473));
    VL->setColumnWidth(1, DPISize(181));
    VL->horizontalHeader()->setStretchLastSection(true);
    VL->setSelectionMode(QAbstractItemView::SingleSelection);
    VL->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    VL->setTabKeyNavigation(false); // Tab leaves the grid; the arrows move within it
    // ApplyAdvancedSettings casts the delegate back to TBoolPickDelegate without a check, so a
    // delegate of another class must not be set on VL.
    VL->setItemDelegate(new TBoolPickDelegate(VL));
    VL->setAccessibleName(QStringLiteral("Advanced settings"));
    // Repeats the caption of the current row below the grid, with word wrap, where a long one can
    // be read in full. ARow is -1 when no cell is current.
    connect(VL, &QTableWidget::currentCellChanged, this, [this](int ARow, int, int, int) {
        if (ARow >= 0 && ARow < VL->rowCount())
            Label1->setText(VL->item(ARow, 0)->text());
    });

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // A refused value keeps the dialog open with the grid as the user left it.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (ApplyAdvancedSettings())
            accept();
    });
    // Nothing has to be undone here: edits live in the grid until OK writes them.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label1, 1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *main = new QVBoxLayout(this);
    main->addWidget(VL, 1);
    main->addLayout(buttons);
    resize(DPISize(700), DPISize(560));

    LoadAdvancedSettings();
}

// Finds the object and property behind an internal name: PlayerIni.PreloadTime, for instance,
// gives FPlayerIni and its property PreloadTime. Null comes back for an unknown prefix or a
// missing property, and AProperty is then left untouched, so callers must test the result before
// they use it.
QObject *TAdvancedSettingsFrm::Target(const QString &AInternalName, QMetaProperty &AProperty) const
{
    QObject *target = nullptr;
    QString name;
    if (AInternalName.startsWith(GPlayerPrefix)) {
        name = AInternalName.mid(GPlayerPrefix.size());
        target = FPlayerIni;
    } else if (AInternalName.startsWith(GSystemPrefix)) {
        name = AInternalName.mid(GSystemPrefix.size());
        target = FSystemIni;
    }
    if (!target)
        return nullptr;
    const int pi = target->metaObject()->indexOfProperty(name.toLatin1().constData());
    if (pi < 0)
        return nullptr;
    AProperty = target->metaObject()->property(pi);
    return target;
}

// Row i of the grid, entry i of Settings and entry i of types belong together. An option whose
// property is missing is skipped before either list grows, so a row number is not an index into
// GOptions: if only the third option has no property, the fourth takes row 2.
void TAdvancedSettingsFrm::LoadAdvancedSettings()
{
    Settings.Clear();
    QList<QMetaType> types;
    for (const TAdvancedOption &o : GOptions) {
        QMetaProperty p;
        QObject *target = Target(QLatin1String(o.InternalName), p);
        if (!target)
            continue;
        Settings.Add(QString::fromUtf8(o.DisplayName), vc::AdvancedValueText(p.read(target)),
                     QLatin1String(o.InternalName));
        types << p.metaType();
    }
    VL->setRowCount(Settings.Count());
    for (int i = 0; i < Settings.Count(); ++i) {
        auto *name = new QTableWidgetItem(Settings.Names(i));
        // Without ItemIsEditable the caption cannot be changed; the edit triggers then work in the
        // value column only.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        VL->setItem(i, 0, name);
        auto *value = new QTableWidgetItem(Settings.ValueFromIndex(i));
        value->setData(GTypeRole, types[i].id());
        VL->setItem(i, 1, value);
    }
}

// Works in two passes, so a bad value cannot leave the settings half changed. The first parses the
// rows and collects the writes; the second sets the properties. With abc in an integer row 10, a
// good edit in row 3 is not written either.
bool TAdvancedSettingsFrm::ApplyAdvancedSettings()
{
    // an open editor hands its text to the grid first
    static_cast<TBoolPickDelegate *>(VL->itemDelegate())->CommitOpenEditor();

    struct TWrite
    {
        QObject *Target;
        QMetaProperty Property;
        QVariant Value;
    };
    QList<TWrite> writes;
    for (int i = 0; i < VL->rowCount() && i < Settings.Count(); ++i) {
        QMetaProperty p;
        // Looked up by the name stored for this row, as positions in the grid and in GOptions may
        // differ.
        QObject *target = Target(Settings.GetInternalName(i), p);
        if (!target)
            continue;
        const QString text = VL->item(i, 1)->text();
        QVariant v;
        if (!vc::AdvancedTextToValue(text, p.metaType(), v)) {
            // Moves to the bad cell before the message, so the user finds it selected once the box
            // is closed.
            VL->setCurrentCell(i, 1);
            MyMessageBox(QStringLiteral("\"%1\" is not a valid value for \"%2\". Nothing was changed.")
                             .arg(text, Settings.Names(i)),
                         QStringLiteral("Error"), MB_ICONERROR);
            return false;
        }
        writes.append({target, p, v});
    }
    // Untouched rows are written too, with the value they showed.
    for (const TWrite &w : writes)
        w.Property.write(w.Target, w.Value);
    MyMessageBox(QStringLiteral("Some configuration changes will only take effect after Vellacast is restarted"),
                 QStringLiteral("Information"), MB_ICONINFORMATION);
    return true;
}

// Form settings and translation are applied once, on the first show, when the constructor has made
// the widgets. FShown keeps a later show, such as one after a hide, from doing it again.
void TAdvancedSettingsFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    ApplyFormSettings(this);
    TranslateComponent(this, GetLangFileName(), QStringLiteral("Advanced.Captions"), QStringLiteral("Caption"), false);
}

// Runs the dialog modally and returns after it is closed, whichever button was used. The dialog
// keeps pointers to both settings objects, so they have to live until exec returns.
void ShowAdvancedSettings(QWidget *AOwner, TPlayerIni &APlayerIni, TSystemIni &ASystemIni)
{
    TAdvancedSettingsFrm f(AOwner, APlayerIni, ASystemIni);
    f.exec();
}
