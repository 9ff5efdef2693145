/*
 * Lists the installed languages, fills the language menu and puts the chosen language's texts on
 * the main window. Components are reached by object name through small helpers that ignore a
 * missing target. The translation runs in a fixed order: interface strings first, then the
 * window's sections, then texts copied or built from captions already translated. The quick-jingle
 * hint format is kept in a file-level variable, which the translation replaces and other code
 * reads through a getter.
 */
#include "player/mainwindow/vc_language.h"
#include "core/interfacestrings.h"
#include "core/translations.h"
#include "core/uihelpers.h"

#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTextStream>

#include <algorithm>

namespace {

// Stands until a translation finds "tbj1" in the window.
QString GQuickJingleHintFormat = QStringLiteral("Jingle: %s");

// A file that cannot be opened and one with a blank first line both give an empty string, which
// ListLanguages takes as "not a language".
QString FirstLine(const QString &AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    QString line = in.readLine();
    // A byte-order mark is not white space, so trimmed would leave it in the caption, where it
    // would also upset the sorting.
    if (line.startsWith(QChar(0xFEFF)))
        line.remove(0, 1);
    return line.trimmed();
}

// findChild looks only below AForm, so the form's own name is compared first.
QObject *Find(QObject *AForm, const QString &AName)
{
    if (AForm->objectName() == AName)
        return AForm;
    return AForm->findChild<QObject *>(AName);
}

// Empty both for a missing component and for an empty text. Callers that copy the result therefore
// check the source with Find first.
QString Text(QObject *AForm, const QString &AName, const QString &AProp)
{
    QString v;
    if (QObject *o = Find(AForm, AName))
        vc::ReadTextProperty(o, AProp, v);
    return v;
}

void SetText(QObject *AForm, const QString &AName, const QString &AProp, const QString &AValue)
{
    if (QObject *o = Find(AForm, AName))
        vc::WriteTextProperty(o, AProp, AValue);
}

} // namespace

namespace vc {

QList<TLanguageItem> ListLanguages(const QString &ALangRoot)
{
    QList<TLanguageItem> items;
    // Sorted by name here so that the stable sort below can keep folder order for equal captions.
    QStringList folders = QDir(ALangRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &folder : folders) {
        if (folder.size() <= 1)
            continue;
        const QString caption = FirstLine(ALangRoot + QLatin1Char('/') + folder + QStringLiteral("/name"));
        if (!caption.isEmpty())
            items.append({caption, folder});
    }
    std::stable_sort(items.begin(), items.end(), [](const TLanguageItem &a, const TLanguageItem &b) {
        // Compares character codes, so capitals come before small letters: "Zulu" is listed ahead
        // of "arabic".
        return QString::compare(a.Caption, b.Caption, Qt::CaseSensitive) < 0;
    });
    return items;
}

bool IsCurrentLanguage(const QString &AFolder, const QString &ACurrent)
{
    // "EN-us" matches "en-US", but "en" does not.
    return AFolder.compare(ACurrent, Qt::CaseInsensitive) == 0;
}

void BuildLanguageMenu(QMenu *AMenu, const QString &ALangRoot, const QString &ACurrent,
                       const std::function<void(const QString &)> &AChoose)
{
    // Deletes the actions the menu owns, so it can be filled again when the language changes.
    AMenu->clear();
    auto *group = new QActionGroup(AMenu);
    group->setExclusive(true);
    for (const TLanguageItem &item : ListLanguages(ALangRoot)) {
        QAction *a = AMenu->addAction(item.Caption);
        a->setCheckable(true);
        a->setData(item.Folder);
        // Checked before it joins the group, which then takes it as its current item. If no folder
        // matches ACurrent, nothing is checked.
        a->setChecked(IsCurrentLanguage(item.Folder, ACurrent));
        group->addAction(a);
        const QString folder = item.Folder;
        // The folder and the callback are captured by value because the lambda runs long after
        // this function has returned. AMenu as context ends the connection with the menu.
        QObject::connect(a, &QAction::triggered, AMenu, [a, folder, AChoose] {
            // setChecked does not emit triggered, so this cannot call the handler again.
            a->setChecked(true);
            if (AChoose)
                AChoose(folder);
        });
    }
}

QString QuickJingleHintFormat()
{
    return GQuickJingleHintFormat;
}

void TranslateMainWindow(QObject *AForm, const QString &ALangFile)
{
    const QString caption = QStringLiteral("Caption");
    const QString hint = QStringLiteral("Hint");

    // Must come first: the InterfaceString calls below read what it loads.
    LoadLanguageStringsFrom(ALangFile);
    SetDurationUnitNames(InterfaceString(51), InterfaceString(52), InterfaceString(53));

    struct TSection { const char *Name; const char *Prop; bool Frames; };
    static const TSection sections[] = {
        {"Form1.Captions", "Caption", true}, {"Form1.Hints", "Hint", false},
        {"Form1.MenuHints", "Hint", false},  {"Form1.Commands", "Caption", false},
        {"Form1.MenuItems", "Caption", true}, {"Form1.AHints", "Hint", false},
    };
    for (const TSection &s : sections)
        TranslateComponent(AForm, ALangFile, QLatin1String(s.Name), QLatin1String(s.Prop), s.Frames);

    // Set after the sections, so the interface string is what the panel ends up showing.
    SetText(AForm, QStringLiteral("StatusPanel2"), hint, InterfaceString(73));

    // Twins show their first twin's translated text.
    // Only from a twin the window has: a missing one would blank the hint.
    if (Find(AForm, QStringLiteral("N58")))
        SetText(AForm, QStringLiteral("addplaylisttracks"), hint, Text(AForm, QStringLiteral("N58"), caption));
    // Each pair is the target, then the source. One source may feed several targets, as Default1
    // does for Default2 to Default4. No source is also a target, so the order of the pairs does
    // not matter.
    static const char *const twins[][2] = {
        {"MenuItem1", "Rename1"}, {"MenuItem2", "Delete2"}, {"Load3", "Load2"}, {"Save3", "Save2"},
        {"addScheduler1", "Schedule1"}, {"Default2", "Default1"}, {"Default3", "Default1"},
        {"Default4", "Default1"}, {"Custom2", "Custom1"}, {"Custom3", "Custom1"}, {"Custom4", "Custom1"},
        {"Color2", "Color1"}, {"FontColor2", "FontColor1"}, {"mToolbar2", "mToolbar1"},
        {"BackgroundColor2", "BackgroundColor1"}, {"miAccessibility", "ScreenReaderMode1"},
        {"Deleteplayedtracksfromtheplaylist1", "cbDelPlayedTracks"}, {"Cartmachine2", "Cartmachine1"},
        {"Webbrowser2", "Webbrowser1"}, {"Playonlyonecartatatime2", "Playonlyonecartatatime1"},
        {"NoUAC2", "NoUAC1"}, {"N45", "N20"}, {"User2", "User1"},
    };
    for (const auto &t : twins) {
        const QString first = QLatin1String(t[1]);
        // A missing source leaves the target with the text it has.
        if (Find(AForm, first))
            SetText(AForm, QLatin1String(t[0]), caption, Text(AForm, first, caption));
    }

    // Shortcut suffixes after the translation, so the language file need not carry them.
    auto append = [&](const QString &AName, const QString &AProp, const QString &ASuffix) {
        if (Find(AForm, AName))
            SetText(AForm, AName, AProp, Text(AForm, AName, AProp) + ASuffix);
    };
    append(QStringLiteral("Sidechaincompressor1"), caption, QStringLiteral(" (Ctrl+Shift+M)"));
    // This hint is built from the menu item's caption, so the button's previous hint is replaced,
    // not extended.
    if (Find(AForm, QStringLiteral("TrackInformation1")))
        SetText(AForm, QStringLiteral("btTrackInfo"), hint,
                Text(AForm, QStringLiteral("TrackInformation1"), caption) + QStringLiteral(" (Ctrl+I)"));
    append(QStringLiteral("tbBroadcastOn"), hint, QStringLiteral(" (Ctrl+E)"));

    if (Find(AForm, QStringLiteral("Workzones1"))) {
        const QString wz = Text(AForm, QStringLiteral("Workzones1"), caption);
        // The number goes into ": %1" alone, before the join, so a percent sign in the translated
        // caption is left untouched. A caption "Work zones" gives tbWz2 the hint "Work zones: 2".
        for (int i = 1; i <= 3; ++i)
            SetText(AForm, QStringLiteral("tbWz%1").arg(i), hint, wz + QStringLiteral(": %1").arg(i));
        if (Find(AForm, QStringLiteral("DZone")))
            SetText(AForm, QStringLiteral("tbWzAdd"), hint, wz + QStringLiteral(": ") + Text(AForm, QStringLiteral("DZone"), caption));
    }
    if (Find(AForm, QStringLiteral("ShowLeftPanel")))
        SetText(AForm, QStringLiteral("tbLeftPanel"), hint, Text(AForm, QStringLiteral("ShowLeftPanel"), caption));
    // Without the button the previous format is kept.
    if (Find(AForm, QStringLiteral("tbj1")))
        GQuickJingleHintFormat = Text(AForm, QStringLiteral("tbj1"), hint) + QStringLiteral(": %s");
}

} // namespace vc
