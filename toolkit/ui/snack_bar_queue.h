#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQueue>
#include <QString>

// The process's snack bars: one is shown at a time, the others wait in order.
// A SnackBarHost item shows the current one and calls dismissCurrent() when its time is up.
// QML: `SnackBars.show(text, durationMs)`.
class SnackBarQueue : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SnackBars)
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY currentChanged)
    Q_PROPERTY(int serial READ serial NOTIFY currentChanged)
public:
    static SnackBarQueue &instance();
    static SnackBarQueue *create(QQmlEngine *, QJSEngine *);

    bool active() const { return m_active; }
    QString text() const { return m_text; }
    int durationMs() const { return m_duration; }
    int serial() const { return m_serial; }
    int pendingCount() const { return int(m_pending.size()); }

    Q_INVOKABLE void show(const QString &text, int durationMs = 4000);
    Q_INVOKABLE void dismissCurrent();
    // Shows the bar at once in place of the one showing (none: as show()); the waiting bars keep
    // their turn after it.
    Q_INVOKABLE void replaceCurrent(const QString &text, int durationMs = 4000);
    // Drops the current and every waiting bar.
    Q_INVOKABLE void clear();

signals:
    void currentChanged();
    // Every bar when it is asked for (before it may wait its turn).
    void requested(const QString &text, int durationMs);

private:
    explicit SnackBarQueue(QObject *parent = nullptr);
    void next();

    struct Bar {
        QString text;
        int duration;
    };
    QQueue<Bar> m_pending;
    bool m_active = false;
    QString m_text;
    int m_duration = 0;
    int m_serial = 0;
};
