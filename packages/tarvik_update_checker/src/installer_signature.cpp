#include "installer_signature.h"

#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace installer_signature {

namespace {
struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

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
    if (!isOneLine(appId) || !isOneLine(version))
        throw Exception(QStringLiteral("The installer's release information holds control characters"));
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
    if (!hash.addData(&file))
        throw Exception(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
    return hash.result().toHex();
}

QList<QByteArray> configuredPublicKeys()
{
    QList<QByteArray> keys;
    for (const QString &entry : BuildSettings::instance().strings(QStringLiteral("updateSigningKeys"))) {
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
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char *>(publicKey.constData()), 32));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()), 64,
                            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
           == 1;
}

QByteArray signEd25519(const QByteArray &privateKey, const QByteArray &message)
{
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char *>(privateKey.constData()),
                                          size_t(privateKey.size())));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw Exception(QStringLiteral("not an Ed25519 private key"));
    QByteArray signature(64, Qt::Uninitialized);
    size_t length = 64;
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
            != 1
        || length != 64)
        throw Exception(QStringLiteral("signing failed"));
    return signature;
}

void generateEd25519(QByteArray *privateKey, QByteArray *publicKey)
{
    EVP_PKEY *raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw Exception(QStringLiteral("key generation failed"));
    Pkey key(raw);
    size_t length = 32;
    privateKey->resize(32);
    publicKey->resize(32);
    if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char *>(privateKey->data()), &length) != 1
        || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(publicKey->data()), &length) != 1)
        throw Exception(QStringLiteral("key export failed"));
}

void verifyFile(const QString &path, const InstallerTrust &trust)
{
    if (trust.signature.trimmed().isEmpty())
        throw Exception(QStringLiteral("The installer is not signed"));
    if (trust.publicKeys.isEmpty())
        throw Exception(QStringLiteral("The installer cannot be verified: no trusted signing key is configured"));
    const auto decoded =
        QByteArray::fromBase64Encoding(trust.signature.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64)
        throw Exception(QStringLiteral("The installer's signature is malformed"));
    const QByteArray message = statement(trust.appId, trust.version, trust.buildNumber, fileSha256Hex(path));
    for (const QByteArray &key : trust.publicKeys)
        if (verifyEd25519(key, message, decoded.decoded))
            return;
    throw Exception(QStringLiteral("The installer's signature is not trusted"));
}

}  // namespace installer_signature
