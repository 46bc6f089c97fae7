#pragma once

#include "dependencies/engine_dependencies.h"
#include "version_info/version_info.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QUrl>

#include <functional>
#include <optional>

// The state of TarvikAboutFooter: the running version (read once when the footer is first
// shown, at most `versionTimeoutMs` waited for) and the support mail link.
class TarvikAboutFooterState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY fieldsChanged)
    Q_PROPERTY(QString supportEmail READ supportEmail WRITE setSupportEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString companyName READ companyName WRITE setCompanyName NOTIFY fieldsChanged)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY versionChanged)
    Q_PROPERTY(QString rightsNotice READ rightsNotice NOTIFY rebuilt)
    Q_PROPERTY(QUrl supportLink READ supportLink NOTIFY fieldsChanged)
    Q_PROPERTY(int versionTimeoutMs READ versionTimeoutMs WRITE setVersionTimeoutMs NOTIFY fieldsChanged)
    // Whether the footer is on screen (QML binds its visibility); a mail link that fails once the
    // footer is no longer shown queues no snack bar.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
public:
    static constexpr int defaultVersionTimeoutMs = 3000;
    static inline const QString couldNotOpenText = QStringLiteral("Could not open email client");
    static constexpr int snackBarMs = 4000;

    // Where the running version is read and "now" taken from.
    using VersionSource = EngineDependencies::VersionReader;

    // For QML: the version and the clock come from the EngineDependencies of the engine (none:
    // the version block and the system clock).
    explicit TarvikAboutFooterState(QObject *parent = nullptr);
    // With given dependencies, which outlive the footer.
    explicit TarvikAboutFooterState(const EngineDependencies &dependencies, QObject *parent = nullptr);

    QString appName() const { return m_appName; }
    void setAppName(const QString &v);
    QString supportEmail() const { return m_supportEmail; }
    void setSupportEmail(const QString &v);
    QString companyName() const { return m_companyName; }
    void setCompanyName(const QString &v);
    int versionTimeoutMs() const { return m_timeoutMs; }
    void setVersionTimeoutMs(int ms);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    std::optional<QString> version() const { return m_version; }
    std::optional<QString> buildNumber() const { return m_buildNumber; }
    // "Version " + version, then "  •  Build " + build number when known; empty without a version.
    QString versionLine() const;
    // "© <this year> <companyName>. All rights reserved.", the year read from the clock at every call.
    QString rightsNotice() const;
    // mailto:<supportEmail>?subject=<appName> — Support
    QUrl supportLink() const;
    static QUrl mailLink(const QString &supportEmail, const QString &appName);

    // Starts loadVersion (QML does this when the footer is first shown).
    void classBegin() override {}
    void componentComplete() override;
    void start();

    // Opens the support mail; when the platform cannot open it and the footer is still shown,
    // shows the snack bar.
    Q_INVOKABLE void emailSupport();

signals:
    void fieldsChanged();
    void versionChanged();
    void shownChanged();
    // Every change of the shown state.
    void rebuilt();

private:
    // Stores a new text field and says so.
    void setField(QString &field, const QString &v);
    void loadVersion();
    void apply(std::optional<QString> version, std::optional<QString> build);
    // The dependencies handed in, else those of the engine; nullptr: none.
    const EngineDependencies *dependencies() const;

    const EngineDependencies *m_dependencies = nullptr;

    QString m_appName, m_supportEmail, m_companyName;
    int m_timeoutMs = defaultVersionTimeoutMs;
    bool m_started = false;
    bool m_shown = true;
    std::optional<QString> m_version;
    std::optional<QString> m_buildNumber;
};
