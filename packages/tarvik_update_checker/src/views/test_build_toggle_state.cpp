#include "test_build_toggle_state.h"

#include "async/background.h"
#include "update_service.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
std::function<VersionInfo()> &versionSource()
{
    static std::function<VersionInfo()> source;
    return source;
}
} // namespace

void TestBuildToggleState::setVersionSource(std::function<VersionInfo()> source)
{
    versionSource() = std::move(source);
}

TestBuildToggleState::TestBuildToggleState(QObject *parent) : QObject(parent)
{
    UpdateService &service = UpdateService::instance();
    _unlocked = service.testBuildsEnabled.value();
    _listener = service.testBuildsEnabled.addListener([this](const bool &) { emit changed(); });
    // Not waited for; a toggle destroyed before then reads nothing.
    QTimer::singleShot(0, this, &TestBuildToggleState::_loadVersion);
}

TestBuildToggleState::~TestBuildToggleState()
{
    UpdateService::instance().testBuildsEnabled.removeListener(_listener);
}

void TestBuildToggleState::setTapsToUnlock(int taps)
{
    if (taps < 1 || taps == _tapsToUnlock)
        return;
    _tapsToUnlock = taps;
    emit changed();
}

QString TestBuildToggleState::versionText() const
{
    return _versionText ? *_versionText : u"Version …"_s;
}

bool TestBuildToggleState::testBuildsEnabled() const
{
    return UpdateService::instance().testBuildsEnabled.value();
}

void TestBuildToggleState::_loadVersion()
{
    try {
        const VersionInfo info = versionSource() ? versionSource()() : VersionInfo::current();
        _versionText = u"Version "_s + info.version + u" (Build "_s + info.buildNumber + u")"_s;
    } catch (...) {
        _versionText = u"Version"_s;
    }
    emit changed();
}

void TestBuildToggleState::tap()
{
    _onVersionTap();
}

void TestBuildToggleState::_onVersionTap()
{
    if (_unlocked)
        return;
    ++_taps;
    if (_taps >= _tapsToUnlock) {
        _unlocked = true;
        emit changed();
        emit hint(u"Test builds option unlocked"_s);
        emit scrollIntoViewRequested();
        return;
    }
    emit changed();
    const int half = (_tapsToUnlock + 1) / 2;
    if (_taps >= half) {
        const int missing = _tapsToUnlock - _taps;
        emit hint(QString::number(missing) + u" more "_s + (missing == 1 ? u"tap"_s : u"taps"_s) + u"…"_s);
    }
}

void TestBuildToggleState::setTestBuilds(bool enabled)
{
    runDetached(UpdateService::instance().setTestBuildsEnabled(enabled));
}
