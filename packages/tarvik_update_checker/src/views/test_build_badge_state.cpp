/*
 * Exposes UpdateService's isTestBuild flag to QML as shown. A listener registered at construction
 * re-emits shownChanged on each change of the flag, and the destructor removes that listener.
 */
#include "views/test_build_badge_state.h"

#include "update_service.h"

TestBuildBadgeState::TestBuildBadgeState(QObject *parent) : QObject(parent)
{
    m_listener = UpdateService::instance().isTestBuild.addListener([this](const bool &) { emit shownChanged(); });
}

TestBuildBadgeState::~TestBuildBadgeState() { UpdateService::instance().isTestBuild.removeListener(m_listener); }

bool TestBuildBadgeState::shown() const { return UpdateService::instance().isTestBuild.value(); }
