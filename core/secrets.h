#pragma once
// Secrets kept in settings files (stream, FTP, e-mail, database and remote passwords,
// service keys): encrypted with AES-256-GCM under a random key of this installation,
// kept in a file only its owner can read. The stored form is "{vcsec1}" and base64 of
// nonce, cipher text and tag; a stored value without that mark is an old clear value.
#include "core/exception.h"

#include <QString>

namespace vc {

class ESecretError : public Exception
{
public:
    using Exception::Exception;
};

// The key file: by default "secret.key" in the data folder. Setting it forgets the
// key read so far.
void SetSecretKeyFile(const QString &APath);
QString SecretKeyFile();

// The stored form of a secret; an empty secret stays empty. Creates the key file (mode
// 0600) when there is none. Raises ESecretError when the key cannot be made or read.
QString ProtectSecret(const QString &APlain);
// True when the text carries the mark of a protected value.
bool IsProtectedSecret(const QString &AStored);
// The plain value of a stored secret; a value without the mark is returned as it is.
// Raises ESecretError when it cannot be decrypted (other key, damaged text).
QString UnprotectSecret(const QString &AStored);
// The plain value of AStored under the key in AKeyFile (a backup, another data folder's
// key) without making it this installation's. Raises ESecretError when it does not fit.
QString UnprotectSecretWithKeyFile(const QString &AStored, const QString &AKeyFile);
// Makes the key in AKeyFile this installation's: written to SecretKeyFile() (mode 0600),
// a key file there kept beside it as "<name>.<time>.bak", whose path is returned (empty
// when there was none). Raises ESecretError when AKeyFile is no key or it cannot be put
// in place.
QString InstallSecretKeyFile(const QString &AKeyFile);
// Compares two secrets in a time that does not depend on where they differ.
bool SecretsEqual(const QString &A, const QString &B);

} // namespace vc
