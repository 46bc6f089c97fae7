#pragma once

#include <QString>
#include <QStringList>

#include "engine/engine_export.h"

namespace engine {

// Where the engine finds its parts: paths are relative to the folder of the running program
// unless absolute.
class ENGINE_EXPORT EngineProject {
public:
    // Builds the project from a data folder name such as "data":
    // assets "data/<asset folder>", ICU data "data/icudtl.dat", application "data/app.so".
    static EngineProject fromDataFolder(const QString &folderName);

    QString assetsPath() const;   // resolved against the program folder
    QString icuDataPath() const;  // carried; Qt uses the system ICU
    QString applicationLibraryPath() const;

    const QStringList &entryPointArguments() const { return m_arguments; }
    void setEntryPointArguments(QStringList arguments) { m_arguments = std::move(arguments); }

    static QString assetFolderName();  // "assets"

    QString m_assets;  // as given (relative or absolute)
    QString m_icuData;
    QString m_application;
    QStringList m_arguments;
};

}  // namespace engine
