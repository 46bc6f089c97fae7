/*
 * Drives the request-a-channel sheet. send starts runSend in the background, which trims the text,
 * marks the sheet as sending and asks the follow controller to request the channel. On success it
 * closes the sheet and queues a snack bar; on failure it shows the failure text. m_open, cleared
 * by markClosed, lets a late reply skip changes to a sheet that is no longer shown. keyboardHeight
 * follows the application's input method so the content can sit above the on-screen keyboard.
 */
#include "features/follows/screen/channel_request_sheet.h"

#include "async/background.h"
#include "core/app_dependencies.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "features/follows/data/follow_controller.h"
#include "ui/snack_bar_queue.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QRectF>

using namespace Qt::StringLiterals;

namespace {
// The QPointer makes the task do nothing if the sheet is destroyed before it starts.
QCoro::Task<> sendTask(QPointer<ChannelRequestSheetState> sheet, QString text)
{
    if (sheet)
        co_await sheet->runSend(std::move(text));
}
}  // namespace

namespace {
// The application's input method; none without a GUI application.
QInputMethod *inputMethod()
{
    // qobject_cast yields null for a plain QCoreApplication, so keyboardHeight is then always 0
    // and no signals are connected.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::inputMethod() : nullptr;
}
}  // namespace

ChannelRequestSheetState::ChannelRequestSheetState(QObject *parent) : QObject(parent) { followInputMethod(); }

ChannelRequestSheetState::ChannelRequestSheetState(FollowController &controller, QObject *parent)
    : QObject(parent), m_controller(&controller)
{
    followInputMethod();
}

void ChannelRequestSheetState::followInputMethod()
{
    if (QInputMethod *method = inputMethod()) {
        // Both signals are relayed because keyboardHeight depends on the keyboard's visibility as
        // well as on its rectangle.
        connect(method, &QInputMethod::visibleChanged, this, &ChannelRequestSheetState::keyboardHeightChanged);
        connect(method, &QInputMethod::keyboardRectangleChanged, this,
                &ChannelRequestSheetState::keyboardHeightChanged);
    }
}

qreal ChannelRequestSheetState::keyboardHeight() const
{
    const QInputMethod *method = inputMethod();
    return method && method->isVisible() ? method->keyboardRectangle().height() : 0;
}

void ChannelRequestSheetState::componentComplete()
{
    try {
        // If the lookup throws, the error is logged and m_controller keeps its earlier value. With
        // no controller, a later send fails with "no follow controller" shown on the sheet.
        m_controller = AppDependencies::of(this).followController();
    } catch (const Exception &error) {
        diagnostics::logError(lcFollows(), u"ChannelRequestSheet: "_s, error);
    }
}

QString ChannelRequestSheetState::buttonText() const { return m_sending ? u"Sending\u2026"_s : u"Send request"_s; }

QString ChannelRequestSheetState::intro() const
{
    return u"Not in the list? Send it to us and we'll review adding it for everyone."_s;
}

QString ChannelRequestSheetState::requestedText(const std::optional<QString> &resolvedName, const QString &entered)
{
    // An empty resolved name falls back to the entered text too. With no name and "@abc" entered,
    // the text reads "Requested @abc — …".
    const QString shown = resolvedName && !resolvedName->isEmpty() ? *resolvedName : entered;
    return u"Requested "_s + shown + u" \u2014 we'll review it and add it to the list if approved."_s;
}

QString ChannelRequestSheetState::errorTextOf(const QString &failure)
{
    static const QString prefix = u"Exception: "_s;
    QString text = failure;
    const qsizetype at = text.indexOf(prefix);
    // Only the first occurrence is removed, so "Error: Exception: Exception: x" becomes "Error:
    // Exception: x".
    if (at >= 0)
        text.remove(at, prefix.size());
    return text;
}

void ChannelRequestSheetState::set(bool sending, std::optional<QString> errorText)
{
    // Both properties share the changed signal, which fires only when one of them really changes.
    if (sending == m_sending && errorText == m_errorText)
        return;
    m_sending = sending;
    m_errorText = std::move(errorText);
    emit changed();
}

void ChannelRequestSheetState::send(const QString &text)
{
    // Checked here and again in runSend, since runSend is public and can be called directly. Blank
    // text is rejected only there, without ever setting sending.
    if (m_sending)
        return;
    // runSend reports its own failures on the sheet.
    runInBackground(sendTask(QPointer(this), text), u"ChannelRequestSheet: "_s, lcFollows());
}

void ChannelRequestSheetState::markClosed() { m_open = false; }

QCoro::Task<> ChannelRequestSheetState::runSend(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || m_sending)
        co_return;
    set(true, std::nullopt);
    // These are guarded pointers because the sheet or the controller may be deleted while this
    // awaits. A controller that is already gone throws below, so it ends as an error text like any
    // other failure.
    QPointer<ChannelRequestSheetState> self(this);
    QPointer<FollowController> controller = m_controller;
    std::optional<ChannelRequestResult> result;
    QString failure;
    try {
        if (!controller)
            throw StateError(u"no follow controller"_s);
        result = co_await controller->request(trimmed);
    } catch (...) {
        // catch (...) turns any exception, not only Exception, into text for the sheet.
        failure = ::errorText(std::current_exception());
    }
    if (result) {
        if (self && self->m_open)
            emit self->closeRequested();
        // The snack bar needs no sheet, so it shows even after the sheet has closed or been
        // destroyed. On success sending is left true, so the button keeps its "Sending…" text.
        SnackBarQueue::instance().show(requestedText(result->name, trimmed));
        co_return;
    }
    // Shown only while this opening of the sheet is still on screen.
    if (self && self->m_open)
        self->set(false, errorTextOf(failure));
}
