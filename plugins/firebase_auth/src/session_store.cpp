#include "session_store.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <cstdio>
#include <memory>

namespace firebase_auth {

namespace {
struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
template <typename T>
using JobPtr = std::unique_ptr<T, JobDeleter>;

template <typename T>
JobPtr<T> makeJob(const QString &service, const QString &key)
{
    JobPtr<T> job(new T(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);  // never write the secret in clear text
    job->setKey(key);
    return job;
}

QCoro::Task<> run(QKeychain::Job *job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}
} // namespace

SessionStore::SessionStore(QString service, QObject *parent) : QObject(parent), m_service(std::move(service)) {}

void SessionStore::reportUnavailable(const QString &what, const QString &error)
{
    if (m_reported)
        return;
    m_reported = true;
    const QByteArray line = (QStringLiteral("[firebase_auth] no secret store available (") + what + QStringLiteral(": ")
                             + error + QStringLiteral("); the sign-in lasts for this run only\n"))
                                .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QCoro::Task<std::optional<QByteArray>> SessionStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::NoError)
        co_return job->binaryData();
    if (job->error() != QKeychain::EntryNotFound)
        reportUnavailable(QStringLiteral("read"), job->errorString());
    co_return std::nullopt;
}

QCoro::Task<bool> SessionStore::write(QString key, QByteArray secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setBinaryData(secret);
    co_await run(job.get());
    if (job->error() == QKeychain::NoError)
        co_return true;
    reportUnavailable(QStringLiteral("write"), job->errorString());
    co_return false;
}

QCoro::Task<bool> SessionStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return true;
    reportUnavailable(QStringLiteral("delete"), job->errorString());
    co_return false;
}

} // namespace firebase_auth
