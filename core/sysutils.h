#pragma once
// Talking to the user and to the system: the message box that any thread may call, power
// off and reboot, the recycle bin, folder trees, special folders and the program's version.
// Form fonts and the folder picker are in ui/sysutils_widgets.h.
#include "core/exception.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class QBuffer;
class QDBusConnection;
class QIODevice;

// Message-box flags (buttons, icon, default button) and the answers, with the values
// every caller passes and tests.
constexpr int MB_OK = 0x0000;
constexpr int MB_OKCANCEL = 0x0001;
constexpr int MB_ABORTRETRYIGNORE = 0x0002;
constexpr int MB_YESNOCANCEL = 0x0003;
constexpr int MB_YESNO = 0x0004;
constexpr int MB_RETRYCANCEL = 0x0005;
constexpr int MB_ICONERROR = 0x0010;
constexpr int MB_ICONHAND = MB_ICONERROR;
constexpr int MB_ICONSTOP = MB_ICONERROR;
constexpr int MB_ICONQUESTION = 0x0020;
constexpr int MB_ICONWARNING = 0x0030;
constexpr int MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr int MB_ICONINFORMATION = 0x0040;
constexpr int MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr int MB_DEFBUTTON1 = 0x0000;
constexpr int MB_DEFBUTTON2 = 0x0100;
constexpr int MB_DEFBUTTON3 = 0x0200;
constexpr int MB_SYSTEMMODAL = 0x1000;
constexpr int MB_TASKMODAL = 0x2000;
constexpr int MB_TOPMOST = 0x40000;
// A Help button besides the others: the box answers IDHELP and the caller opens the help
// (and shows the box again when it still needs an answer).
constexpr int MB_HELP = 0x4000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDHELP = 9;

// On the main thread: shows the box and returns the button pressed (IDOK ...).
// On any other thread: queues the same box to the main thread and returns -1 at once.
int MyMessageBox(const QString &Text, const QString &Caption, int Flags);
// MyMessageBox with the caption "Error" and the error icon.
void ShowErrorMessage(const QString &Text);
// MyMessageBox with a Help button: Help runs AHelp and the box shows again until another
// button answers it, or AGiveUp (when set) says the window is going. Returns that answer
// (IDHELP when given up).
int MyMessageBoxWithHelp(const QString &Text, const QString &Caption, int Flags, const std::function<void()> &AHelp,
                         const std::function<bool()> &AGiveUp = {});

// Windows privileges have no equivalent here: logind and polkit decide who may power
// off. Kept so callers read the same; does nothing.
void EnablePrivilege(const QString &AName);
// Ask logind to power off or reboot the computer; false (and a log line) when it refused.
bool PowerOffComputer();
bool RebootComputer();

// Moves the file to the freedesktop trash; 0 on success, else an error code (errno).
int DeleteFileToRecycleBin(const QString &FileName);
// The file's last-write time; a null QDateTime when the file or time cannot be read.
QDateTime GetFileModifiedTime(const QString &FileName);

class EDirCopyException : public Exception
{
public:
    using Exception::Exception;
};

// Deletes every file and sub-folder of ADir (links are removed, never followed) and
// ADir itself unless KeepFolder. Single failures do not stop it; the answer tells
// whether the folder is gone (or empty when kept).
bool DeleteFolderTree(const QString &ADir, bool KeepFolder);
// Copies ASource into ADest recursively. Existing files are kept unless AOverwrite.
// False when any entry failed (or ADest cannot be created); with ARaiseOnError the
// first failure raises EDirCopyException "Code %d. Cannot copy "%s" to "%s"".
bool CopyFolderTree(const QString &ASource, const QString &ADest, bool AOverwrite,
                    bool ARaiseOnError);

// Shell folder identifiers understood by GetSpecialFolder.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYMUSIC = 0x000d;
constexpr int CSIDL_MYVIDEO = 0x000e;
constexpr int CSIDL_FONTS = 0x0014;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_MYPICTURES = 0x0027;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_COMMON_DOCUMENTS = 0x002e;

// The folder with a trailing "/"; empty when this system has no such folder (program
// files, the Windows folders, the all-users documents).
// CSIDL_APPDATA is $XDG_DATA_HOME, CSIDL_COMMON_APPDATA is /var/lib.
QString GetSpecialFolder(int ACSIDL);

// The program's version as "%d.%d.%d.%d" (from the application version the program
// sets at start-up); empty when there is none. The first non-empty answer is kept for
// the whole process, whatever file later callers name.
QString GetExeVersion(const QString &FileName);
// The version this build was made as: the project's version, which a program states at
// start-up as its application version.
QString BuildVersion();

// A new memory stream holding the whole content of Source from its beginning, with its
// position at the end; null for null.
std::unique_ptr<QBuffer> CopyToMemoryStream(QIODevice *Source);

namespace vc {

// Who shows message boxes. This layer has no windows: by default the box is a logged line
// (LogMessageBox). A program with windows installs the widget presenter of the ui library
// (vc::InstallWidgetPresenters); tests put their own here. Always called on the main thread.
using TMessageBoxPresenter = std::function<int(const QString &Text, const QString &Caption, int Flags)>;
// Returns the previous presenter; an empty one restores the default.
TMessageBoxPresenter SetMessageBoxPresenter(TMessageBoxPresenter APresenter);
// The default presenter: "[time] Caption: Text" on standard error, answering the box's
// default button (IDOK, IDYES, IDRETRY or IDABORT by its buttons).
int LogMessageBox(const QString &Text, const QString &Caption, int Flags);
// A presenter other than the logging one is set.
bool HasMessageBoxPresenter();

// Asks the logind manager on the given bus to power off or reboot (not interactive).
bool RequestLogindPowerAction(const QDBusConnection &ABus, bool AReboot, QString *AError = nullptr);

} // namespace vc
