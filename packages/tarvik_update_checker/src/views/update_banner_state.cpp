/*
 * Turns UpdateService's status, forceUpdate, downloadProgress and errorMessage into what the
 * update bar and the forced-update dialog show. Progress and error changes only re-emit changed.
 * Status and forceUpdate changes go through rebuild, which also decides whether the dialog opens
 * or closes. The dialog opens on a zero-delay timer and keeps the status it opened for, so its
 * button label stays fixed while it shows. QML reports every closing through dialogClosed.
 */
#include "views/update_banner_state.h"

#include "async/background.h"
#include "update_service.h"

#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

UpdateBannerState::UpdateBannerState(QObject *parent) : QObject(parent)
{
    UpdateService &s = UpdateService::instance();
    // The listener ids are stored in this order; the destructor removes them by index 0 to 3, so
    // the two lists must stay in step.
    m_listeners << s.status.addListener([this](const UpdateStatus &) { rebuild(); })
                << s.forceUpdate.addListener([this](const bool &) { rebuild(); })
                << s.downloadProgress.addListener([this](const std::optional<double> &) { emit changed(); })
                << s.errorMessage.addListener([this](const std::optional<QString> &) { emit changed(); });
    // The first rebuild already queues the dialog when the service is in a forced state at
    // construction.
    rebuild();
}

UpdateBannerState::~UpdateBannerState()
{
    UpdateService &s = UpdateService::instance();
    s.status.removeListener(m_listeners[0]);
    s.forceUpdate.removeListener(m_listeners[1]);
    s.downloadProgress.removeListener(m_listeners[2]);
    s.errorMessage.removeListener(m_listeners[3]);
}

namespace {
struct StatusTexts {
    QString message;
    QString buttonLabel;
};

// The banner's words for a status; none for up to date.
StatusTexts textsFor(UpdateStatus status)
{
    switch (status) {
    case UpdateStatus::upToDate:
        return {};
    case UpdateStatus::webRefresh:
        return {u"A new version is available."_s, u"Refresh"_s};
    case UpdateStatus::androidUpdate:
    case UpdateStatus::windowsUpdate:
        return {u"A new version is available to install."_s, u"Update"_s};
    case UpdateStatus::appStoreUpdate:
        return {u"A new version is available on the App Store."_s, u"Open App Store"_s};
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}
}  // namespace

QString UpdateBannerState::statusMessage(UpdateStatus status) { return textsFor(status).message; }

QString UpdateBannerState::statusButtonLabel(UpdateStatus status) { return textsFor(status).buttonLabel; }

// For example, 0.125 gives 12.5, which rounds to 13, and 0.994 gives 99.4, which rounds to 99.
int UpdateBannerState::wholePercent(double fraction) { return int(std::lround(fraction * 100.0)); }

bool UpdateBannerState::forcedShown() const
{
    const UpdateService &s = UpdateService::instance();
    // The dialog needs forceUpdate together with a status other than upToDate; barVisible requires
    // forceUpdate to be off, so bar and dialog never show together.
    return s.status.value() != UpdateStatus::upToDate && s.forceUpdate.value();
}

bool UpdateBannerState::barVisible() const
{
    const UpdateService &s = UpdateService::instance();
    return s.status.value() != UpdateStatus::upToDate && !s.forceUpdate.value() && !message().isEmpty();
}

bool UpdateBannerState::isError() const { return UpdateService::instance().errorMessage.value().has_value(); }

QString UpdateBannerState::message() const
{
    const UpdateService &s = UpdateService::instance();
    // An error message replaces the status text, and buttonLabel then reads Retry.
    return s.errorMessage.value() ? *s.errorMessage.value() : statusMessage(s.status.value());
}

QColor UpdateBannerState::barColor() const { return isError() ? QColor(0xC6, 0x28, 0x28) : QColor(0x15, 0x65, 0xC0); }

QString UpdateBannerState::iconName() const { return isError() ? u"error_outline"_s : u"system_update"_s; }

QString UpdateBannerState::buttonLabel() const
{
    return isError() ? u"Retry"_s : statusButtonLabel(UpdateService::instance().status.value());
}

bool UpdateBannerState::downloading() const { return UpdateService::instance().downloadProgress.value().has_value(); }

QString UpdateBannerState::percentText() const
{
    const auto progress = UpdateService::instance().downloadProgress.value();
    return progress ? QString::number(wholePercent(*progress)) + u"%"_s : QString();
}

QString UpdateBannerState::dialogButtonLabel() const
{
    // Uses the status captured when the dialog opened, not the service's current status.
    return dialogError().isEmpty() ? statusButtonLabel(m_dialogStatus) : u"Retry"_s;
}

QString UpdateBannerState::dialogError() const
{
    const auto error = UpdateService::instance().errorMessage.value();
    return error ? *error : QString();
}

QString UpdateBannerState::dialogProgressText() const
{
    const QString percent = percentText();
    // Empty while nothing downloads; progress 0.42 gives "Downloading… 42%".
    return percent.isEmpty() ? QString() : u"Downloading… "_s + percent;
}

void UpdateBannerState::performUpdate() { runDetached(UpdateService::instance().performUpdate()); }

void UpdateBannerState::rebuild()
{
    emit changed();
    if (forcedShown()) {
        // After the current rebuild has been drawn; several rebuilds open one dialog.
        if (!m_dialogShowing && !m_dialogPending) {
            m_dialogPending = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the check, so a rebuild during or after it can queue a new
                // opening.
                m_dialogPending = false;
                maybeShowForcedDialog();
            });
        }
    } else if (m_dialogShowing) {
        emit closeForcedDialog();  // the forced state has cleared
    }
}

void UpdateBannerState::maybeShowForcedDialog()
{
    // The forced state may have cleared between queuing and running, or the dialog may already be
    // open.
    if (m_dialogShowing || !forcedShown())
        return;
    m_dialogShowing = true;
    m_dialogStatus = UpdateService::instance().status.value();
    emit changed();
    emit openForcedDialog();
}

void UpdateBannerState::dialogClosed()
{
    if (!m_dialogShowing)
        return;
    // The dialog is not reopened here even if the state is still forced; only the next forced
    // rebuild queues it again.
    m_dialogShowing = false;
    emit changed();
    // Still forced (closed by navigation): a later forced rebuild opens it anew.
}
