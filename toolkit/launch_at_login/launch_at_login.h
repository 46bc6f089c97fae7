#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

// What starts at log-on: the application's name, the executable's full path and the package name.
struct LaunchAtLoginEntry {
    QString appName;
    QString appPath;
    QString packageName;
};

// Where a platform keeps its log-on entries (an XDG autostart file, a registry value).
class LaunchAtLoginBackend {
public:
    virtual ~LaunchAtLoginBackend() = default;
    // Whether an entry is there that starts this executable.
    virtual bool isEnabled(const LaunchAtLoginEntry &entry) = 0;
    // Both leave exactly one entry, or none; disabling a missing entry is not an error.
    virtual void enable(const LaunchAtLoginEntry &entry) = 0;
    virtual void disable(const LaunchAtLoginEntry &entry) = 0;
};

// The XDG autostart entry $XDG_CONFIG_HOME/autostart/<package>.desktop.
class XdgAutostartBackend : public LaunchAtLoginBackend {
public:
    // folder: the autostart folder; empty means the user's (from XDG_CONFIG_HOME) at each call.
    explicit XdgAutostartBackend(QString folder = {});

    bool isEnabled(const LaunchAtLoginEntry &entry) override;
    void enable(const LaunchAtLoginEntry &entry) override;
    void disable(const LaunchAtLoginEntry &entry) override;

    QString entryPath(const LaunchAtLoginEntry &entry) const;
    // The whole desktop entry written for `entry`.
    static QByteArray desktopEntry(const LaunchAtLoginEntry &entry);
    // The Exec value: the path as one quoted argument, escaped for a desktop entry.
    static QString execValue(const QString &path);

private:
    QString folder() const;
    QString m_folder;
};

// Start at user log-on. Set up once with the entry, then query, enable and disable it.
class LaunchAtLogin {
public:
    static LaunchAtLogin &instance();
    explicit LaunchAtLogin(std::unique_ptr<LaunchAtLoginBackend> backend = platformBackend());

    // Throws Exception when a name or the path is empty, the path is not absolute, or the package
    // name is not a plain file name (letters, digits, ".", "-", "_").
    void setup(const QString &appName, const QString &appPath, const QString &packageName);
    bool isSetUp() const { return m_setUp; }
    const LaunchAtLoginEntry &entry() const { return m_entry; }

    // Each throws StateError before setup, and Exception when the entry cannot be read or written.
    QCoro::Task<bool> isEnabled();
    QCoro::Task<> enable();
    QCoro::Task<> disable();

    // Test seam: another store for the entries (keeps the set-up state).
    void setBackend(std::unique_ptr<LaunchAtLoginBackend> backend);

    static std::unique_ptr<LaunchAtLoginBackend> platformBackend();

    // The path that starts this program: the one it was started by (argv[0], looked up in PATH
    // when it names no folder) when that leads to the running executable, as an installed
    // launcher linked to it does; otherwise the running executable's own path.
    static QString startedProgramPath();

private:
    LaunchAtLoginBackend &backend() const;
    std::unique_ptr<LaunchAtLoginBackend> m_backend;
    LaunchAtLoginEntry m_entry;
    bool m_setUp = false;
};
