#pragma once
// The helper's encoder mode ("<window> <source> <output folder> <extension> <command>"):
// converts one audio file for the player's converter. The source is decoded without a
// device and fed, behind a WAV header, to a command-line encoder's standard input; the
// converter's window hears of the progress (and may stop the run) and gets exactly one
// end notice per run, whatever happens. Tags and additional information are copied to the
// new file. Error boxes go to the message-box presenter (standard error in the helper), so
// a batch never waits on one.
#include "platform/winapi/ipc_window.h"

#include <QString>
#include <QStringList>

// To the converter's window, sent (blocking): wParam 0 = start, lParam the decoded length
// in bytes; 1 = progress, lParam the bytes decoded so far, a non-zero answer stops the
// run; 2 = the run has ended.
constexpr UINT WM_ENCODER_PROGRESS = WM_APP + 0x6C;

// The encoder's program and arguments for a command with "::s" where the output file goes.
// The command is split into words first and the first "::s" is then replaced inside its
// word, so the output path never splits or changes the command whatever characters it holds. The program word
// (a trailing ".exe" dropped, "\" read as "/") is looked for relative to AHelperDir, then
// by its name on PATH. Empty when the command has no word.
QStringList EncoderArgv(const QString &ACommand, const QString &AOutPath, const QString &AHelperDir);

class TForm5
{
public:
    // AArgs: the five arguments after the program. Runs the whole job; returns the exit
    // code: 0 when the new file was written, else 1.
    int Run(const QStringList &AArgs);

private:
    // Sends a progress message; the converter's answer (0 when it cannot be reached).
    LRESULT Progress(WPARAM AKind, LPARAM AValue);
    bool Convert(const QString &ASource, const QString &ACommand);
    void ErrorBox(const QString &AText);

    HWND FConverterWnd = 0;
    QString FOutDir;
    QString FExt;
};
