/*
 * Keeps one log-on entry per package as an XDG autostart desktop file. LaunchAtLogin checks the
 * name, path and package name once in setup, then hands isEnabled, enable and disable to its
 * backend; before setup, or without a backend, each of these throws StateError.
 * XdgAutostartBackend builds the whole file text from the entry and writes it through the
 * private-file helpers. It reads an entry back only to compare its Exec line with the one it would
 * write. startedProgramPath picks which executable path a caller should record.
 */
#include "launch_at_login/launch_at_login.h"

#include "errors/exception.h"
#include "private_files/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Shared by writing and reading, so isEnabled compares against exactly the prefix desktopEntry
// writes.
const QString kExecKey = QStringLiteral("Exec=");

// The escapes of a desktop entry's string values.
QString escapeString(const QString &value)
{
    // Works one character at a time, so a backslash produced by an earlier escape is never escaped
    // again; for example a, tab, b becomes the five characters a\tb. Quotes, '%' and non-ASCII
    // pass through unchanged.
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The Exec line of an existing entry file, or empty.
QString execLineOf(const QByteArray &content)
{
    // Returns the first line anywhere in the file that starts with "Exec=", whatever group it sits
    // in. The key stays in the result, so the caller compares with the key prepended. A line with
    // leading spaces does not match.
    for (const QByteArray &line : content.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(kExecKey))
            return text;
    }
    return {};
}

}  // namespace

XdgAutostartBackend::XdgAutostartBackend(QString folder) : m_folder(std::move(folder)) {}

QString XdgAutostartBackend::folder() const
{
    // An empty folder is looked up again at each call, so a change of XDG_CONFIG_HOME made after
    // construction still takes effect.
    if (!m_folder.isEmpty())
        return m_folder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString XdgAutostartBackend::entryPath(const LaunchAtLoginEntry &entry) const
{
    // setup only accepts package names with no '/' and none starting with '.', so this path stays
    // inside the folder.
    return folder() + QLatin1Char('/') + entry.packageName + QStringLiteral(".desktop");
}

QString XdgAutostartBackend::execValue(const QString &path)
{
    // One quoted argument: ", `, $ and \ take a backslash inside the quotes, % is doubled
    // (field codes), and then the value gets the string escapes.
    QString quoted = QStringLiteral("\"");
    // The backslash goes in before the character and the second '%' after it. For example, /x/$a%b
    // becomes "/x/\$a%%b", and escapeString then doubles the backslash, giving "/x/\\$a%%b".
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted);
}

QByteArray XdgAutostartBackend::desktopEntry(const LaunchAtLoginEntry &entry)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n");
    // The name is escaped but not quoted; only Exec is a command line.
    text += QStringLiteral("Name=") + escapeString(entry.appName) + QLatin1Char('\n');
    text += kExecKey + execValue(entry.appPath) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool XdgAutostartBackend::isEnabled(const LaunchAtLoginEntry &entry)
{
    // Enabled when our entry is there and starts this executable.
    QFile file(entryPath(entry));
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the autostart entry ") + file.fileName() + QStringLiteral(": ")
                        + file.errorString());
    // An exact line match: an entry left for an executable that has moved reads as disabled, and
    // enable then rewrites it.
    return execLineOf(file.readAll()) == kExecKey + execValue(entry.appPath);
}

void XdgAutostartBackend::enable(const LaunchAtLoginEntry &entry)
{
    const QString path = entryPath(entry);
    // The desktop's folder: made private when it is missing, else left as it is.
    try {
        // A failure here is reported with the folder's path, and the helper's own message is
        // dropped.
        makePrivateFolder(QFileInfo(path).absolutePath(), ExistingFolder::keep);
    } catch (const Exception &) {
        throw Exception(QStringLiteral("Cannot create the autostart folder ") + QFileInfo(path).absolutePath());
    }
    // Runs before the write, so the folder is left holding only the entry even after an earlier
    // write was interrupted (the writer names its temporaries with the suffix this call knows).
    removeStraySaveFiles(path);
    try {
        writePrivateFile(path, desktopEntry(entry));
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("Cannot write the autostart entry: ") + error.message());
    }
}

void XdgAutostartBackend::disable(const LaunchAtLoginEntry &entry)
{
    QFile file(entryPath(entry));
    // A missing entry returns quietly, so disabling twice is not an error.
    if (!file.exists())
        return;
    if (!file.remove())
        throw Exception(QStringLiteral("Cannot remove the autostart entry ") + file.fileName() + QStringLiteral(": ")
                        + file.errorString());
}

LaunchAtLogin &LaunchAtLogin::instance()
{
    // Built on first use with the platform backend and shared for the rest of the run.
    static LaunchAtLogin object;
    return object;
}

std::unique_ptr<LaunchAtLoginBackend> LaunchAtLogin::platformBackend()
{
    // An empty folder, so the user's autostart folder is looked up at each call.
    return std::make_unique<XdgAutostartBackend>();
}

LaunchAtLogin::LaunchAtLogin(std::unique_ptr<LaunchAtLoginBackend> backend) : m_backend(std::move(backend)) {}

// Leaves m_entry and m_setUp as they are.
void LaunchAtLogin::setBackend(std::unique_ptr<LaunchAtLoginBackend> backend) { m_backend = std::move(backend); }

LaunchAtLoginBackend &LaunchAtLogin::backend() const
{
    // Setup is checked first, so a missing setup is the error reported even when there is no
    // backend either.
    if (!m_setUp)
        throw StateError(QStringLiteral("start at log-on is not set up"));
    if (!m_backend)
        throw StateError(QStringLiteral("start at log-on has no store on this platform"));
    return *m_backend;
}

void LaunchAtLogin::setup(const QString &appName, const QString &appPath, const QString &packageName)
{
    // The first character must be a letter, digit or '_'. So "", "..", ".hidden" and "-x" fail,
    // and "../evil" and "a b" fail on '/' and ' '.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]*$"));
    // A name of only spaces is refused as well. Each check throws before anything is stored, so a
    // failed setup leaves the earlier entry and the set-up state untouched.
    if (appName.trimmed().isEmpty())
        throw Exception(QStringLiteral("start at log-on needs the application's name"));
    if (appPath.isEmpty() || !QFileInfo(appPath).isAbsolute())
        throw Exception(QStringLiteral("start at log-on needs the executable's full path, not \"") + appPath
                        + QLatin1Char('"'));
    if (!plainName.match(packageName).hasMatch())
        throw Exception(
            QStringLiteral("start at log-on needs a package name of letters, digits, '.', '-' and '_', not \"")
            + packageName + QLatin1Char('"'));
    m_entry = {appName, appPath, packageName};
    m_setUp = true;
}

// The work runs inside the coroutine body, and its exceptions reach the caller when the task is
// awaited.
QCoro::Task<bool> LaunchAtLogin::isEnabled() { co_return backend().isEnabled(m_entry); }

QCoro::Task<> LaunchAtLogin::enable()
{
    backend().enable(m_entry);
    co_return;
}

QCoro::Task<> LaunchAtLogin::disable()
{
    backend().disable(m_entry);
    co_return;
}

QString LaunchAtLogin::startedProgramPath()
{
    const QString running = QCoreApplication::applicationFilePath();
    // argv[0] as given, which may be relative, bare or a link.
    const QString given = QCoreApplication::arguments().value(0);
    if (given.isEmpty())
        return running;
    // A bare name such as "vantorel" is looked up in PATH, while "./bin/v" is made absolute
    // against the current folder.
    const QString started =
        given.contains(QLatin1Char('/')) ? QFileInfo(given).absoluteFilePath() : QStandardPaths::findExecutable(given);
    if (started.isEmpty())
        return running;
    // canonicalFilePath resolves links and is empty for a missing file. For example,
    // /usr/bin/vantorel linking to the running /opt/Vantorel/vantorel keeps /usr/bin/vantorel,
    // while a name that leads anywhere else gives the running path.
    const QString target = QFileInfo(started).canonicalFilePath();
    if (target.isEmpty() || target != QFileInfo(running).canonicalFilePath())
        return running;
    // Drops "./" and ".." from the path without resolving links, so the launcher's own name is
    // kept.
    return QDir::cleanPath(started);
}
