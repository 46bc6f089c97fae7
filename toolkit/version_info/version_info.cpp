/*
 * Builds a VersionInfo from a JSON object in the Qt resource system. It rejects the block when a
 * required field is missing, and splits the product version at its first '+' into version and
 * build number.
 */
#include "version_info/version_info.h"

#include "errors/exception.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

VersionInfo VersionInfo::current()
{
    QFile file(QStringLiteral(":/vantorel/version_block.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("the running program carries no version block"));
    // Unparseable JSON or a non-object root yields an empty object, so the emptiness check below
    // rejects it rather than the parse.
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    VersionInfo info;
    info.companyName = o.value(QStringLiteral("CompanyName")).toString();
    info.productName = o.value(QStringLiteral("ProductName")).toString();
    info.internalName = o.value(QStringLiteral("InternalName")).toString();
    info.productVersion = o.value(QStringLiteral("ProductVersion")).toString();
    // internalName is not required and may stay empty.
    if (info.companyName.isEmpty() || info.productName.isEmpty() || info.productVersion.isEmpty())
        throw StateError(QStringLiteral("the version block is incomplete"));
    // With "1.0.5+13" this gives version "1.0.5" and build "13"; without a '+' the build number is
    // empty.
    const qsizetype plus = info.productVersion.indexOf(QLatin1Char('+'));
    info.version = plus < 0 ? info.productVersion : info.productVersion.left(plus);
    info.buildNumber = plus < 0 ? QString() : info.productVersion.mid(plus + 1);
    return info;
}
