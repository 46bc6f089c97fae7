/*
 * Checks that EngineProject builds its assets, ICU data and application library paths from one
 * data folder, with no entry point arguments. It also checks that each path accessor resolves a
 * relative entry against the program's folder instead of the working folder. The resolution test
 * gives all three fields the same string, so one expected value serves every accessor.
 */
#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include "engine/engine_project.h"

class EngineProjectTest : public QObject {
    Q_OBJECT
private slots:
    void fromDataFolder();
    void resolvesAgainstProgramFolder_data();
    void resolvesAgainstProgramFolder();
};

void EngineProjectTest::fromDataFolder()
{
    const auto project = engine::EngineProject::fromDataFolder("data");
    QCOMPARE(project.m_assets, QStringLiteral("data/assets"));
    QCOMPARE(project.m_icuData, QStringLiteral("data/icudtl.dat"));
    QCOMPARE(project.m_application, QStringLiteral("data/app.so"));
    QVERIFY(project.entryPointArguments().isEmpty());
}

void EngineProjectTest::resolvesAgainstProgramFolder_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("resolved");
    const QString program = QCoreApplication::applicationDirPath();
    QTest::newRow("relative") << "data/app.so" << program + "/data/app.so";
    // The dot row expects the "." and ".." segments to be removed, so the accessors must clean the
    // joined path, not just prefix it.
    QTest::newRow("dot") << "./data/../data/app.so" << program + "/data/app.so";
    QTest::newRow("absolute") << "/opt/x/app.so"
                              << "/opt/x/app.so";
}

void EngineProjectTest::resolvesAgainstProgramFolder()
{
    QFETCH(QString, given);
    QFETCH(QString, resolved);
    // Not the working folder: the program's own.
    QDir::setCurrent(QDir::tempPath());
    engine::EngineProject project;
    project.m_application = given;
    project.m_assets = given;
    project.m_icuData = given;
    QCOMPARE(project.applicationLibraryPath(), resolved);
    QCOMPARE(project.assetsPath(), resolved);
    QCOMPARE(project.icuDataPath(), resolved);
}

QTEST_GUILESS_MAIN(EngineProjectTest)
#include "engine_project_test.moc"
