// vantorel-storage: the stand-in cloud storage for the local stack, and its release tooling.
//
//   vantorel-storage serve --root DIR [--port N] [--bucket NAME] [--ready-file FILE]
//   vantorel-storage keygen --out DIR
//       writes DIR/signing-key.private (mode 0600) and DIR/signing-key.public (base64 Ed25519);
//       the public one is the value for the "updateSigningKeys" build setting
//   vantorel-storage publish --root DIR --base URL --key FILE --version V --build N
//       [--bucket NAME] [--app ID] [--min N] [--test] --installer FILE
//       copies the installer into the bucket folder and writes the signed manifest
#include "installer_signature.h"
#include "storage_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {
// Reports on standard error with the tool's prefix and returns 2, the exit code for every failure
// of this program.
int fail(const QString &message)
{
    QTextStream(stderr) << "vantorel-storage: " << message << '\n';
    return 2;
}

// Creates the parent folders, then writes through QSaveFile so the target path is replaced only
// when commit() succeeds; a failed write leaves any earlier file in place. Empty permissions keep
// the default mode.
bool writeFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (permissions)
        file.setPermissions(permissions);
    file.write(data);
    // QSaveFile remembers a failed write, so commit() then returns false and the caller sees the
    // failure.
    return file.commit();
}

// Writes both keys base64-encoded with a newline, the private one readable and writable by its
// owner alone, then prints the public one on standard output; exceptions from key generation reach
// the handler in main.
int keygen(const QString &out)
{
    QByteArray priv, pub;
    installer_signature::generateEd25519(&priv, &pub);
    if (!writeFile(QDir(out).filePath(QStringLiteral("signing-key.private")), priv.toBase64() + '\n',
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || !writeFile(QDir(out).filePath(QStringLiteral("signing-key.public")), pub.toBase64() + '\n'))
        return fail(QStringLiteral("cannot write the key files in ") + out);
    QTextStream(stdout) << pub.toBase64() << '\n';
    return 0;
}

int publish(const QCommandLineParser &args)
{
    const QString root = args.value(QStringLiteral("root"));
    const QString app = args.value(QStringLiteral("app"));
    const QString version = args.value(QStringLiteral("version"));
    bool ok = false;
    const qint64 build = args.value(QStringLiteral("build")).toLongLong(&ok);
    // toLongLong fails on an absent or non-numeric --build; the key and installer files are
    // checked by opening them below.
    if (root.isEmpty() || version.isEmpty() || !ok)
        return fail(QStringLiteral("publish needs --root, --version and --build"));
    QFile keyFile(args.value(QStringLiteral("key")));
    if (!keyFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the key file"));
    // trimmed() drops the newline keygen writes after the base64 text.
    const QByteArray priv = QByteArray::fromBase64(keyFile.readAll().trimmed());
    QFile installer(args.value(QStringLiteral("installer")));
    if (!installer.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the installer"));
    const QByteArray bytes = installer.readAll();

    // With app "vantorel", --test and the default suffix, the folder is "releases/vantorel/test"
    // and the installer object "releases/vantorel/test/vantorel-setup.exe".
    const QString folder =
        QStringLiteral("releases/") + app + (args.isSet(QStringLiteral("test")) ? QStringLiteral("/test") : QString());
    const QString installerObject = folder + QLatin1Char('/') + app + args.value(QStringLiteral("installer-suffix"));
    if (!writeFile(QDir(root).filePath(installerObject), bytes))
        return fail(QStringLiteral("cannot write the installer object"));

    // The server object is built only to read its bucket name and is not started here.
    StorageServer addressing(args.value(QStringLiteral("bucket")));
    const QString base = args.value(QStringLiteral("base"));
    // The hash is taken of the copy in the bucket, so the signature covers the bytes the server
    // will serve.
    const QByteArray sha = installer_signature::fileSha256Hex(QDir(root).filePath(installerObject));
    const QByteArray signature =
        installer_signature::signEd25519(priv, installer_signature::statement(app, version, build, sha));

    QJsonObject manifest;
    manifest.insert(QStringLiteral("version"), version);
    // JSON numbers are doubles, which hold build numbers exactly up to 2^53.
    manifest.insert(QStringLiteral("windowsBuildNumber"), double(build));
    // The object name is percent-encoded whole, slashes included, keeping only !*'() and the
    // unreserved characters literal: base B, bucket "demo" and the object above give
    // "B/v0/b/demo/o/releases%2Fvantorel%2Ftest%2Fvantorel-setup.exe?alt=media".
    manifest.insert(QStringLiteral("windowsInstallerUrl"),
                    base + QStringLiteral("/v0/b/") + QString::fromLatin1(QUrl::toPercentEncoding(addressing.bucket()))
                        + QStringLiteral("/o/") + QString::fromLatin1(QUrl::toPercentEncoding(installerObject, "!*'()"))
                        + QStringLiteral("?alt=media"));
    manifest.insert(QStringLiteral("windowsInstallerSignature"), QString::fromLatin1(signature.toBase64()));
    if (args.isSet(QStringLiteral("min")))
        manifest.insert(QStringLiteral("minWindowsBuild"), args.value(QStringLiteral("min")).toDouble());
    // The manifest is written last, so it only names an installer object that already exists.
    if (!writeFile(QDir(root).filePath(folder + QStringLiteral("/version.json")), QJsonDocument(manifest).toJson()))
        return fail(QStringLiteral("cannot write the manifest"));
    return 0;
}
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve, keygen or publish"));
    args.addOptions({
        {QStringLiteral("root"), QStringLiteral("Folder of the bucket's objects."), QStringLiteral("dir")},
        {QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 = any)."), QStringLiteral("port"),
         QStringLiteral("0")},
        {QStringLiteral("bucket"), QStringLiteral("Bucket name."), QStringLiteral("name"),
         QStringLiteral("vantorel.appspot.com")},
        {QStringLiteral("ready-file"), QStringLiteral("Written with the base address once listening."),
         QStringLiteral("file")},
        {QStringLiteral("out"), QStringLiteral("Folder for the key files."), QStringLiteral("dir")},
        {QStringLiteral("base"), QStringLiteral("Base address of this server."), QStringLiteral("url")},
        {QStringLiteral("key"), QStringLiteral("Private key file."), QStringLiteral("file")},
        {QStringLiteral("app"), QStringLiteral("App id."), QStringLiteral("id"), QStringLiteral("vantorel")},
        {QStringLiteral("version"), QStringLiteral("Release version."), QStringLiteral("v")},
        {QStringLiteral("build"), QStringLiteral("Release build number."), QStringLiteral("n")},
        {QStringLiteral("min"), QStringLiteral("Lowest supported build."), QStringLiteral("n")},
        {QStringLiteral("test"), QStringLiteral("Publish as the test build.")},
        {QStringLiteral("installer"), QStringLiteral("Installer file."), QStringLiteral("file")},
        {QStringLiteral("installer-suffix"), QStringLiteral("The installer object's name after the app id."),
         QStringLiteral("suffix"), QStringLiteral("-setup.exe")},
    });
    args.addHelpOption();
    args.process(app);
    // No positional argument gives an empty command, which ends in the unknown-command error
    // below.
    const QString command = args.positionalArguments().value(0);

    // Only keygen and publish run inside the handler; serve below is not covered.
    try {
        if (command == QLatin1String("keygen"))
            return keygen(args.value(QStringLiteral("out")));
        if (command == QLatin1String("publish"))
            return publish(args);
    } catch (const std::exception &e) {
        // The exception's message becomes the error line, with exit code 2.
        return fail(QString::fromUtf8(e.what()));
    }
    if (command != QLatin1String("serve"))
        return fail(QStringLiteral("unknown command; use serve, keygen or publish"));

    StorageServer server(args.value(QStringLiteral("bucket")));
    server.setRoot(args.value(QStringLiteral("root")));
    // A port that is not a number parses as 0, which the option text gives as any free port.
    if (!server.listen(quint16(args.value(QStringLiteral("port")).toUInt())))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:") + args.value(QStringLiteral("port")));
    // Written only after listening succeeds, so a script waiting for this file can read the base
    // address from it at once.
    if (args.isSet(QStringLiteral("ready-file"))
        && !writeFile(args.value(QStringLiteral("ready-file")), server.baseUrl().toUtf8() + '\n'))
        return fail(QStringLiteral("cannot write the ready file"));
    QTextStream(stdout) << "storage: " << server.baseUrl() << " bucket " << server.bucket() << '\n';
    return app.exec();
}
