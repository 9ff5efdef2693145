/*
 * Holds the machine-level settings kept in system.ini and applies the process priority. The
 * constructor builds the default device lists, Read loads the file over them and fills up missing
 * devices, and Save writes the object back. Load errors are kept in the object for
 * ReadErrorLogText, while save errors are reported at once. The interface language comes from a
 * separate setup.ini and is looked up on first use.
 */
#include "core/systemini.h"

#include "core/boundedread.h"
#include "core/datafolder.h"
#include "core/settingsfailures.h"
#include "core/sysutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>

// Stops the build if this value gets different numbers in the two enums.
static_assert(int(TAddInfoStorageType::aiFileSubdir) == int(TSystemIni::TAddInfoStorageTypeKey::aiFileSubdir));

namespace {

std::atomic<int> gApplicationTag{0};

// The "Language" of section "Setup" of an INI file; sections and keys are found without
// regard to case. False when the file cannot be read.
bool ReadSetupLanguage(const QString &APath, QString &AValue)
{
    QByteArray data;
    if (!vc::ReadRegularFileOk(APath, vc::MaxIniFileBytes, data))
        return false;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    bool inSetup = false;
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Also removes the carriage return that CRLF files leave at the end after the split.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSetup = line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("Setup"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // An eq of 0 means an empty key and -1 means no equals sign; both are skipped, as is
        // anything outside the Setup section.
        if (!inSetup || eq <= 0 ||
            line.left(eq).trimmed().compare(QLatin1String("Language"), Qt::CaseInsensitive) != 0)
            continue;
        QString v = line.mid(eq + 1).trimmed();
        // Strips one matching pair of quotes, so "De" in quotes becomes De. The size test keeps a
        // lone quote character from counting as both ends.
        if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))) &&
            v.endsWith(v[0]))
            v = v.mid(1, v.size() - 2);
        // The first match wins. An empty value is passed on too, replacing the caller's default.
        AValue = v;
        return true;
    }
    return true; // no such key: the default
}

} // namespace

bool vc::IsPlainFolderName(const QString &AName)
{
    // The name becomes one part of a path, so separators and dot names, which could lead out of
    // the parent folder, are refused.
    return !AName.isEmpty() && AName != QLatin1String(".") && AName != QLatin1String("..") &&
           !AName.contains(QLatin1Char('/')) && !AName.contains(QLatin1Char('\\'));
}

TSystemIni::TSystemIni(QObject *AOwner)
    : TSystemIniBase(AOwner), OutputDevice(new TOutputDevicesList(this)), Inputs(new TInputDevicesList(this))
{
    // A device's place in the list is its role, so the order of the Add calls must stay. These
    // values are also the baseline a save compares with: changing a default changes what existing
    // files mean where they leave that value out.
    TOutputDevice *d = OutputDevice->Add(); // 0: main
    d->Method = vc::DeviceMethodWasapi;
    d->SetIsDefault();
    d->SampleFreq = MixerFreq;
    d->BufSize = 75;
    d = OutputDevice->Add(); // 1: monitor
    d->Method = vc::DeviceMethodNone;
    d = OutputDevice->Add(); // 2: pre-listen
    d->DevType = TOutputDevType::odRegular;
    d->SetIsDefault();
    d->Method = vc::DeviceMethodWasapi;
    d->BufSize = 75;
    for (int i = 3; i <= 4; ++i) { // 3: jingles, 4: cart wall
        d = OutputDevice->Add();
        d->Method = vc::DeviceMethodWasapi;
        d->DeviceID = TSoundDevice::DecodeDeviceID;
        d->BufSize = 75;
        d->DevType = TOutputDevType::odNotUsed;
    }

    TInputDevice *in = Inputs->Add(); // 0: microphone
    in->Method = -2;
    in->KeepAlive = true;
    for (int i = 1; i <= 3; ++i)
        Inputs->Add()->Stereo = true;

    // The usual plug-in folder of the system, where it has one.
    const QString programFiles = GetSpecialFolder(CSIDL_PROGRAM_FILES);
    if (!programFiles.isEmpty())
        VSTFolder << programFiles + QStringLiteral("Steinberg/VstPlugins/");
}

TSystemIni::~TSystemIni() = default; // the device lists are children

QString TSystemIni::FileName()
{
    return UsrDir() + QStringLiteral("system.ini");
}

int TSystemIni::GetPriority() const
{
    // Values from 3 up count as 2. Negative ones pass through, and ApplyProcessPriority takes them
    // as "leave the priority alone".
    return FPriority >= 3 ? 2 : FPriority;
}

QString TSystemIni::GetLangDir() const
{
    // "/" marks a language not looked up yet; it cannot clash with a result, since
    // IsPlainFolderName refuses slashes. Later changes to setup.ini go unnoticed once the answer
    // is cached.
    if (FLangDir != QLatin1String("/"))
        return FLangDir;
    FLangDir = QStringLiteral("En");
    const QString p = AppDir();
    QString lang = QStringLiteral("En");
    if (ReadSetupLanguage(p + QStringLiteral("setup.ini"), lang)) {
        // With Language=De and a folder Lang/De the answer is "De". A missing folder, an empty
        // value or "../x" leaves "En".
        if (vc::IsPlainFolderName(lang) && QFileInfo(p + QStringLiteral("Lang/") + lang).isDir())
            FLangDir = lang;
    }
    return FLangDir;
}

void TSystemIni::PadDevices()
{
    // Adds entries up to the minimum and leaves longer lists as they are. Added devices get these
    // general values, not the ones the constructor sets by role.
    while (OutputDevice->Count() < MinOutputDevices) {
        TOutputDevice *d = OutputDevice->Add();
        d->Method = vc::DeviceMethodWasapi;
        d->DeviceID = TSoundDevice::DecodeDeviceID;
        d->BufSize = 75;
        d->DevType = TOutputDevType::odRegular;
    }
    while (Inputs->Count() < MinInputs)
        Inputs->Add();
}

void TSystemIni::Read()
{
    // Reset first, so that an error from an earlier Read does not linger after a good one.
    ReadSuccessful = true;
    ReadErrorText.clear();
    const vc::TSettingsLoadResult r = vc::LoadSettingsFile(this, FileName());
    if (r.Status == vc::TSettingsLoadStatus::Failed) {
        ReadSuccessful = false;
        ReadErrorText = r.ErrorText;
    }
    // Runs after a failed load as well, so code that indexes the lists finds the minimum number of
    // entries either way.
    PadDevices();
    // The flag is merged with the other bits of the tag; turning ScreenReaderMode off does not
    // clear it here.
    if (ScreenReaderMode)
        vc::SetApplicationTag(vc::ApplicationTag() | vc::AppTagScreenReader);
}

bool TSystemIni::Save()
{
    // Failures of type Exception are reported and become false; other exception types pass through
    // to the caller.
    try {
        vc::SaveSettingsFile(this, FileName());
        return true;
    } catch (const Exception &e) {
        vc::ReportSettingsSaveError(QStringLiteral("Error saving file (system.ini): ") + vc::WithFullStop(e.Message()), e);
        return false;
    }
}

QString TSystemIni::ReadErrorLogText() const
{
    if (ReadSuccessful)
        return QString();
    return QStringLiteral("Unable to load system settings: %1. Please restart Vellacast.").arg(ReadErrorText);
}

namespace vc {

int ApplicationTag()
{
    return gApplicationTag.load();
}

void SetApplicationTag(int AValue)
{
    gApplicationTag.store(AValue);
}

int NiceValueOfPriority(int APriority)
{
    if (APriority <= 0)
        return 19; // idle
    if (APriority == 1)
        return 0;
    // A lower nice value means more processor time. Going below 0 normally needs a privilege, so
    // this is the level most likely to make setpriority fail.
    return -10; // high
}

bool ApplyProcessPriority(int APriority, QString *AError)
{
    // A negative priority changes nothing and counts as success, so the idle value is given here
    // for 0 alone.
    if (APriority < 0)
        return true;
    const int nice = NiceValueOfPriority(APriority);
    // The nice value belongs to each thread: set it for every thread there is; threads
    // started later take it from the thread that starts them.
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QList<id_t> tids;
    for (const QString &t : tasks) {
        bool ok = false;
        const qint64 tid = t.toLongLong(&ok);
        if (ok)
            tids << id_t(tid);
    }
    // For PRIO_PROCESS an id of 0 means the caller itself.
    if (tids.isEmpty())
        tids << id_t(0); // no /proc: at least the calling thread
    // Keeps the first error but goes on with the remaining threads. If the second of three is
    // refused, the third is still set and the result is false; threads already changed are not put
    // back.
    int failure = 0;
    for (id_t tid : tids)
        if (::setpriority(PRIO_PROCESS, tid, nice) != 0 && errno != ESRCH && !failure)
            failure = errno; // a thread that ended meanwhile does not count
    if (failure) {
        if (AError)
            *AError = QStringLiteral("Cannot set the process priority (nice %1): %2")
                          .arg(nice)
                          .arg(QString::fromLocal8Bit(std::strerror(failure)));
        return false;
    }
    return true;
}

} // namespace vc

namespace {
// A save writes every value that differs from what a fresh object holds.
[[maybe_unused]] const bool kFreshSettings = vc::RegisterFreshSettings(&TSystemIni::staticMetaObject, [] { return new TSystemIni; });
} // namespace
