/*
 * Builds and checks Ed25519 signatures over an installer statement, using libcrypto's EVP
 * functions resolved at run time through QLibrary rather than linked in. A Crypto is built once,
 * inside crypto(). Every signing, verifying or key-generating call goes through that accessor,
 * which throws when the load or a lookup failed. The Pkey and MdCtx deleters also call back into
 * it to free OpenSSL objects. verifyFile ties the pieces together: it decodes the base64
 * signature, hashes the file with fileSha256Hex and formats the statement, then accepts the file
 * as soon as one trusted key verifies it.
 */
#include "installer_signature.h"

#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLibrary>

#include <openssl/evp.h>

#include <memory>

namespace installer_signature {

namespace {

// libcrypto's Ed25519 functions, loaded at their first use (an update's signature check, long
// after start-up) rather than with the program.
struct Crypto {
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_new_raw_private_key) newRawPrivateKey = nullptr;
    decltype(&EVP_PKEY_get_raw_public_key) getRawPublicKey = nullptr;
    decltype(&EVP_PKEY_get_raw_private_key) getRawPrivateKey = nullptr;
    decltype(&EVP_PKEY_free) pkeyFree = nullptr;
    decltype(&EVP_PKEY_CTX_new_id) pkeyCtxNewId = nullptr;
    decltype(&EVP_PKEY_CTX_free) pkeyCtxFree = nullptr;
    decltype(&EVP_PKEY_keygen_init) keygenInit = nullptr;
    decltype(&EVP_PKEY_keygen) keygen = nullptr;
    decltype(&EVP_MD_CTX_new) mdCtxNew = nullptr;
    decltype(&EVP_MD_CTX_free) mdCtxFree = nullptr;
    decltype(&EVP_DigestVerifyInit) digestVerifyInit = nullptr;
    decltype(&EVP_DigestVerify) digestVerify = nullptr;
    decltype(&EVP_DigestSignInit) digestSignInit = nullptr;
    decltype(&EVP_DigestSign) digestSign = nullptr;
    QString error;  // empty when every function was found

    Crypto()
    {
        // QLibrary is asked for "crypto" with major version 3, so on Linux it looks for
        // libcrypto.so.3; the decltype'd pointer types above are taken from the headers the code
        // is built against.
        QLibrary library(QStringLiteral("crypto"), 3);
        if (!library.load()) {
            error = library.errorString();
            return;
        }
        // Each resolved symbol is cast to the exact pointer type of its field. Only the first
        // missing name is kept in error, so the message names one function, but every later bind
        // still runs.
        const auto bind = [&](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            if (!function && error.isEmpty())
                error = QStringLiteral("%1 is missing").arg(QLatin1String(name));
        };
        bind(newRawPublicKey, "EVP_PKEY_new_raw_public_key");
        bind(newRawPrivateKey, "EVP_PKEY_new_raw_private_key");
        bind(getRawPublicKey, "EVP_PKEY_get_raw_public_key");
        bind(getRawPrivateKey, "EVP_PKEY_get_raw_private_key");
        bind(pkeyFree, "EVP_PKEY_free");
        bind(pkeyCtxNewId, "EVP_PKEY_CTX_new_id");
        bind(pkeyCtxFree, "EVP_PKEY_CTX_free");
        bind(keygenInit, "EVP_PKEY_keygen_init");
        bind(keygen, "EVP_PKEY_keygen");
        bind(mdCtxNew, "EVP_MD_CTX_new");
        bind(mdCtxFree, "EVP_MD_CTX_free");
        bind(digestVerifyInit, "EVP_DigestVerifyInit");
        bind(digestVerify, "EVP_DigestVerify");
        bind(digestSignInit, "EVP_DigestSignInit");
        bind(digestSign, "EVP_DigestSign");
        // Stays loaded for the rest of the process: the functions above point into it.
    }
};

// The loaded library; throws Exception when it cannot be used.
const Crypto &crypto()
{
    // A function-local static is initialised once, thread-safely, so the library is loaded on the
    // first call only. A failed load is not retried: every later call throws the same message.
    static const Crypto loaded;
    if (!loaded.error.isEmpty())
        throw Exception(QStringLiteral("The cryptography library (libcrypto 3) cannot be used: ") + loaded.error);
    return loaded;
}

// Deleters for the unique_ptr aliases below; each goes through crypto(), which has already
// succeeded whenever such an object exists, since the object was created through it.
struct PkeyFree {
    void operator()(EVP_PKEY *k) const { crypto().pkeyFree(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *c) const { crypto().mdCtxFree(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Rejects every character of category Cc (which includes \n and \r) and the Unicode line and
// paragraph separators, so a field can neither end its line early nor add lines to the statement.
bool isOneLine(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}
}  // namespace

QByteArray statement(const QString &appId, const QString &version, qint64 buildNumber, const QByteArray &sha256Hex)
{
    // Checking appId and version keeps each field on its own line, so a version such as
    // "1.2\nbuild: 99" cannot forge a second build line. buildNumber is formatted by
    // QByteArray::number and cannot hold a newline; sha256Hex is passed through unchecked.
    if (!isOneLine(appId) || !isOneLine(version))
        throw Exception(QStringLiteral("The installer's release information holds control characters"));
    // The bytes must match what the signer produced exactly, including the trailing newline after
    // the hash. For app "x", version "1.0" and build 7, it yields the header line, then "app: x",
    // "version: 1.0", "build: 7" and "sha256: <hex>", each ending in \n.
    return QByteArrayLiteral("vantorel-installer-signature-v1\n") + "app: " + appId.toUtf8() + '\n'
           + "version: " + version.toUtf8() + '\n' + "build: " + QByteArray::number(buildNumber) + '\n'
           + "sha256: " + sha256Hex + '\n';
}

QByteArray fileSha256Hex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData with a QIODevice reads the file in chunks up to its end, so a large installer is
    // never held in memory whole; it returns false on a read error.
    if (!hash.addData(&file))
        throw Exception(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
    // toHex turns the 32-byte digest into 64 lower-case hex characters, the form the statement
    // expects.
    return hash.result().toHex();
}

QList<QByteArray> configuredPublicKeys()
{
    QList<QByteArray> keys;
    for (const QString &entry : BuildSettings::instance().strings(QStringLiteral("updateSigningKeys"))) {
        // trimmed() drops surrounding white space from the setting. AbortOnBase64DecodingErrors
        // makes any stray character fail the decode instead of being skipped. A 32-byte key is 44
        // base64 characters ending in one '='.
        const auto decoded =
            QByteArray::fromBase64Encoding(entry.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.size() == 32)
            keys << decoded.decoded;
        else
            diagnostics::log(
                lcUpdate(),
                QStringLiteral("UpdateService: ignored a signing key that is not a base64 Ed25519 public key"));
    }
    return keys;
}

bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    // A raw Ed25519 public key is 32 bytes and a signature 64. Other sizes return false before
    // crypto() is called, so they never load the library.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    const Crypto &c = crypto();
    Pkey key(c.newRawPublicKey(EVP_PKEY_ED25519, nullptr,
                               reinterpret_cast<const unsigned char *>(publicKey.constData()), 32));
    MdCtx ctx(c.mdCtxNew());
    // Ed25519 is one-shot in OpenSSL: the digest argument must be NULL and the whole message goes
    // to EVP_DigestVerify in one call, with no update steps.
    if (!key || !ctx || c.digestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only a return of 1 means a valid signature; 0 and negative error values both count as not
    // verified.
    return c.digestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()), 64,
                          reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
           == 1;
}

QByteArray signEd25519(const QByteArray &privateKey, const QByteArray &message)
{
    const Crypto &c = crypto();
    Pkey key(c.newRawPrivateKey(EVP_PKEY_ED25519, nullptr,
                                reinterpret_cast<const unsigned char *>(privateKey.constData()),
                                size_t(privateKey.size())));
    MdCtx ctx(c.mdCtxNew());
    // newRawPrivateKey is given the real size, so a private key of the wrong length makes key null
    // and this throws.
    if (!key || !ctx || c.digestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw Exception(QStringLiteral("not an Ed25519 private key"));
    QByteArray signature(64, Qt::Uninitialized);
    // length carries the buffer size in and the written size out; an Ed25519 signature is 64
    // bytes, and any other written size is treated as failure.
    size_t length = 64;
    if (c.digestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                     reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
            != 1
        || length != 64)
        throw Exception(QStringLiteral("signing failed"));
    return signature;
}

void generateEd25519(QByteArray *privateKey, QByteArray *publicKey)
{
    const Crypto &c = crypto();
    // keygen allocates the key into raw. It is wrapped in Pkey only after keygen succeeds, and
    // from then on Pkey frees it on every path, including the export throw below.
    EVP_PKEY *raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(c.pkeyCtxNewId(EVP_PKEY_ED25519, nullptr),
                                                                    c.pkeyCtxFree);
    if (!ctx || c.keygenInit(ctx.get()) != 1 || c.keygen(ctx.get(), &raw) != 1)
        throw Exception(QStringLiteral("key generation failed"));
    Pkey key(raw);
    // length is the buffer size in and the written size out for both exports; raw Ed25519 private
    // and public keys are 32 bytes each.
    size_t length = 32;
    privateKey->resize(32);
    publicKey->resize(32);
    if (c.getRawPrivateKey(key.get(), reinterpret_cast<unsigned char *>(privateKey->data()), &length) != 1
        || c.getRawPublicKey(key.get(), reinterpret_cast<unsigned char *>(publicKey->data()), &length) != 1)
        throw Exception(QStringLiteral("key export failed"));
}

void verifyFile(const QString &path, const InstallerTrust &trust)
{
    // An unsigned release and an empty key list are reported separately, and both before the file
    // is opened, so neither case costs hashing the installer.
    if (trust.signature.trimmed().isEmpty())
        throw Exception(QStringLiteral("The installer is not signed"));
    if (trust.publicKeys.isEmpty())
        throw Exception(QStringLiteral("The installer cannot be verified: no trusted signing key is configured"));
    const auto decoded =
        QByteArray::fromBase64Encoding(trust.signature.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64)
        throw Exception(QStringLiteral("The installer's signature is malformed"));
    // The statement is rebuilt from the manifest's own app id, version and build number. A
    // signature made for another release or build therefore fails even when the file is identical.
    const QByteArray message = statement(trust.appId, trust.version, trust.buildNumber, fileSha256Hex(path));
    // Each trusted key is tried in turn, and the first one that verifies accepts the file, so
    // several keys can be trusted side by side.
    for (const QByteArray &key : trust.publicKeys)
        if (verifyEd25519(key, message, decoded.decoded))
            return;
    // Reached when no key verifies, whether the file bytes, the statement fields or the signature
    // itself differ from what was signed.
    throw Exception(QStringLiteral("The installer's signature is not trusted"));
}

}  // namespace installer_signature
