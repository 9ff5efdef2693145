#pragma once
// Text rules the track database installs into its SQLite connection: the accent- and
// case-insensitive "like", the NOCASEACC collation and a Unicode-aware LCASE.
#include <QString>

struct sqlite3;

namespace vc {

// The text without diacritics (decomposed, combining marks dropped), case-folded.
QString FoldAccentsAndCase(const QString &S);

// The two-argument "like" that replaces SQLite's own when accents are to be ignored.
// A "%" at the start and/or end of the pattern makes it a suffix, prefix or contains
// test; otherwise the whole texts are compared. Case and diacritics are ignored; no
// other character is special.
bool AccentInsensitiveLike(const QString &APattern, const QString &AValue);

// NOCASEACC: ignoring case and diacritics, runs of digits compared as numbers.
int CompareNoCaseAcc(QStringView A, QStringView B);

// Registers NOCASEACC and LCASE (and, with AAccentLike, the "like" above) on an open
// connection. Empty text on success, else the engine's message.
QString InstallSQLiteTextFunctions(sqlite3 *ADB, bool AAccentLike);

} // namespace vc
