/*
 * Runs the handler on the newest sign-in state only. follow() and end() store a state and start
 * drain() when no run is under way, and drain() keeps taking the stored state until none arrived
 * during the last run.
 */
#include "core/sign_in/sign_in_follower.h"

#include "async/background.h"

void SignInFollower::follow(const std::optional<IdentityUser> &user)
{
    if (m_ended)
        return;
    if (user)
        m_signedInFollowed = true;
    m_pending = user;
    m_hasPending = true;
    if (!m_running)
        runDetached(drain());
}

void SignInFollower::end()
{
    if (m_ended)
        return;
    m_ended = true;
    // A final signed-out run is queued only if a signed-in state was ever followed.
    m_hasPending = m_signedInFollowed;
    m_pending = std::nullopt;
    if (m_hasPending && !m_running)
        runDetached(drain());
}

QCoro::Task<> SignInFollower::drain()
{
    m_running = true;
    while (m_hasPending) {
        const std::optional<IdentityUser> user = m_pending;
        // The flag is cleared before the await, so a follow() made during the handler sets it
        // again and the loop runs once more.
        m_hasPending = false;
        try {
            co_await m_handler(user);
        } catch (...) {
            // The handler's operations keep or log their own failures; one failed run ends there.
        }
    }
    m_running = false;
}
