/*
 * Builds the three paths of an engine project from a data folder name and resolves them when read
 * against the running program's folder, leaving absolute paths and empty strings as they are.
 */
#include "engine/engine_project.h"

#include <QCoreApplication>
#include <QDir>

namespace engine {

namespace {

QString resolved(const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    // Without an application object the folder is empty and the path stays relative, so later file
    // access resolves it against the working directory.
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return QDir::cleanPath(QDir(programFolder).filePath(path));
}

}  // namespace

EngineProject EngineProject::fromDataFolder(const QString &folderName)
{
    EngineProject project;
    project.m_assets = folderName + QLatin1Char('/') + assetFolderName();
    project.m_icuData = folderName + QStringLiteral("/icudtl.dat");
    project.m_application = folderName + QStringLiteral("/app.so");
    return project;
}

QString EngineProject::assetsPath() const { return resolved(m_assets); }

QString EngineProject::icuDataPath() const { return resolved(m_icuData); }

QString EngineProject::applicationLibraryPath() const { return resolved(m_application); }

QString EngineProject::assetFolderName() { return QStringLiteral("assets"); }

}  // namespace engine
