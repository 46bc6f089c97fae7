#pragma once

#include <QProcessEnvironment>
#include <QString>

// Qt Quick draws through OpenGL unless told otherwise. Without a GPU that this user may open, Mesa
// emulates OpenGL on the CPU (llvmpipe): a shader compiler, a pool of raster threads and their
// memory, paid at every start. Qt Quick's own software renderer draws the same scene directly, in
// a fraction of the time and memory, so the host picks it there. A backend named in the environment
// (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is left to Qt.
enum class SceneGraphBackend { Default, Software };

// A GPU is a DRM render node ("renderD…" in `driDir`) or, for NVIDIA's own driver, which may make
// none, its control node (`nvidiaControl`), that this user may read and write.
// LIBGL_ALWAYS_SOFTWARE (set, and not "0" or "false") asks for software drawing.
SceneGraphBackend chooseSceneGraphBackend(const QProcessEnvironment &environment,
                                          const QString &driDir = QStringLiteral("/dev/dri"),
                                          const QString &nvidiaControl = QStringLiteral("/dev/nvidiactl"));

// Applies the choice; to be called before the first Qt Quick window is made.
void applySceneGraphBackend(SceneGraphBackend backend);
