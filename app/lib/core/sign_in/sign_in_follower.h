#pragma once

#include "identity/identity.h"

#include <QCoroTask>

#include <functional>
#include <optional>

// Runs the sign-in state handler one state at a time. A state that arrives while a run is under
// way waits; when several arrive, only the latest runs, so the latest sign-in state always wins.
class SignInFollower {
public:
    using Handler = std::function<QCoro::Task<>(std::optional<IdentityUser>)>;
    explicit SignInFollower(Handler handler) : m_handler(std::move(handler)) {}

    void follow(const std::optional<IdentityUser> &user);
    // Follows no state from now on: the handler runs once more, with the signed-out state, after
    // the run under way, and only when a signed-in state was followed. The run under way learns
    // it from hasEnded() between its steps.
    void end();
    bool hasEnded() const { return m_ended; }
    bool isRunning() const { return m_running; }

private:
    QCoro::Task<> drain();

    Handler m_handler;
    bool m_running = false;
    bool m_hasPending = false;
    bool m_ended = false;
    bool m_signedInFollowed = false;
    std::optional<IdentityUser> m_pending;
};
