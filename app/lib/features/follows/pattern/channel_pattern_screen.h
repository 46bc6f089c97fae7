#pragma once

// The state of the channel pattern screen: loads one channel's pattern through the repository
// and hands it, with the chosen window, to the pattern report. States: loading (at creation and
// at the start of each load), report, error. The chosen window is kept across reloads; a
// result that arrives after the screen is gone, or after a newer load started, is dropped.

#include "pattern_models.h"
#include "pattern_report.h"

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>

#include <functional>
#include <memory>
#include <optional>

struct DefaultChannel;

class ChannelPatternScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString channelId READ channelId WRITE setChannelId NOTIFY channelChanged)
    // The channel's name; empty for none.
    Q_PROPERTY(QString channelName READ channelName WRITE setChannelName NOTIFY channelChanged)
    Q_PROPERTY(QString title READ title NOTIFY channelChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    // "loading", "report" or "error".
    Q_PROPERTY(QString body READ body NOTIFY stateChanged)
    Q_PROPERTY(QString errorHeadline READ errorHeadline CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(QString retryText READ retryText CONSTANT)
    Q_PROPERTY(PatternReport *report READ report CONSTANT)
    Q_PROPERTY(int selectedWindow READ selectedWindowIndex NOTIFY selectedWindowChanged)

public:
    using PatternSource = std::function<QCoro::Task<ChannelPattern>(QString channelId)>;

    explicit ChannelPatternScreenState(QObject *parent = nullptr);
    ~ChannelPatternScreenState() override;

    void setChannel(const DefaultChannel &channel);
    QString channelId() const { return m_channelId; }
    void setChannelId(const QString &id);
    QString channelName() const { return m_channelName.value_or(QString()); }
    void setChannelName(const QString &name);
    // The channel's name, or "Channel" without one.
    QString title() const;

    // Where patterns come from; by default the repository of AppDependencies. Set before the
    // first load (before QML completes the screen).
    void setPatternSource(PatternSource source) { m_source = std::move(source); }

    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_errorText.has_value(); }
    QString body() const;
    QString errorHeadline() const { return QStringLiteral("Couldn\u2019t load the pattern."); }
    QString errorText() const { return m_errorText.value_or(QString()); }
    // The error body's text: the headline, a line break, the error.
    QString errorMessage() const { return errorHeadline() + QLatin1Char('\n') + errorText(); }
    QString retryText() const { return QStringLiteral("Retry"); }
    PatternReport *report() const { return m_report; }
    PatternWindow selectedWindow() const { return m_selectedWindow; }
    int selectedWindowIndex() const { return m_selectedWindow == PatternWindow::recent30 ? 1 : 0; }
    std::shared_ptr<const ChannelPattern> loadedPattern() const { return m_loadedPattern; }

    // Set-up: starts the first load without waiting for it (QML does it on completion).
    void start();
    // Runs runLoad; emits loadFinished when the outcome is on screen (pull-to-refresh, "Retry").
    Q_INVOKABLE void load();
    // Leaves the screen through the application's router; false when the router's stack does not
    // hold it (the screen was pushed onto a stack of its own).
    Q_INVOKABLE bool popFromRouter();

    void classBegin() override {}
    // Takes the report's clock from AppDependencies where there is one, then starts.
    void componentComplete() override;

signals:
    void channelChanged();
    void stateChanged();
    void selectedWindowChanged();
    void loadFinished();

private:
    friend struct ChannelPatternScreenStateTestAccess;

    QCoro::Task<> runLoad();

    void showReport();
    QCoro::Task<ChannelPattern> fetch(QString channelId);

    QString m_channelId;
    std::optional<QString> m_channelName;
    PatternSource m_source;
    std::shared_ptr<const ChannelPattern> m_loadedPattern;
    bool m_isLoading = true;
    std::optional<QString> m_errorText;
    PatternWindow m_selectedWindow = PatternWindow::allTime;
    PatternReport *m_report;
    int m_generation = 0;
    bool m_started = false;
};
