/*
 * Runs QtKeychain jobs on one shared worker thread and hands their outcomes back to the coroutine
 * that asked for them. runJob makes a Relay on the caller's thread, and StoreThread::run queues
 * the job's construction onto a context object living on the worker. The job's finished handler
 * then posts the Outcome back to the relay through a QPointer, so a relay that is gone by then is
 * skipped. prefetch parks a read's relay in a process-wide map keyed by service and key; read
 * takes it from there, and write and remove drop it first. Failures are logged at most once per
 * SessionStore.
 */
#include "src/session_store.h"

#include "src/auth_log.h"
#include "src/keyring.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <functional>
#include <map>
#include <memory>

namespace firebase_auth {

namespace {

// Carries one job's outcome back to the thread that asked for it.
class Relay : public QObject {
    Q_OBJECT
public:
    SessionStore::Outcome outcome;
    // Lets read() skip waiting on a prefetched relay whose finished() already fired before the
    // relay was taken.
    bool done = false;

    void finish(SessionStore::Outcome result)
    {
        outcome = std::move(result);
        done = true;
        emit finished();
    }

signals:
    void finished();
};

// A relay resumes its awaiter from within its own signal: it goes later, never at once.
struct RelayDeleter {
    void operator()(Relay *relay) const { relay->deleteLater(); }
};
using RelayPtr = std::unique_ptr<Relay, RelayDeleter>;

// The one thread of the secret store's jobs; stopped when the application object goes.
class StoreThread {
public:
    static StoreThread &instance()
    {
        // Allocated and never deleted, so it outlives static destruction; the post routine stops
        // the thread while the application object is being destroyed.
        static StoreThread *thread = [] {
            auto *t = new StoreThread();
            qAddPostRoutine([] { StoreThread::instance().stop(); });
            return t;
        }();
        return *thread;
    }

    // Runs the job `make` builds on the store's thread; `relay` (on the caller's thread) gets
    // its outcome.
    void run(std::function<QKeychain::Job *()> make, Relay *relay)
    {
        QPointer<Relay> target(relay);
        QMetaObject::invokeMethod(
            m_context,
            [make = std::move(make), target] {
                QKeychain::Job *job = make();
                // A read is preceded by a blocking lock check on this thread. When the keyring is
                // locked, the job is deleted unstarted and reported as EntryNotFound with locked
                // set. Write and delete jobs are not checked.
                if (qobject_cast<QKeychain::ReadPasswordJob *>(job) && readKeyringState() == KeyringState::locked) {
                    delete job;
                    SessionStore::Outcome outcome{int(QKeychain::EntryNotFound), QString(), {}, true};
                    deliver(target, outcome);
                    return;
                }
                // With auto-delete off, the job stays alive for the finished handler to read its
                // error and data; the handler then frees it with deleteLater.
                job->setAutoDelete(false);
                job->setInsecureFallback(false);  // never write the secret in clear text
                QObject::connect(job, &QKeychain::Job::finished, job, [job, target] {
                    SessionStore::Outcome outcome{int(job->error()), job->errorString(), {}};
                    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job))
                        outcome.data = read->binaryData();
                    job->deleteLater();
                    deliver(target, outcome);
                });
                job->start();
            },
            Qt::QueuedConnection);
    }

private:
    // target is checked here and again on the relay's thread, since the relay may be destroyed in
    // between, for example a parked read erased by write().
    static void deliver(const QPointer<Relay> &target, const SessionStore::Outcome &outcome)
    {
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target,
            [target, outcome] {
                if (target)
                    target->finish(outcome);
            },
            Qt::QueuedConnection);
    }

    StoreThread()
    {
        m_thread.setObjectName(QStringLiteral("secret store"));
        m_thread.start();
        // Created and moved to the worker so that lambdas invoked on it run on that thread.
        m_context = new QObject();
        m_context->moveToThread(&m_thread);
    }

    void stop()
    {
        QMetaObject::invokeMethod(
            m_context, [context = m_context] { delete context; }, Qt::QueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QThread m_thread;
    QObject *m_context = nullptr;
};

// Reads started by prefetch(), by "service\nkey", until a read() takes them.
std::map<QString, RelayPtr> &prefetched()
{
    // Entries stay until a read, write or remove of the same service and key erases them.
    static std::map<QString, RelayPtr> reads;
    return reads;
}

// For example, service "app" and key "session" give "app\nsession".
QString entryName(const QString &service, const QString &key) { return service + QLatin1Char('\n') + key; }

QCoro::Task<SessionStore::Outcome> runJob(std::function<QKeychain::Job *()> make)
{
    RelayPtr relay(new Relay());
    StoreThread::instance().run(std::move(make), relay.get());
    // Waiting on the signal without checking done is sound: the outcome arrives by a queued call
    // on this thread, and that call cannot run before this coroutine suspends.
    co_await qCoro(relay.get(), &Relay::finished);
    co_return relay->outcome;
}

template <typename T>
std::function<QKeychain::Job *()> jobOf(const QString &service, const QString &key, std::function<void(T *)> setUp = {})
{
    // Captures by value because the lambda runs later on the store thread; the job is created
    // there and so belongs to that thread.
    return [service, key, setUp] {
        auto *job = new T(service);
        job->setKey(key);
        if (setUp)
            setUp(job);
        return job;
    };
}

}  // namespace

SessionStore::SessionStore(QString service, QObject *parent) : QObject(parent), m_service(std::move(service)) {}

void SessionStore::prefetch(const QString &service, const QString &key)
{
    auto &reads = prefetched();
    const QString name = entryName(service, key);
    // A second prefetch of an entry that is already parked does nothing.
    if (reads.count(name))
        return;
    RelayPtr relay(new Relay());
    StoreThread::instance().run(jobOf<QKeychain::ReadPasswordJob>(service, key), relay.get());
    reads.emplace(name, std::move(relay));
}

void SessionStore::reportUnavailable(const QString &what, const QString &error)
{
    // Only the first failure is logged; later ones, from any operation, are dropped.
    if (m_reported)
        return;
    m_reported = true;
    logAuthLine(QStringLiteral("no secret store available (") + what + QStringLiteral(": ") + error
                + QStringLiteral("); the sign-in lasts for this run only"));
}

QCoro::Task<SessionStore::ReadResult> SessionStore::read(QString key)
{
    Outcome outcome;
    auto &reads = prefetched();
    const auto early = reads.find(entryName(m_service, key));
    if (early != reads.end()) {
        // Taken out of the map before any await, so a write or remove of the same entry in the
        // meantime cannot destroy it.
        RelayPtr relay = std::move(early->second);
        reads.erase(early);
        if (!relay->done)
            co_await qCoro(relay.get(), &Relay::finished);
        outcome = relay->outcome;
    } else {
        // Named, not a temporary of the co_await expression (which GCC 12 may destroy twice).
        std::function<QKeychain::Job *()> job = jobOf<QKeychain::ReadPasswordJob>(m_service, key);
        outcome = co_await runJob(std::move(job));
    }
    if (outcome.error == QKeychain::NoError)
        co_return ReadResult{outcome.data, false};
    // EntryNotFound, including a read refused because the keyring is locked, is not logged; the
    // locked flag passes through to the caller.
    if (outcome.error != QKeychain::EntryNotFound)
        reportUnavailable(QStringLiteral("read"), outcome.errorString);
    co_return ReadResult{std::nullopt, outcome.locked};
}

QCoro::Task<bool> SessionStore::write(QString key, QByteArray secret)
{
    // A read prefetched and never taken would no longer be true.
    prefetched().erase(entryName(m_service, key));
    const std::function<void(QKeychain::WritePasswordJob *)> setData = [secret](auto *job) {
        job->setBinaryData(secret);
    };
    std::function<QKeychain::Job *()> job = jobOf<QKeychain::WritePasswordJob>(m_service, key, setData);
    const Outcome outcome = co_await runJob(std::move(job));
    if (outcome.error == QKeychain::NoError)
        co_return true;
    reportUnavailable(QStringLiteral("write"), outcome.errorString);
    co_return false;
}

QCoro::Task<bool> SessionStore::remove(QString key)
{
    prefetched().erase(entryName(m_service, key));
    std::function<QKeychain::Job *()> job = jobOf<QKeychain::DeletePasswordJob>(m_service, key);
    const Outcome outcome = co_await runJob(std::move(job));
    // Deleting an absent entry counts as success, since nothing remains.
    if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound)
        co_return true;
    reportUnavailable(QStringLiteral("delete"), outcome.errorString);
    co_return false;
}

}  // namespace firebase_auth

#include "session_store.moc"
