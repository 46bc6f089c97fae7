#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Identity;

// The state of the sign-in screen: one action, signing in with Google, then to the identity
// provider with the Google credential. It never navigates; the router moves a signed-in user on.
//
// It also tells what the OS keyring that keeps the session is doing (keyringText): locked at
// start, or waiting for the desktop's keyring dialog.
class LoginScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString keyringText READ keyringText NOTIFY keyringChanged)
    Q_PROPERTY(bool hasKeyringText READ hasKeyringText NOTIFY keyringChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString buttonIcon READ buttonIcon CONSTANT)
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString tagline READ tagline CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QString companyName READ companyName CONSTANT)
public:
    explicit LoginScreenState(QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    bool hasError() const { return !m_errorText.isEmpty(); }
    QString buttonText() const;
    QString buttonIcon() const { return QStringLiteral("login"); }
    QString productName() const { return QStringLiteral("Vantorel"); }
    QString tagline() const;
    QString supportEmail() const;
    QString companyName() const { return QStringLiteral("Tarvik App Development"); }
    QString keyringText() const;
    bool hasKeyringText() const { return !keyringText().isEmpty(); }

    static QString keyringLockedText();
    static QString keyringWaitingText();

    void classBegin() override {}
    void componentComplete() override;

    // The button's action; does nothing while an attempt runs.
    Q_INVOKABLE void signInWithGoogle();

    // One attempt: the Google tokens, then the credential sign-in.
    QCoro::Task<> runSignInWithGoogle();

signals:
    void changed();
    void keyringChanged();

private:
    // The identity client of AppDependencies, Identity::instance() where there is none.
    Identity &identity() const;
    void set(bool busy, const QString &errorText);

    bool m_busy = false;
    QString m_errorText;  // empty: none
};
