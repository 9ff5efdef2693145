#include "helper/encodermode.h"

#include "helper/composition.h"

#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "data/tags_manager.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_encode.h"
#include "platform/winapi/cmdline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <vector>

namespace {

constexpr DWORD DecodeBlock = 131072;
const QString Placeholder = QStringLiteral("::s");

QString ProgramWord(QString AWord, const QString &AHelperDir)
{
    AWord.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (AWord.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        AWord.chop(4);
    if (QFileInfo(AWord).isAbsolute())
        return AWord;
    const QString beside = QDir(AHelperDir).filePath(AWord);
    const QFileInfo fi(beside);
    if (fi.isFile() && fi.isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QFileInfo(AWord).fileName());
    // Not found anywhere: the start fails and names the place it was first looked for.
    return onPath.isEmpty() ? beside : onPath;
}

} // namespace

QStringList EncoderArgv(const QString &ACommand, const QString &AOutPath, const QString &AHelperDir)
{
    QStringList argv = vc::SplitCommandLine(ACommand);
    if (argv.isEmpty())
        return argv;
    // The first "::s" only, as the command line has always been read.
    for (QString &word : argv) {
        const qsizetype at = word.indexOf(Placeholder);
        if (at >= 0) {
            word.replace(at, Placeholder.size(), AOutPath);
            break;
        }
    }
    argv[0] = ProgramWord(argv[0], AHelperDir);
    return argv;
}

LRESULT TForm5::Progress(WPARAM AKind, LPARAM AValue)
{
    if (!FConverterWnd)
        return 0;
    return SendMessage(FConverterWnd, WM_ENCODER_PROGRESS, AKind, AValue);
}

void TForm5::ErrorBox(const QString &AText)
{
    MyMessageBox(AText, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

int TForm5::Run(const QStringList &AArgs)
{
    AllowMessageBetweenPrograms(WM_ENCODER_PROGRESS);
    bool ok = false;
    FConverterWnd = HWND(AArgs.value(0).toLongLong(&ok));
    if (!ok)
        FConverterWnd = 0;
    FOutDir = AArgs.value(2);
    FExt = AArgs.value(3);

    // Decoding only: no device, no update thread.
    auto check = [] {
        const int code = BASS_ErrorGetCode();
        if (code != BASS_OK)
            MyMessageBox(QStringLiteral("BASS Error: %1").arg(code), QStringLiteral("Encoder"),
                             MB_OK | MB_ICONERROR);
    };
    BASS_Init(0, 44100, 0, FConverterWnd);
    check();
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 0);
    check();
    // FFmpeg decodes every format here: there are no format plug-ins to load.

    const bool done = Convert(AArgs.value(1), AArgs.value(4));

    // The one end notice of this run.
    BASS_Free();
    Progress(2, 0);
    return done ? 0 : 1;
}

bool TForm5::Convert(const QString &ASource, const QString &ACommand)
{
    if (!FOutDir.isEmpty())
        QDir().mkpath(FOutDir);

    TPlaylistEntry info;
    GetTrackInfo(ASource, info, rfAddInfo, nullptr);

    const QString outName = QFileInfo(ASource).completeBaseName() + QLatin1Char('.') + FExt;
    const QString outPath = FOutDir.isEmpty() ? outName : QDir(FOutDir).filePath(outName);
    const QStringList argv = EncoderArgv(ACommand, outPath, QCoreApplication::applicationDirPath());
    QStringList quoted;
    for (const QString &word : argv)
        quoted << vc::QuoteCommandLineArg(word);
    const QString cmdLine = quoted.join(QLatin1Char(' '));

    // The encoder would overwrite the file while it is being read.
    const QFileInfo srcInfo(ASource);
    if (srcInfo.exists() && QFileInfo(outPath).exists() &&
        srcInfo.canonicalFilePath() == QFileInfo(outPath).canonicalFilePath()) {
        ErrorBox(QStringLiteral("Error saving file \"%1\"").arg(outPath));
        return false;
    }

    const HSTREAM stream =
        BASS_StreamCreateFile(FALSE, ASource.utf16(), 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    if (!stream) {
        ErrorBox(QStringLiteral("Cannot open file. Error: %1").arg(BASS_ErrorGetCode()));
        return false;
    }
    Progress(0, LPARAM(BASS_ChannelGetLength(stream, BASS_POS_BYTE)));

    // A WAV header goes first: the encoder learns the format from it.
    const HENCODE enc = BASS_Encode_Start(stream, cmdLine.utf16(), BASS_UNICODE | BASS_ENCODE_AUTOFREE, nullptr,
                                          nullptr);
    if (!enc) {
        ErrorBox(QStringLiteral("Cannot start encoder (%1)\nError: %2").arg(cmdLine).arg(BASS_ErrorGetCode()));
        BASS_StreamFree(stream);
        return false;
    }

    QThread::msleep(10);
    std::vector<char> buf(DecodeBlock);
    bool encoderLost = false;
    while (BASS_ChannelIsActive(stream) != BASS_ACTIVE_STOPPED) {
        if (BASS_ChannelGetData(stream, buf.data(), DecodeBlock) == DWORD(-1))
            break;
        // An encoder that ended before the end of the source wrote a short file.
        if (BASS_Encode_IsActive(enc) == BASS_ACTIVE_STOPPED) {
            encoderLost = true;
            break;
        }
        if (Progress(1, LPARAM(BASS_ChannelGetPosition(stream, BASS_POS_BYTE))) != 0)
            break; // the converter stops: what is written so far is kept
    }
    // What is queued still reaches the encoder; false when it ended with an error.
    const bool encoderOk = BASS_Encode_StopEx(enc, TRUE) != FALSE && !encoderLost;
    BASS_StreamFree(stream);

    if (!encoderOk || !QFileInfo::exists(outPath)) {
        // A failed encoder leaves a damaged file behind: it is not kept.
        QFile::remove(outPath);
        ErrorBox(QStringLiteral("Error saving file \"%1\"").arg(outPath));
        return false;
    }
    SaveTrackInfo(outPath, info, sfTagsAndInfo);
    return true;
}
