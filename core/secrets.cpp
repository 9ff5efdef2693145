/*
 * Encrypts text with AES-256-GCM under a 32-byte key kept in a file, and turns the stored form
 * back into text. A stored value is a mark followed by the Base64 of nonce, cipher text and tag;
 * text without the mark passes through decryption unchanged. The key is read on first use and
 * cached with its path under one lock. Encrypting creates the key file if there is none, while
 * decrypting only reads it. Installing another key swaps the file by rename and keeps the previous
 * one under a backup name.
 */
#include "core/secrets.h"

#include "core/datafolder.h"
#include "core/settingsstore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These sizes fix the layout of stored values, so changing one makes existing values unreadable.
constexpr int kKeyLen = 32;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;
const QString kMark = QStringLiteral("{vcsec1}");
// Authenticated with each value but not stored in it; encryption and decryption must feed the same
// bytes or the tag check fails.
const QByteArray kAad("vellacast-secret-1");

// Guards the three variables below. It is not recursive, so KeyPath and Key expect the caller to
// hold it and do not lock it themselves.
QMutex gLock;
QString gKeyFile;     // empty: the data folder's
QByteArray gKey;      // the key read, for gKeyPath
QString gKeyPath;

QString KeyPath()
{
    return gKeyFile.isEmpty() ? GetDataFolder() + QStringLiteral("secret.key") : gKeyFile;
}

QString Errno(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// Reads the key; false when the file is not there. Raises for a damaged file.
bool ReadKey(const QString &path, QByteArray &key)
{
    const QByteArray p = QFile::encodeName(path);
    // With O_NOFOLLOW a symbolic link as the last path component is an error, not an absent file.
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Only ENOENT counts as absent. Any other failure has to raise, or Key would go on to
        // create a key while one may already exist.
        if (errno == ENOENT)
            return false;
        throw vc::ESecretError(QStringLiteral("Cannot read the key file %1: %2").arg(path, Errno(errno)));
    }
    struct stat st;
    // The mask picks the group and other bits: mode 0644 leaves 044 and is tightened, 0600 leaves
    // 0 and is not touched. The mode is changed only when this process's user owns the file.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) && st.st_uid == ::geteuid())
        ::fchmod(fd, 0600); // only its owner may read it
    // The spare byte exposes a file that is too long: 40 bytes on disk stop the loop at n = 33,
    // which fails the length check just as a short file does.
    char buf[kKeyLen + 1];
    ssize_t n = 0, r;
    while (n < qsizetype(sizeof buf) && (r = ::read(fd, buf + n, sizeof buf - n)) > 0)
        n += r;
    ::close(fd);
    if (n != kKeyLen)
        throw vc::ESecretError(QStringLiteral("The key file %1 is damaged").arg(path));
    key = QByteArray(buf, kKeyLen);
    return true;
}

// Writes AKey to a new temporary file beside path (mode 0600) and returns its name.
QByteArray WriteKeyTemp(const QString &path, const char *AKey)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The temporary file sits in the target's folder because link and rename work only within one
    // file system. A leftover of the same name is removed first, since O_EXCL refuses an existing
    // file.
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".new-%1").arg(::getpid()));
    ::unlink(tmp.constData());
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw vc::ESecretError(QStringLiteral("Cannot create the key file %1: %2").arg(path, Errno(errno)));
    // The bytes are flushed to disk before the caller gives the file its final name, so that name
    // does not come to stand for a half-written key.
    const bool ok = ::write(fd, AKey, kKeyLen) == kKeyLen && ::fsync(fd) == 0;
    const int werr = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.constData());
        throw vc::ESecretError(QStringLiteral("Cannot write the key file %1: %2").arg(path, Errno(werr)));
    }
    return tmp;
}

// Makes a new key file; when another process made one first, that one is read.
QByteArray CreateKey(const QString &path)
{
    unsigned char raw[kKeyLen];
    if (RAND_bytes(raw, kKeyLen) != 1)
        throw vc::ESecretError(QStringLiteral("No random numbers for a new key"));
    const QByteArray tmp = WriteKeyTemp(path, reinterpret_cast<const char *>(raw));
    // link() never replaces: two programs starting together end up with one key.
    const int lr = ::link(tmp.constData(), QFile::encodeName(path).constData());
    // Saved at once, because the unlink that follows may change errno.
    const int lerr = errno;
    ::unlink(tmp.constData());
    QByteArray key;
    if (lr == 0)
        return QByteArray(reinterpret_cast<const char *>(raw), kKeyLen);
    // Another process won the race. Its key must be used, as the one drawn here never reached the
    // path and values encrypted with it could not be read back.
    if (lerr == EEXIST && ReadKey(path, key))
        return key;
    throw vc::ESecretError(QStringLiteral("Cannot create the key file %1: %2").arg(path, Errno(lerr)));
}

// Call with gLock held. Pass create only when encrypting: a fresh key cannot open a value that
// already exists, so decryption reports the absent file instead. The cache counts only while the
// path is unchanged, and a failure leaves it as it was.
QByteArray Key(bool create)
{
    const QString path = KeyPath();
    if (!gKey.isEmpty() && gKeyPath == path)
        return gKey;
    QByteArray key;
    if (!ReadKey(path, key)) {
        if (!create)
            throw vc::ESecretError(QStringLiteral("The key file %1 is missing").arg(path));
        key = CreateKey(path);
    }
    gKey = key;
    gKeyPath = path;
    return key;
}

// Frees the context on every way out, exceptions included. C is null when allocation fails, so
// users test it before the first call.
struct CipherCtx
{
    EVP_CIPHER_CTX *C = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(C); }
};

} // namespace

namespace vc {

// An empty path selects the data folder's file again. Dropping the cache makes the next use read
// the key from the new place.
void SetSecretKeyFile(const QString &APath)
{
    QMutexLocker lock(&gLock);
    gKeyFile = APath;
    gKey.clear();
    gKeyPath.clear();
}

QString SecretKeyFile()
{
    QMutexLocker lock(&gLock);
    return KeyPath();
}

// Looks at the prefix only; whether the rest decodes is found out by StoredBytes.
bool IsProtectedSecret(const QString &AStored)
{
    return AStored.startsWith(kMark);
}

// Empty text stays empty and needs no key. Five bytes of UTF-8 become 12 + 5 + 16 = 33 bytes, then
// 44 Base64 characters after the 8-character mark.
QString ProtectSecret(const QString &APlain)
{
    if (APlain.isEmpty())
        return {};
    QMutexLocker lock(&gLock);
    const QByteArray key = Key(true);
    const QByteArray plain = APlain.toUtf8();
    // GCM must not see the same nonce twice under one key, so each call draws a new one; equal
    // texts thus give different stored values.
    unsigned char nonce[kNonceLen];
    if (RAND_bytes(nonce, kNonceLen) != 1)
        throw ESecretError(QStringLiteral("No random numbers for a nonce"));
    QByteArray out(kNonceLen + plain.size() + kTagLen, Qt::Uninitialized);
    std::memcpy(out.data(), nonce, kNonceLen);
    CipherCtx ctx;
    int len = 0, total = 0;
    auto *ct = reinterpret_cast<unsigned char *>(out.data() + kNonceLen);
    // The order matters: cipher, nonce length, then key and nonce, then the additional data (null
    // output), and last the text. The chain stops at the first failure.
    bool ok = ctx.C && EVP_EncryptInit_ex(ctx.C, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.C, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.C, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                 nonce) == 1 &&
              EVP_EncryptUpdate(ctx.C, nullptr, &len, reinterpret_cast<const unsigned char *>(kAad.constData()),
                                int(kAad.size())) == 1 &&
              EVP_EncryptUpdate(ctx.C, ct, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                                int(plain.size())) == 1;
    // len now holds the cipher text's length. GCM adds no padding, so total must end equal to the
    // plain size, which puts the tag exactly in the last 16 bytes.
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.C, ct + total, &len) == 1;
    total += len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.C, EVP_CTRL_GCM_GET_TAG, kTagLen, ct + total) == 1;
    if (!ok || total != plain.size())
        throw ESecretError(QStringLiteral("The secret cannot be encrypted"));
    return kMark + QString::fromLatin1(out.toBase64());
}

namespace {

// The stored value's bytes: nonce, cipher text and tag.
QByteArray StoredBytes(const QString &AStored)
{
    // Strict decoding returns an empty array on a stray character, which the length check below
    // then rejects.
    const QByteArray data = QByteArray::fromBase64(AStored.mid(kMark.size()).toLatin1(),
                                                   QByteArray::AbortOnBase64DecodingErrors);
    // At least 28 bytes are required, which keeps the cipher text length in Decrypt from going
    // negative.
    if (data.size() < kNonceLen + kTagLen)
        throw ESecretError(QStringLiteral("The stored secret is damaged"));
    return data;
}

// Mirrors ProtectSecret's steps. For 33 bytes of data ctLen is 5, between the nonce at 0 and the
// tag at 17.
QString Decrypt(const QByteArray &data, const QByteArray &key)
{
    const int ctLen = int(data.size()) - kNonceLen - kTagLen;
    const auto *nonce = reinterpret_cast<const unsigned char *>(data.constData());
    const auto *ct = nonce + kNonceLen;
    QByteArray tag = data.right(kTagLen);
    QByteArray plain(ctLen + 16, Qt::Uninitialized);
    auto *pt = reinterpret_cast<unsigned char *>(plain.data());
    CipherCtx ctx;
    int len = 0, total = 0;
    bool ok = ctx.C && EVP_DecryptInit_ex(ctx.C, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.C, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.C, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                 nonce) == 1 &&
              EVP_DecryptUpdate(ctx.C, nullptr, &len, reinterpret_cast<const unsigned char *>(kAad.constData()),
                                int(kAad.size())) == 1 &&
              EVP_DecryptUpdate(ctx.C, pt, &len, ct, ctLen) == 1;
    total = len;
    // The tag must be set before the final call, which verifies it. Until then the text in plain
    // is unconfirmed, so it is returned only after that call succeeds; a wrong key or a changed
    // byte ends in the exception.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.C, EVP_CTRL_GCM_SET_TAG, kTagLen, tag.data()) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx.C, pt + total, &len) == 1;
    total += len;
    if (!ok)
        throw ESecretError(QStringLiteral("The secret cannot be decrypted with this installation's key"));
    plain.truncate(total);
    return QString::fromUtf8(plain);
}

} // namespace

QString UnprotectSecret(const QString &AStored)
{
    if (!IsProtectedSecret(AStored))
        return AStored;
    // Decoded before the lock and the key are taken, so a damaged value is reported without
    // touching the key file.
    const QByteArray data = StoredBytes(AStored);
    QMutexLocker lock(&gLock);
    return Decrypt(data, Key(false));
}

// Works with the named file's key alone, leaving the cached key and the configured path as they
// are.
QString UnprotectSecretWithKeyFile(const QString &AStored, const QString &AKeyFile)
{
    if (!IsProtectedSecret(AStored))
        return AStored;
    const QByteArray data = StoredBytes(AStored);
    QByteArray key;
    if (!ReadKey(AKeyFile, key))
        throw ESecretError(QStringLiteral("The key file %1 is missing").arg(AKeyFile));
    return Decrypt(data, key);
}

// Returns the backup's name, or an empty string when no key was in place or AKeyFile is already
// the file in use. The new key is read first, so an unreadable one changes nothing.
QString InstallSecretKeyFile(const QString &AKeyFile)
{
    QByteArray key;
    if (!ReadKey(AKeyFile, key))
        throw ESecretError(QStringLiteral("The key file %1 is missing").arg(AKeyFile));
    QMutexLocker lock(&gLock);
    const QString path = KeyPath();
    // Canonical paths see through links and relative names. For a target that does not exist the
    // result is empty and cannot match the file just read.
    if (QFileInfo(AKeyFile).canonicalFilePath() == QFileInfo(path).canonicalFilePath())
        return {};
    const QByteArray tmp = WriteKeyTemp(path, key.constData());
    // The key in place may already protect values saved since: it is kept, never dropped.
    QString backup;
    if (QFileInfo::exists(path)) {
        backup = DatedBackupName(path);
        // A hard link gives the old key a second name while the first stays valid. The rename
        // below then replaces only the first, so the path holds a key throughout.
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0) {
            const int e = errno;
            ::unlink(tmp.constData());
            throw ESecretError(QStringLiteral("Cannot keep the present key file as %1: %2").arg(backup, Errno(e)));
        }
    }
    if (::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int e = errno;
        ::unlink(tmp.constData());
        throw ESecretError(QStringLiteral("Cannot put the key file in place at %1: %2").arg(path, Errno(e)));
    }
    // The cache changes only after the rename has succeeded, so memory and file agree.
    gKey = key;
    gKeyPath = path;
    return backup;
}

bool SecretsEqual(const QString &A, const QString &B)
{
    // Hash first, so neither the length nor the first difference shows in the time.
    unsigned char ha[32], hb[32];
    // Zero lengths make a failed digest compare as unequal, instead of comparing buffers that were
    // not filled.
    unsigned int la = 0, lb = 0;
    const QByteArray a = A.toUtf8(), b = B.toUtf8();
    EVP_Digest(a.constData(), size_t(a.size()), ha, &la, EVP_sha256(), nullptr);
    EVP_Digest(b.constData(), size_t(b.size()), hb, &lb, EVP_sha256(), nullptr);
    return la == 32 && lb == 32 && CRYPTO_memcmp(ha, hb, 32) == 0;
}

} // namespace vc
