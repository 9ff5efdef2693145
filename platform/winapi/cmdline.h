#pragma once
// Splitting a command line into program and arguments. No shell ever sees the text.
#include <QString>
#include <QStringList>

namespace vc {

// Splits a command line into program and arguments with the usual quoting rules: blanks
// and tabs separate arguments outside double quotes; "..." groups; "" inside quotes and
// \" give a literal quote; 2n backslashes before a quote give n backslashes, other
// backslashes are literal (so paths with "\" pass unchanged). No other character is
// special: nothing is expanded and no shell ever sees the text.
QStringList SplitCommandLine(const QString &ACmdLine);
// One argument quoted so that SplitCommandLine gives it back unchanged.
QString QuoteCommandLineArg(const QString &AArg);

} // namespace vc
