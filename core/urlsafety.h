#pragma once
// Stream addresses that are shown, logged or taken from outside.
#include <QString>

// Removes the "user:password@" part of every address in AText ("scheme://user:pw@host/...")
// so the text can be shown or logged; everything else stays as it was. Each address is
// read with the URL parser; where the parser cannot read one (a "/", "?", "#" or blank in
// the password), everything from "://" to the last "@" before the next address or line
// goes, so a password is never shown.
QString StripUrlCredentials(const QString &AText);

// True when AAddress may be handed to the decoder as an address that came from outside
// (a feed, a remote playlist, a relay source): a well-formed http, https, ftp or mms
// address with a host, and nothing else (no local files, no other protocols).
// On false, AError (when given) says why, with any credentials already removed.
bool IsNetworkStreamAddress(const QString &AAddress, QString *AError = nullptr);
