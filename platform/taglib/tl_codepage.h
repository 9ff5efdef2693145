#pragma once
// The 8-bit code page of tags that are not Unicode (ID3v1, Latin-1 frames of ID3v2, RIFF
// INFO chunks). 0 means the system's code page, which is Windows-1252 here; any other
// number is a Windows code page ("CP<n>"; 65001 is UTF-8). A code page the system cannot
// convert falls back to Windows-1252.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vc::taglib {

// Makes ACodePage the code page of every later read and write.
void InstallCodePage(uint32_t ACodePage);
// Puts the code-page conversions in place (Windows-1252 until InstallCodePage says else).
void EnsureCodePageHandlers();
// The code page in use after the fallback (1252 for 0 or an unknown one).
uint32_t CurrentCodePage();
// Conversions in the current code page; characters it cannot hold become "?".
QString DecodeCodePage(const QByteArray &ABytes);
QByteArray EncodeCodePage(const QString &AText);

} // namespace vc::taglib
