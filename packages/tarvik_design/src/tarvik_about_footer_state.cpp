#include "tarvik_about_footer_state.h"

#include "async/background.h"
#include "diagnostics/diagnostics.h"
#include "ui/snack_bar_queue.h"
#include "url_launcher/url_launcher.h"

#include <QPointer>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
std::optional<QString> nonEmpty(const QString &text)
{
    // Empty text counts as unknown, so an empty version leaves versionLine empty rather than
    // producing "Version ".
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// One read of the version; the first of answer and time-out wins, the other is ignored.
struct VersionRead {
    bool settled = false;
};

QCoro::Task<> readVersion(QPointer<TarvikAboutFooterState> footer, std::shared_ptr<VersionRead> read,
                          TarvikAboutFooterState::VersionSource source,
                          std::function<void(std::optional<QString>, std::optional<QString>)> apply)
{
    std::optional<QString> version, build;
    try {
        const VersionInfo info = co_await source();
        version = nonEmpty(info.version);
        build = nonEmpty(info.buildNumber);
    } catch (...) {
        // Any failure of the source reads as no version and no build, and it still settles the
        // read if the timer has not already done so.
        version.reset();
        build.reset();
    }
    // By the time the source answers, the timer may have settled the read or the footer may be
    // gone; in either case the answer is dropped.
    if (read->settled || !footer)
        co_return;
    read->settled = true;
    apply(version, build);
}
}  // namespace

TarvikAboutFooterState::TarvikAboutFooterState(QObject *parent) : QObject(parent) {}

TarvikAboutFooterState::TarvikAboutFooterState(const EngineDependencies &dependencies, QObject *parent)
    : QObject(parent), m_dependencies(&dependencies)
{
}

const EngineDependencies *TarvikAboutFooterState::dependencies() const
{
    return m_dependencies ? m_dependencies : EngineDependencies::find(this);
}

void TarvikAboutFooterState::setField(QString &field, const QString &v)
{
    // Setting the same text emits nothing. Otherwise both signals fire, because the rights notice,
    // which notifies through rebuilt, uses the company name.
    if (v == field)
        return;
    field = v;
    emit fieldsChanged();
    emit rebuilt();
}

void TarvikAboutFooterState::setAppName(const QString &v) { setField(m_appName, v); }

void TarvikAboutFooterState::setSupportEmail(const QString &v) { setField(m_supportEmail, v); }

void TarvikAboutFooterState::setCompanyName(const QString &v) { setField(m_companyName, v); }

void TarvikAboutFooterState::setVersionTimeoutMs(int ms)
{
    if (ms == m_timeoutMs)
        return;
    // The timeout is read only when loadVersion starts the timer, so a change after start() does
    // not affect a read already running.
    m_timeoutMs = ms;
    emit fieldsChanged();
}

void TarvikAboutFooterState::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

QString TarvikAboutFooterState::versionLine() const
{
    if (!m_version)
        return {};
    // For example, version "2.1" and build "7" give "Version 2.1  •  Build 7", and a build number
    // without a version gives an empty line.
    QString line = u"Version "_s + *m_version;
    if (m_buildNumber)
        line += u"  \u2022  Build "_s + *m_buildNumber;
    return line;
}

QString TarvikAboutFooterState::rightsNotice() const
{
    const EngineDependencies *deps = dependencies();
    const int year = (deps ? deps->clock() : Clock::system()).now().date().year();
    return u"\u00A9 "_s + QString::number(year) + u" "_s + m_companyName + u". All rights reserved."_s;
}

QUrl TarvikAboutFooterState::mailLink(const QString &supportEmail, const QString &appName)
{
    QUrl url;
    url.setScheme(u"mailto"_s);
    url.setPath(supportEmail);
    // Percent-encoded throughout (a "+" would stay a plus sign in a mail link, not a space).
    const QByteArray value = QUrl::toPercentEncoding(appName + u" \u2014 Support"_s);
    // StrictMode takes the already encoded text as it is, so an appName of "A+B" gives
    // subject=A%2BB%20%E2%80%94%20Support.
    url.setQuery(u"subject="_s + QString::fromLatin1(value), QUrl::StrictMode);
    return url;
}

QUrl TarvikAboutFooterState::supportLink() const { return mailLink(m_supportEmail, m_appName); }

void TarvikAboutFooterState::componentComplete() { start(); }

void TarvikAboutFooterState::start()
{
    // A second call, such as componentComplete after a direct start(), returns here, so the
    // version is read at most once per footer.
    if (m_started)
        return;
    m_started = true;
    loadVersion();
}

void TarvikAboutFooterState::apply(std::optional<QString> version, std::optional<QString> build)
{
    m_version = std::move(version);
    m_buildNumber = std::move(build);
    emit versionChanged();
    emit rebuilt();
}

void TarvikAboutFooterState::loadVersion()
{
    // The flag is shared so that the timer lambda and the coroutine see one flag, whichever of
    // them outlives the other.
    auto read = std::make_shared<VersionRead>();
    QPointer<TarvikAboutFooterState> self(this);
    // The timer belongs to the footer: it cannot fire once the footer is gone.
    QTimer::singleShot(m_timeoutMs, this, [this, read] {
        if (read->settled)
            return;
        read->settled = true;
        // On time-out both values become unknown and the version line empties, and an answer that
        // arrives later is ignored.
        apply(std::nullopt, std::nullopt);
    });
    const EngineDependencies *deps = dependencies();
    VersionSource source = deps ? deps->versionReader() : EngineDependencies::versionBlockReader();
    // The coroutine holds only QPointers, and apply is reached through the pointer again, so a
    // footer destroyed during the read is not called.
    runDetached(readVersion(self, read, source, [self](std::optional<QString> v, std::optional<QString> b) {
        if (self)
            self->apply(std::move(v), std::move(b));
    }));
}

namespace {
QCoro::Task<> openSupportMail(QPointer<TarvikAboutFooterState> self, QUrl link)
{
    const LaunchResult opened = co_await UrlLauncher::open(link);
    // No snack bar appears when the launch succeeded, when the footer was destroyed in the
    // meantime, or when it is no longer shown.
    if (!opened.done() && self && self->shown())
        SnackBarQueue::instance().show(TarvikAboutFooterState::couldNotOpenText, TarvikAboutFooterState::snackBarMs);
}
}  // namespace

void TarvikAboutFooterState::emailSupport()
{
    // The link is built now and passed by value, so later changes to the email or app name do not
    // alter this launch.
    runInBackground(openSupportMail(QPointer(this), supportLink()),
                    u"TarvikAboutFooter: opening the mail link failed: "_s, lcSettings());
}
