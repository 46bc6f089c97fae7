#pragma once

#include "async/running_tasks.h"
#include "features/settings/settings_rows.h"
#include "features/settings/settings_sources.h"
#include "identity/identity.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppDependencies;
class NotificationPrefs;
class VideoRangePrefs;
class WindowsPrefs;

// The state of the settings screen ("/settings"). It keeps no setting of its own: each control
// shows its observable value and changes it through its owner (none of the setters is waited
// for), so a change made elsewhere, from the tray menu for instance, shows at once.
class SettingsScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The account row: read once, when the screen is built.
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY accountChanged)
    Q_PROPERTY(QString accountName READ accountName NOTIFY accountChanged)
    Q_PROPERTY(QString accountEmail READ accountEmail NOTIFY accountChanged)
    Q_PROPERTY(QString accountPhotoUrl READ accountPhotoUrl NOTIFY accountChanged)
    // Appearance.
    // settingsChoice values.
    Q_PROPERTY(QVariantList themeModes READ themeModeList CONSTANT)
    Q_PROPERTY(int themeMode READ themeMode NOTIFY themeModeChanged)
    // Notifications.
    Q_PROPERTY(bool soundEnabled READ soundEnabled NOTIFY soundChanged)
    Q_PROPERTY(QString soundIcon READ soundIcon NOTIFY soundChanged)
    Q_PROPERTY(QString soundSubtitle READ soundSubtitle NOTIFY soundChanged)
    // Videos.
    // settingsChoice values.
    Q_PROPERTY(QVariantList videoRanges READ videoRangeList CONSTANT)
    Q_PROPERTY(int historyDays READ historyDays NOTIFY historyDaysChanged)
    // Windows.
    Q_PROPERTY(bool minimiseToTray READ minimiseToTray NOTIFY windowsChanged)
    Q_PROPERTY(QString minimiseSubtitle READ minimiseSubtitle NOTIFY windowsChanged)
    Q_PROPERTY(bool startOnBootChecked READ startOnBootChecked NOTIFY windowsChanged)
    Q_PROPERTY(bool startOnBootEnabled READ startOnBootEnabled NOTIFY windowsChanged)
    Q_PROPERTY(QString startOnBootSubtitle READ startOnBootSubtitle NOTIFY windowsChanged)
    // Help and sign-out.
    // helpTopic values.
    Q_PROPERTY(QVariantList helpItems READ helpItemList CONSTANT)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY signingOutChanged)
    // Fixed texts.
    Q_PROPERTY(SettingsTexts texts READ texts CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
public:
    // The sign-out's steps, in their order.
    using SignOutSteps = SettingsSignOutSteps;
    // Everything the screen reaches outside the settings objects.
    using Sources = SettingsSources;

    // For QML: the sources come from AppDependencies of the engine when the screen is built
    // (those it carries, else sourcesFrom() it).
    explicit SettingsScreenState(QObject *parent = nullptr);
    // With given sources; the account is read at once.
    explicit SettingsScreenState(Sources sources, QObject *parent = nullptr);
    ~SettingsScreenState() override;

    // The sources built from the objects of AppDependencies, GoogleAuth and the identity
    // provider. Without AppDependencies (nullptr) the steps that need it fail; the identity
    // provider's sign-out still runs.
    static Sources sourcesFrom(const AppDependencies *dependencies);

    void classBegin() override {}
    void componentComplete() override;

    bool hasAccount() const { return m_user.has_value(); }
    QString accountName() const;
    QString accountEmail() const;
    // The photo's address when it is https, else "" (the row shows a person icon).
    QString accountPhotoUrl() const;

    // The theme modes in order, each with its TarvikThemeMode as a number.
    static QList<SettingsChoice> themeModes();
    static QVariantList themeModeList();
    int themeMode() const;

    bool soundEnabled() const;
    QString soundIcon() const;
    QString soundSubtitle() const;

    // The video ranges in order, each with its number of days.
    static QList<SettingsChoice> videoRanges();
    static QVariantList videoRangeList();
    int historyDays() const;

    bool minimiseToTray() const;
    QString minimiseSubtitle() const;
    // On only when both settings are on; usable only while minimise-to-tray is on.
    bool startOnBootChecked() const;
    bool startOnBootEnabled() const;
    QString startOnBootSubtitle() const;

    // The help sheet's five items.
    static QList<HelpTopic> helpItems();
    static QVariantList helpItemList();
    // Every other text of the screen and the help sheet.
    static SettingsTexts texts();
    static QString supportEmail();

    bool signingOut() const { return m_signingOut->running(); }

    Q_INVOKABLE void setThemeMode(int mode);
    Q_INVOKABLE void setSoundEnabled(bool enabled);
    Q_INVOKABLE void setHistoryDays(int days);
    Q_INVOKABLE void setMinimiseToTray(bool value);
    Q_INVOKABLE void setStartOnBoot(bool value);
    // The "Sign out" row: ignored while a sign-out runs. A failure is shown in a snack bar; when
    // the user is still signed in, the list is loaded and alert sync started again.
    Q_INVOKABLE void signOut();

    // The snack bar's text for a failed sign-out.
    static QString signOutFailedText(const QString &failure);

signals:
    void accountChanged();
    void themeModeChanged();
    void soundChanged();
    void historyDaysChanged();
    void windowsChanged();
    void signingOutChanged();

private:
    friend struct SettingsScreenStateTestAccess;

    // The sign-out: every step runs, in order, even when one before it failed. Gives the first
    // failure's text (each is also logged), none when every step succeeded.
    static QCoro::Task<std::optional<QString>> signOutWith(SignOutSteps steps);

    // The sign-out, then its failure on the snack bar and, still signed in, the signed-in state
    // resumed.
    static QCoro::Task<> signOutAndTell(SignOutSteps steps);
    void listen();
    void readAccount();

    Sources m_sources;
    bool m_hasSources = false;
    std::optional<IdentityUser> m_user;
    RunningTasks *m_signingOut = new RunningTasks(this);

    // The settings objects listened to, so that the same ones are left again.
    NotificationPrefs *m_soundPrefs = nullptr;
    VideoRangePrefs *m_rangePrefs = nullptr;
    WindowsPrefs *m_windowsPrefs = nullptr;
    int m_themeListener = 0, m_soundListener = 0, m_rangeListener = 0, m_trayListener = 0, m_bootListener = 0;
};
