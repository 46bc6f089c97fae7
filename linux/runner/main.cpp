#include <QApplication>

#include "engine/engine_project.h"
#include "firebase_auth/firebase_auth_plugin.h"
#include "runner/command_line.h"
#include "runner/engine_host_window.h"
#include "runner/scene_graph_backend.h"
#include "runner/single_instance.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments = collectCommandLineArguments(argc, argv);

    // Qt sees only the program path: every argument belongs to the application.
    char programName[] = "vantorel";
    char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    QApplication::setOrganizationName(QStringLiteral(VANTOREL_COMPANY_NAME));
    QApplication::setApplicationName(QStringLiteral(VANTOREL_PRODUCT_NAME));
    QApplication::setApplicationVersion(QStringLiteral(VANTOREL_VERSION_TEXT));
    // The desktop entry the package installs: Wayland compositors match the window with it.
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTOREL_DESKTOP_ID));
    // The window may hide in the tray; the program ends when the window is closed instead.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before anything is read, written or registered: a second start only brings the first
    // one's window forward.
    SingleInstance instance(QStringLiteral(VANTOREL_INSTANCE_NAME));
    const SingleInstance::Claim claim = instance.claim();
    if (!instance.problem().isEmpty())
        std::fprintf(stderr, "[vantorel] single instance: %s\n", qPrintable(instance.problem()));
    if (claim == SingleInstance::Claim::handedOn)
        return 0;
    if (claim == SingleInstance::Claim::failed)
        return 1;

    applySceneGraphBackend(chooseSceneGraphBackend(QProcessEnvironment::systemEnvironment()));
    // The secret store answers while the engine and the application load.
    startFirebaseAuthSessionRead();

    engine::EngineProject project = engine::EngineProject::fromDataFolder(QStringLiteral("data"));
    project.setEntryPointArguments(std::move(arguments));

    EngineHostWindow window(project);
    if (!window.createNativeWindow(QStringLiteral("Vantorel"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    instance.setShowRequested([&window] { window.bringForward(); });
    QApplication::exec();
    return 0;
}
