/*
 * Picks Qt Quick's renderer from the environment and the device nodes. A backend the user names
 * wins, then LIBGL_ALWAYS_SOFTWARE, then whether any usable GPU node exists.
 */
#include "runner/scene_graph_backend.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>

namespace {

bool asksForSoftware(const QString &value)
{
    // Case and surrounding spaces are ignored: " FALSE " and "0" mean no, while "1" or "yes" mean
    // yes.
    const QString v = value.trimmed().toLower();
    return !v.isEmpty() && v != QLatin1String("0") && v != QLatin1String("false");
}

bool usable(const QFileInfo &node) { return node.isReadable() && node.isWritable(); }

bool hasGpu(const QString &driDir, const QString &nvidiaControl)
{
    // QDir::System is needed because device nodes are not regular files and would otherwise be
    // filtered out.
    const QFileInfoList nodes =
        QDir(driDir).entryInfoList({QStringLiteral("renderD*")}, QDir::AllEntries | QDir::System);
    return std::any_of(nodes.begin(), nodes.end(), usable) || usable(QFileInfo(nvidiaControl));
}

}  // namespace

SceneGraphBackend chooseSceneGraphBackend(const QProcessEnvironment &environment, const QString &driDir,
                                          const QString &nvidiaControl)
{
    if (!environment.value(QStringLiteral("QT_QUICK_BACKEND")).isEmpty()
        || !environment.value(QStringLiteral("QSG_RHI_BACKEND")).isEmpty())
        return SceneGraphBackend::Default;
    if (asksForSoftware(environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"))))
        return SceneGraphBackend::Software;
    return hasGpu(driDir, nvidiaControl) ? SceneGraphBackend::Default : SceneGraphBackend::Software;
}

void applySceneGraphBackend(SceneGraphBackend backend)
{
    // Default leaves Qt's own choice untouched.
    if (backend == SceneGraphBackend::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
