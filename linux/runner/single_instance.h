#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

// One running program per user session. The first process holds a unique name on the session
// bus and answers org.freedesktop.Application.Activate on it; where there is no session bus it
// listens on a local socket in the user's private runtime folder instead. A later process only
// asks the holder to show its window: it writes no file and registers nothing of its own.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,     // this process runs the program
        handedOn,  // another process holds the session and was asked to show its window
        failed,    // another process holds the session but did not answer
    };

    // `busName` is the well-known name (also the object path, dots as slashes).
    explicit SingleInstance(QString busName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Claims the session or asks its holder; call before anything is written or registered.
    Claim claim();
    // Why claim() failed or fell back, for the diagnostic line; empty otherwise.
    QString problem() const { return m_problem; }

    // Called whenever a later start asks this process to show its window.
    void setShowRequested(std::function<void()> handler) { m_showRequested = std::move(handler); }

    // The socket used where there is no session bus.
    QString socketPath() const;

private:
    friend class ApplicationAdaptor;
    Claim claimOnBus();
    Claim claimOnSocket();
    bool askOverSocket();
    void requestShow();

    QString m_busName;
    QString m_problem;
    std::function<void()> m_showRequested;
    std::unique_ptr<QLocalServer> m_server;
    bool m_onBus = false;
};
