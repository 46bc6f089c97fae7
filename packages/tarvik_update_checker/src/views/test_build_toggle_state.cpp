/*
 * Backs the settings screen's version line. It counts taps up to tapsToUnlock, sends hints along
 * the way, and then reveals the test-builds switch. The version text is filled in asynchronously
 * after construction, through an EngineDependencies version reader. The switch reads and writes
 * UpdateService's testBuildsEnabled flag, whose listener re-emits changed.
 */
#include "views/test_build_toggle_state.h"

#include "async/background.h"
#include "update_service.h"

#include <QTimer>

using namespace Qt::StringLiterals;

TestBuildToggleState::TestBuildToggleState(QObject *parent) : QObject(parent)
{
    UpdateService &service = UpdateService::instance();
    // Starts unlocked when test builds are already on, so the switch stays reachable without any
    // taps.
    m_unlocked = service.testBuildsEnabled.value();
    m_listener = service.testBuildsEnabled.addListener([this](const bool &) { emit changed(); });
    // Not waited for; a toggle destroyed before then reads nothing.
    QTimer::singleShot(0, this, &TestBuildToggleState::loadVersion);
}

TestBuildToggleState::TestBuildToggleState(const EngineDependencies &dependencies, QObject *parent)
    : TestBuildToggleState(parent)
{
    // The delegated constructor has only queued loadVersion on a zero timer, so this pointer is
    // already set by the time the reader is chosen.
    m_dependencies = &dependencies;
}

TestBuildToggleState::~TestBuildToggleState()
{
    UpdateService::instance().testBuildsEnabled.removeListener(m_listener);
}

void TestBuildToggleState::setTapsToUnlock(int taps)
{
    // Counts below one are ignored, as is a count equal to the current one, which avoids a
    // needless changed signal.
    if (taps < 1 || taps == m_tapsToUnlock)
        return;
    m_tapsToUnlock = taps;
    emit changed();
}

QString TestBuildToggleState::versionText() const { return m_versionText ? *m_versionText : u"Version …"_s; }

bool TestBuildToggleState::testBuildsEnabled() const { return UpdateService::instance().testBuildsEnabled.value(); }

void TestBuildToggleState::loadVersion()
{
    // Explicit dependencies win; otherwise they are looked up from this object's engine, and with
    // none found the version block reader is used.
    const EngineDependencies *deps = m_dependencies ? m_dependencies : EngineDependencies::find(this);
    runDetached(showVersion(QPointer(this), deps ? deps->versionReader() : EngineDependencies::versionBlockReader()));
}

QCoro::Task<> TestBuildToggleState::showVersion(QPointer<TestBuildToggleState> self,
                                                EngineDependencies::VersionReader read)
{
    // Any failure of the reader leaves only the bare word "Version".
    QString text = u"Version"_s;
    try {
        const VersionInfo info = co_await read();
        text = u"Version "_s + info.version + u" (Build "_s + info.buildNumber + u")"_s;
    } catch (...) {
        text = u"Version"_s;
    }
    // The read may finish after the toggle is destroyed; the QPointer is then null and the text is
    // dropped.
    if (!self)
        co_return;
    self->m_versionText = text;
    emit self->changed();
}

void TestBuildToggleState::tap() { onVersionTap(); }

void TestBuildToggleState::onVersionTap()
{
    // Once unlocked, further taps neither count nor give hints.
    if (m_unlocked)
        return;
    ++m_taps;
    if (m_taps >= m_tapsToUnlock) {
        m_unlocked = true;
        emit changed();
        emit hint(u"Test builds option unlocked"_s);
        emit scrollIntoViewRequested();
        return;
    }
    emit changed();
    // Hints begin at half the count, rounded up. With 5 taps to unlock, half is 3, so tap 3 hints
    // "2 more taps…" and tap 4 hints "1 more tap…".
    const int half = (m_tapsToUnlock + 1) / 2;
    if (m_taps >= half) {
        const int missing = m_tapsToUnlock - m_taps;
        emit hint(QString::number(missing) + u" more "_s + (missing == 1 ? u"tap"_s : u"taps"_s) + u"…"_s);
    }
}

void TestBuildToggleState::setTestBuilds(bool enabled)
{
    runDetached(UpdateService::instance().setTestBuildsEnabled(enabled));
}
