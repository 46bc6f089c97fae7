/*
 * Checks chooseSceneGraphBackend against a fake device tree built in a temporary folder. Each row
 * names environment entries and device nodes to create, then expects Default (graphics hardware)
 * or Software. Explicit environment choices take precedence over device detection: a named Qt
 * Quick backend or graphics API keeps Default, while LIBGL_ALWAYS_SOFTWARE=1 alone forces
 * Software.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "runner/scene_graph_backend.h"

Q_DECLARE_METATYPE(SceneGraphBackend)

class SceneGraphBackendTest : public QObject {
    Q_OBJECT
private slots:
    void chooses_data();
    void chooses();
};

void SceneGraphBackendTest::chooses_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("nodes");  // made in the DRM folder (none: no folder) or, "nvidiactl", beside it
    QTest::addColumn<SceneGraphBackend>("expected");
    const auto gpu = SceneGraphBackend::Default;
    const auto software = SceneGraphBackend::Software;
    QTest::newRow("render node") << QStringList{} << QStringList{"card0", "renderD128"} << gpu;
    QTest::newRow("no device folder") << QStringList{} << QStringList{} << software;
    QTest::newRow("display node only") << QStringList{} << QStringList{"card0"} << software;
    // A control node beside the DRM folder counts as graphics hardware even with no DRM folder at
    // all.
    QTest::newRow("NVIDIA's driver without render node") << QStringList{} << QStringList{"nvidiactl"} << gpu;
    QTest::newRow("software asked for") << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"} << QStringList{"renderD128"}
                                        << software;
    QTest::newRow("software not asked for")
        << QStringList{"LIBGL_ALWAYS_SOFTWARE=0"} << QStringList{"renderD128"} << gpu;
    // With no devices at all, naming a Qt Quick backend still yields Default, so detection stays
    // out of the way.
    QTest::newRow("Qt Quick backend named") << QStringList{"QT_QUICK_BACKEND=software"} << QStringList{} << gpu;
    QTest::newRow("graphics API named") << QStringList{"QSG_RHI_BACKEND=opengl", "LIBGL_ALWAYS_SOFTWARE=1"}
                                        << QStringList{} << gpu;
}

void SceneGraphBackendTest::chooses()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, nodes);
    QFETCH(SceneGraphBackend, expected);
    QTemporaryDir root;
    const QString dri = root.filePath(QStringLiteral("dri"));
    const QString nvidiaControl = root.filePath(QStringLiteral("nvidiactl"));
    for (const QString &node : nodes) {
        const bool nvidia = node == QLatin1String("nvidiactl");
        // The control node is made outside the DRM folder, so a row with only it leaves that
        // folder absent.
        QVERIFY(nvidia || QDir().mkpath(dri));
        QFile file(nvidia ? nvidiaControl : dri + QLatin1Char('/') + node);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Starts empty rather than from the system, so the test runner's own variables cannot sway the
    // choice.
    QProcessEnvironment env;
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    QCOMPARE(chooseSceneGraphBackend(env, dri, nvidiaControl), expected);
}

QTEST_GUILESS_MAIN(SceneGraphBackendTest)
#include "scene_graph_backend_test.moc"
