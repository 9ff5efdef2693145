/*
 * Keeps one process-wide list of interface texts, seeds it with built-in defaults and lays the
 * language file's values over them. GLock is held for each read and write of that list, and
 * readers get their own QString, so a language can be loaded while other threads ask for texts.
 * Translating windows does not use the list: it hands the language file's name and a section
 * straight to TranslateComponent. Gender names come either from fixed English words or from
 * entries of the list.
 */
#include "core/interfacestrings.h"

#include "core/datafolder.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/translations.h"

#include <QMutex>

namespace {

// Guards the list behind Strings(). A QMutex is not recursive, so code that already holds it must
// not call InterfaceString, LoadLanguageStringsFrom or ResetInterfaceStrings, or it would wait for
// itself.
QMutex GLock;

// Hands out a reference to the shared list, so the caller must hold GLock for as long as it uses
// the result.
QStringList &Strings()
{
    // Built on first use. C++ makes this initialisation thread-safe, but not later changes to the
    // contents, which is what the lock is for.
    static QStringList s = vc::DefaultInterfaceStrings();
    return s;
}

} // namespace

namespace vc {

QStringList DefaultInterfaceStrings()
{
    // Starts with InterfaceStringCount empty strings. Numbers not assigned below (11, 14 to 17,
    // 27, 54 and 80) stay empty until a language file supplies them.
    QStringList s(InterfaceStringCount);
    s[0] = QStringLiteral("Ошибка: генератор не запущен!");
    s[1] = QStringLiteral("Сохранить текущий плейлист?");
    s[2] = QStringLiteral("Ошибка: база не запущена! Функция поиска в базе будет недоступна.");
    s[3] = QStringLiteral("Треков");
    s[4] = QStringLiteral("Больше ничего не найдено!");
    s[5] = QStringLiteral("Детектор тишины");
    s[6] = QStringLiteral("Приоритет");
    // Cyrillic "В" (U+0412) throughout: a Latin "B" here made the words unreadable to
    // spell checkers and screen readers.
    s[7] = QStringLiteral("Вкл");
    s[8] = QStringLiteral("Выкл");
    s[9] = QStringLiteral("Настройки вступят в силу после перезапуска программы.");
    s[10] = QStringLiteral("Внимание! Удалятся файлы с диска. Продолжить?");
    s[12] = QStringLiteral("Ошибка: не введено имя файла или команды!");
    s[13] = QStringLiteral("Ошибка: плейлист не может быть запущен поверх эфира!");
    // GetGenderName refers to 18 to 20 and 23 to 25 by number, so these entries cannot be moved
    // without changing its table.
    s[18] = QStringLiteral("Male");
    s[19] = QStringLiteral("Female");
    s[20] = QStringLiteral("Group");
    s[21] = QStringLiteral("Last repeat: ");
    s[22] = QStringLiteral("Playing time left:");
    s[23] = QStringLiteral("Male Group");
    s[24] = QStringLiteral("Female Group");
    s[25] = QStringLiteral("Duet");
    s[26] = QStringLiteral("(All)");
    s[28] = QStringLiteral("You don't have permission to perform this action.");
    // Holds printf-style placeholders, an integer and then a quoted string. A translation replaces
    // the whole text, placeholders included.
    s[29] = QStringLiteral("Error playing file (code %d: \"%s\"). Please check \"Prelisten\" device settings. "
                           "Do you want to open Settings window now?");
    s[30] = QStringLiteral("Not found.");
    s[31] = QStringLiteral("Are you sure?");
    s[32] = QStringLiteral("Warning: expiration date is in the past. The event will not be removed. Proceed?");
    s[33] = QStringLiteral("Настройки вступят в силу после перезапуска программы. Перезапустить сейчас?");
    // Seven day initials separated by "|", Sunday first.
    s[34] = QStringLiteral("S|M|T|W|T|F|S");
    s[35] = QStringLiteral("Unable to initialize playback device for preview (PFL). Please click the Help button "
                           "for more information. ");
    s[36] = QStringLiteral("Please save trackvault before using this feature.");
    s[37] = QStringLiteral("Please save preset before using this feature.");
    s[38] = QStringLiteral("File already exists. Overwrite?");
    s[39] = QStringLiteral("Current");
    s[40] = QStringLiteral("Peak");
    s[41] = QStringLiteral("Sorry, events in the list cannot be dragged when one or more groups are currently "
                           "minimized or if the filter is active.");
    s[42] = QStringLiteral("Est. duration");
    s[43] = QStringLiteral("Virtual sound cards installed: %d");
    s[44] = QStringLiteral("Please wait...");
    s[45] = QStringLiteral("Main sound card cannot be initialized. Please check the sound card configuration.\r\n"
                           "Click \"Yes\" to use the default sound card, \"No\" to open the settings window, or "
                           "\"Cancel\" to do nothing.");
    s[46] = QStringLiteral("> right-click: seek \r\n> middle-click: switch mode");
    s[47] = QStringLiteral("Encoder settings have been changed. Reconnection required for the changes to take "
                           "effect. Reconnect now?");
    s[48] = QStringLiteral("File type identifier can not be empty.");
    s[49] = QStringLiteral("Ads were changed but playlists and events were not updated. Update now?");
    s[50] = QStringLiteral("Rule condition value can not be empty.");
    s[51] = QStringLiteral("d");
    s[52] = QStringLiteral("h");
    s[53] = QStringLiteral("m");
    s[55] = QStringLiteral("The minutes string is incorrect.");
    s[56] = QStringLiteral("Save profile");
    s[57] = QStringLiteral("Profile name:");
    s[58] = QStringLiteral("Screen reader mode");
    s[59] = QStringLiteral("enabled");
    s[60] = QStringLiteral("disabled");
    s[61] = QStringLiteral("Please restart Vellacast.");
    s[62] = QStringLiteral("Vellacast needs to be closed in order to install an update. Proceed?");
    s[63] = QStringLiteral("Are you sure you want to turn off broadcasting?");
    s[64] = QStringLiteral("Range condition is not correctly defined.");
    s[65] = QStringLiteral("Add default file types to the list?");
    s[66] = QStringLiteral("s");
    s[67] = QStringLiteral("Playcount");
    s[68] = QStringLiteral("Played");
    s[69] = QStringLiteral("Played at");
    s[70] = QStringLiteral("Folder:");
    s[71] = QStringLiteral("Select...");
    s[72] = QStringLiteral("Recording");
    s[73] = QStringLiteral("Listeners");
    s[74] = QStringLiteral("Volume");
    s[75] = QStringLiteral("Total");
    s[76] = QStringLiteral("days ago");
    s[77] = QStringLiteral("Ends at");
    s[78] = QStringLiteral("hours ago");
    s[79] = QStringLiteral("minutes ago");
    s[81] = QStringLiteral("This operation will delete dangling .vcdata files (metadata files for which there's no "
                           "corresponding music file). Click OK to select directory for cleanup.");
    return s;
}

void LoadLanguageStringsFrom(const QString &ALangFile)
{
    // The file is opened before the lock is taken, so other threads can still fetch texts
    // meanwhile.
    const TSuMemIniFile ini(ALangFile);
    QMutexLocker l(&GLock);
    QStringList &s = Strings();
    for (int i = 0; i < InterfaceStringCount; ++i) {
        // The current value is the fallback, so a key missing from the file leaves its text alone.
        // After an earlier load that is the earlier language's text; call ResetInterfaceStrings
        // first to fall back on the built-in one.
        s[i] = ini.ReadString(QStringLiteral("Strings"), QStringLiteral("s%1").arg(i), s[i]);
        // An INI value sits on one line, so a tab stands for a line break: "One<tab>Two" becomes
        // "One", CR LF, "Two". Running this again on a text already converted changes nothing.
        s[i].replace(QLatin1Char('\t'), QLatin1String("\r\n"));
    }
}

void ResetInterfaceStrings()
{
    QMutexLocker l(&GLock);
    // Replaces the whole list, so numbers without a built-in text become empty again.
    Strings() = DefaultInterfaceStrings();
}

} // namespace vc

QString InterfaceString(int AIndex)
{
    QMutexLocker l(&GLock);
    // Returns a copy made under the lock; a reference could change under the caller during a
    // reload. With 82 strings, -1 and 82 both give an empty text.
    return AIndex >= 0 && AIndex < InterfaceStringCount ? Strings().at(AIndex) : QString();
}

void LoadLanguageStrings()
{
    vc::LoadLanguageStringsFrom(GetLangFileName(QStringLiteral("lang.ini")));
}

void TranslateForm(QObject *AComponent, const QString &ASection, bool AIncludeFrames, const QString &APropName)
{
    // The last two arguments change places here: TranslateComponent takes the property name before
    // the frames flag.
    TranslateComponent(AComponent, GetLangFileName(), ASection, APropName, AIncludeFrames);
}

void TranslateTagsListWindow(QObject *AComponent)
{
    TranslateForm(AComponent, QStringLiteral("TagsList.Captions"), false, QStringLiteral("Caption"));
}

QString GetGenderName(int ACode, bool AEnglish)
{
    // The two tables run in parallel and are indexed by code minus one: code 4 gives "Male Group"
    // in English, or string 23 when translated. The English names bypass the list, so a language
    // file cannot alter them.
    static const char *english[] = {"Male", "Female", "Group", "Male Group", "Female Group", "Duet"};
    static const int strings[] = {18, 19, 20, 23, 24, 25};
    if (ACode < 1 || ACode > 6)
        return {};
    return AEnglish ? QString::fromLatin1(english[ACode - 1]) : InterfaceString(strings[ACode - 1]);
}
