#pragma once

#include <QObject>
#include <QPointer>

class QDBusMessage;
class QWindow;

// Gives an X11 window the dark title bar variant while the desktop prefers a dark colour scheme
// (the settings portal's "org.freedesktop.appearance" "color-scheme"). Asks asynchronously;
// without a session bus, a portal or X11 it does nothing.
class DarkTitleBar : public QObject {
    Q_OBJECT
public:
    DarkTitleBar(QWindow *window, QObject *parent);

private Q_SLOTS:
    void settingChanged(const QDBusMessage &message);

private:
    void apply(const QVariant &colorScheme);

    QPointer<QWindow> m_window;
};
