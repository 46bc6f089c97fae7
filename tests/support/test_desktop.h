#pragma once

// Test helper: a private desktop whose default programs a test chooses. Its XDG folders and PATH
// are the process's own (a private XDG_DATA_HOME, XDG_DATA_DIRS holding only the system's MIME
// database, XDG_CONFIG_HOME, XDG_CONFIG_DIRS and XDG_CACHE_HOME, and a folder of stand-in
// programs first in PATH), and the real URL-opening plug-in runs on a messenger of its own that
// UrlLauncher is pointed at. So a test goes through the real opening path, GIO included.
//
// GLib reads the XDG folders once per process, so there is one test desktop per process, made by
// the first call of instance(), before anything in the process has asked GLib for them.

#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;

namespace engine {
class Messenger;
}

class TestDesktop : public QObject {
    Q_OBJECT
public:
    enum class Handlers {
        none,       // no program for http, https, mailto or the installer's type
        failing,    // a program for each that exits with status 3
        recording,  // a program for each that records its arguments and exits with status 0
        lasting,    // as recording, but the program runs on for 5 s (a browser that stays open)
    };

    static TestDesktop &instance();

    // Test data: an int column "handlers" with a row for a desktop without the program and one
    // for a desktop whose program fails.
    static void addFailureRows();

    // Installs the handlers and waits until GIO sees them as the defaults.
    void install(Handlers handlers);

    // Each start of the recording program: its arguments joined with tabs (addresses are given
    // as they are, files as their paths).
    QStringList opened() const;
    // Each start of the failing program, the same way.
    QStringList refused() const;
    // Forgets what the programs recorded.
    void clearRecords();

    // The content type GIO gives the installer's file ("vantorel.deb", a Debian package).
    QString installerContentType() const { return m_installerType; }
    engine::Messenger *messenger() const { return m_messenger; }
    const QString &root() const { return m_root; }

signals:
    // A new start of the recording program (the arguments as in opened()).
    void openedOne(const QString &arguments);

private:
    TestDesktop();
    QStringList records(const QString &kind) const;
    void writeEntry(const QString &name, const QString &program, const QString &placeholder, const QString &types);
    void removeEntry(const QString &name);
    bool gioSees(const QString &program) const;

    QString m_root;
    QString m_installerType;
    engine::Messenger *m_messenger = nullptr;
    QTimer *m_watch = nullptr;
    int m_seen = 0;
};
