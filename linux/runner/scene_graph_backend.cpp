#include "runner/scene_graph_backend.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

bool asksForSoftware(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return !v.isEmpty() && v != QLatin1String("0") && v != QLatin1String("false");
}

bool hasUsableRenderNode(const QString &deviceDir)
{
    const QFileInfoList nodes =
        QDir(deviceDir).entryInfoList({QStringLiteral("renderD*")}, QDir::AllEntries | QDir::System);
    for (const QFileInfo &node : nodes) {
        if (node.isReadable() && node.isWritable())
            return true;
    }
    return false;
}

}  // namespace

SceneGraphBackend chooseSceneGraphBackend(const QProcessEnvironment &environment, const QString &deviceDir)
{
    if (!environment.value(QStringLiteral("QT_QUICK_BACKEND")).isEmpty()
        || !environment.value(QStringLiteral("QSG_RHI_BACKEND")).isEmpty())
        return SceneGraphBackend::Default;
    if (asksForSoftware(environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"))))
        return SceneGraphBackend::Software;
    return hasUsableRenderNode(deviceDir) ? SceneGraphBackend::Default : SceneGraphBackend::Software;
}

void applySceneGraphBackend(SceneGraphBackend backend)
{
    if (backend == SceneGraphBackend::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
