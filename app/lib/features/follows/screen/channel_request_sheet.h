#pragma once

#include "features/follows/data/follow_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

#include <optional>

// The state of one opening of the channel request sheet: a sending flag and an error text,
// both fresh for every opening. A reply that comes after the sheet has closed changes nothing
// on screen, except that a success still shows its snack bar.
class ChannelRequestSheetState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString buttonIcon READ buttonIcon CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString intro READ intro CONSTANT)
    Q_PROPERTY(QString fieldLabel READ fieldLabel CONSTANT)
    Q_PROPERTY(QString fieldHint READ fieldHint CONSTANT)
    Q_PROPERTY(qreal keyboardHeight READ keyboardHeight NOTIFY keyboardHeightChanged)
public:
    explicit ChannelRequestSheetState(QObject *parent = nullptr);
    explicit ChannelRequestSheetState(FollowController &controller, QObject *parent = nullptr);

    bool sending() const { return m_sending; }
    // "" for none.
    QString errorText() const { return m_errorText.value_or(QString()); }
    QString buttonText() const;
    QString buttonIcon() const { return QStringLiteral("send"); }
    QString title() const { return QStringLiteral("Request a channel"); }
    QString intro() const;
    QString fieldLabel() const { return QStringLiteral("Channel"); }
    QString fieldHint() const { return QStringLiteral("@handle, channel URL, or channel id"); }
    bool isOpen() const { return m_open; }
    // The height of the on-screen keyboard while it shows, else 0 (the content stays above it).
    qreal keyboardHeight() const;

    // Enter in the field or the button; ignored while a request is under way.
    Q_INVOKABLE void send(const QString &text);
    // The sheet has closed; later replies change nothing on it.
    Q_INVOKABLE void markClosed();

    void classBegin() override {}
    void componentComplete() override;

    QCoro::Task<> runSend(QString text);

signals:
    void changed();
    // A request succeeded while the sheet was open: close it.
    void closeRequested();
    void keyboardHeightChanged();

private:
    friend struct ChannelRequestSheetStateTestAccess;

    // The snack bar after a request: "Requested " + the resolved name (the entered text without
    // one) + " — we'll review it and add it to the list if approved."
    static QString requestedText(const std::optional<QString> &resolvedName, const QString &entered);
    // A failure's text form without its first "Exception: ", wherever that stands.
    static QString errorTextOf(const QString &failure);

    void set(bool sending, std::optional<QString> errorText);
    // Reports keyboardHeight's changes (only a GUI application has an input method).
    void followInputMethod();

    QPointer<FollowController> m_controller;
    bool m_sending = false;
    std::optional<QString> m_errorText;
    bool m_open = true;
};
