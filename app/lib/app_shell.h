#pragma once

#include <QObject>
#include <QQmlEngine>

// What the root's shell shows: the waiting screen until the sign-in state is first known.
class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool signInStateKnown READ signInStateKnown NOTIFY signInStateKnownChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
public:
    explicit AppShell(QObject *parent = nullptr);
    static AppShell *create(QQmlEngine *, QJSEngine *);

    bool signInStateKnown() const { return m_known; }
    bool signedIn() const { return m_signedIn; }

signals:
    void signInStateKnownChanged();
    void signedInChanged();

private:
    bool m_known = false;
    bool m_signedIn = false;
};
