#pragma once

#include "dependencies/engine_dependencies.h"
#include "version_info/version_info.h"

#include <QCoroTask>

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <functional>
#include <optional>

// The version line of the settings screen: counts taps, gives the hints, and after
// `tapsToUnlock` taps reveals the "Receive test builds" switch.
class TestBuildToggleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tapsToUnlock READ tapsToUnlock WRITE setTapsToUnlock NOTIFY changed)
    Q_PROPERTY(int taps READ taps NOTIFY changed)
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    Q_PROPERTY(bool testBuildsEnabled READ testBuildsEnabled NOTIFY changed)
    Q_PROPERTY(QString switchTitle READ switchTitle CONSTANT)
    Q_PROPERTY(QString switchSubtitle READ switchSubtitle CONSTANT)

public:
    // For QML: the running version is read through the EngineDependencies of the engine (none:
    // from the version block).
    explicit TestBuildToggleState(QObject *parent = nullptr);
    // With given dependencies, which outlive the toggle.
    explicit TestBuildToggleState(const EngineDependencies &dependencies, QObject *parent = nullptr);
    ~TestBuildToggleState() override;

    int tapsToUnlock() const { return m_tapsToUnlock; }
    void setTapsToUnlock(int taps);
    int taps() const { return m_taps; }
    bool unlocked() const { return m_unlocked; }
    QString versionText() const;
    bool testBuildsEnabled() const;
    QString switchTitle() const { return QStringLiteral("Receive test builds"); }
    QString switchSubtitle() const
    {
        return QStringLiteral(
            "Test builds may be unstable. You can turn this off any time and reinstall the current release.");
    }

    // A tap on the version line.
    Q_INVOKABLE void tap();
    // The switch was moved; not waited for.
    Q_INVOKABLE void setTestBuilds(bool enabled);

signals:
    void changed();
    // A hint for the snack bar (shown for 900 ms, replacing the one showing).
    void hint(const QString &text);
    // The switch has been revealed: scroll the whole toggle into view.
    void scrollIntoViewRequested();

private:
    void onVersionTap();
    void loadVersion();
    static QCoro::Task<> showVersion(QPointer<TestBuildToggleState> self, EngineDependencies::VersionReader read);

    const EngineDependencies *m_dependencies = nullptr;

    int m_tapsToUnlock = 5;
    int m_taps = 0;
    bool m_unlocked = false;
    std::optional<QString> m_versionText;
    int m_listener = 0;
};
