#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One choice of a group of radio rows: a theme mode or a video range.
struct SettingsChoice {
    Q_GADGET
    QML_VALUE_TYPE(settingsChoice)
    Q_PROPERTY(int value MEMBER value)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
public:
    int value = 0;  // what the row sets: a TarvikThemeMode as a number, or a number of days
    QString title;
    QString subtitle;

    bool operator==(const SettingsChoice &) const = default;
};

// One item of the help sheet.
struct HelpTopic {
    Q_GADGET
    QML_VALUE_TYPE(helpTopic)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString body MEMBER body)
public:
    QString icon;
    QString title;
    QString body;

    bool operator==(const HelpTopic &) const = default;
};

// The fixed texts of the settings screen and its help sheet.
struct SettingsTexts {
    Q_GADGET
    QML_VALUE_TYPE(settingsTexts)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString helpTip MEMBER helpTip CONSTANT)
    Q_PROPERTY(QString appearance MEMBER appearance CONSTANT)
    Q_PROPERTY(QString notifications MEMBER notifications CONSTANT)
    Q_PROPERTY(QString alertSound MEMBER alertSound CONSTANT)
    Q_PROPERTY(QString videos MEMBER videos CONSTANT)
    Q_PROPERTY(QString windows MEMBER windows CONSTANT)
    Q_PROPERTY(QString minimiseToTray MEMBER minimiseToTray CONSTANT)
    Q_PROPERTY(QString startOnBoot MEMBER startOnBoot CONSTANT)
    Q_PROPERTY(QString howItWorks MEMBER howItWorks CONSTANT)
    Q_PROPERTY(QString signOut MEMBER signOut CONSTANT)
    Q_PROPERTY(QString helpTitle MEMBER helpTitle CONSTANT)
    Q_PROPERTY(QString appName MEMBER appName CONSTANT)
    Q_PROPERTY(QString companyName MEMBER companyName CONSTANT)
public:
    QString title;
    QString helpTip;
    QString appearance;
    QString notifications;
    QString alertSound;
    QString videos;
    QString windows;  // the tray and log-in section
    QString minimiseToTray;
    QString startOnBoot;
    QString howItWorks;
    QString signOut;
    QString helpTitle;
    QString appName;
    QString companyName;
};
