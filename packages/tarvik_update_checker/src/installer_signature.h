#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Installer signatures on Linux: an Ed25519 signature over a statement that binds the app id,
// the release's version and build number and the SHA-256 of the installer file:
//
//   vantorel-installer-signature-v1\n
//   app: <appId>\n
//   version: <version>\n
//   build: <build number>\n
//   sha256: <64 lower-case hex digits>\n
//
// The release process puts the base64 signature in the manifest as "windowsInstallerSignature",
// beside "windowsInstallerUrl". The public keys are the build setting "updateSigningKeys"
// (base64 of the raw 32-byte keys).

struct InstallerTrust {
    QString appId;
    QString version;
    qint64 buildNumber = 0;
    QString signature;             // base64, from the manifest
    QList<QByteArray> publicKeys;  // raw 32-byte Ed25519 keys
};

namespace installer_signature {

// The statement that is signed. Throws Exception when a field cannot be put on one line.
QByteArray statement(const QString &appId, const QString &version, qint64 buildNumber, const QByteArray &sha256Hex);

// Lower-case hex SHA-256 of a file. Throws Exception when it cannot be read.
QByteArray fileSha256Hex(const QString &path);

// The keys of the build setting "updateSigningKeys"; entries that are not 32-byte base64 are skipped.
QList<QByteArray> configuredPublicKeys();

// libcrypto is loaded at the first call of the functions below; when it cannot be, they throw
// Exception saying so.

// Throws Exception unless `path` carries a valid signature by one of the trusted keys.
void verifyFile(const QString &path, const InstallerTrust &trust);

bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

// For the release tooling and tests: the signature of `message` by a raw 32-byte private key.
QByteArray signEd25519(const QByteArray &privateKey, const QByteArray &message);
// A new key pair (raw 32-byte private and public key).
void generateEd25519(QByteArray *privateKey, QByteArray *publicKey);

}  // namespace installer_signature
