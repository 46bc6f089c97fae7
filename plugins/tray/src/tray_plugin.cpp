/*
 * Serves the tray method channel with one QSystemTrayIcon per plug-in object and the context menu
 * attached to it. handle dispatches each call: isAvailable and destroy work in any process, while
 * the three icon methods first require the application object to be a QApplication. initSystemTray
 * must run before setContextMenu, which builds a fresh QMenu, swaps it in only when every item
 * parses, and schedules the old one for deletion. Icon activations and menu choices go back to the
 * application on the same channel as onTrayIconEvent and onMenuItemClick.
 */
#include "tray/tray_plugin.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace {

const QString kBadArguments = QStringLiteral("bad-arguments");

// Compares exact meta-type ids with no conversion, so a number never passes as text and the text
// "true" never passes as a bool.
bool isType(const QVariant &value, QMetaType::Type type) { return value.metaType().id() == type; }

// Accepts signed and unsigned 32- and 64-bit integers only; a double such as 1.0 is refused.
bool isInteger(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Reads a text member of a map; false when present with another type. Absent reads as empty.
bool textMember(const QVariantMap &map, const QString &key, QString *out)
{
    // QVariantMap::value gives an invalid QVariant for a missing key, which isNull treats as
    // absent.
    const QVariant v = map.value(key);
    if (v.isNull()) {
        out->clear();
        return true;
    }
    if (!isType(v, QMetaType::QString))
        return false;
    *out = v.toString();
    return true;
}

// Works like textMember for booleans: absent or null yields fallback, and any non-bool value, such
// as the text "yes", fails.
bool boolMember(const QVariantMap &map, const QString &key, bool fallback, bool *out)
{
    const QVariant v = map.value(key);
    if (v.isNull()) {
        *out = fallback;
        return true;
    }
    if (!isType(v, QMetaType::Bool))
        return false;
    *out = v.toBool();
    return true;
}

class TrayPlugin : public QObject {
public:
    // Parenting to the messenger ties the plug-in's lifetime to it, and the destructor then
    // removes the icon and menu.
    explicit TrayPlugin(engine::PluginRegistrar *registrar)
        : QObject(registrar->messenger()),
          m_channel(registrar->messenger(), QStringLiteral("vantorel/tray"), engine::ChannelSide::plugin)
    {
        m_channel.setMethodCallHandler([this](const QString &method, const QVariant &arguments,
                                              engine::MethodResult result) { handle(method, arguments, result); });
    }

    ~TrayPlugin() override { destroyIcon(); }

private:
    void handle(const QString &method, const QVariant &arguments, const engine::MethodResult &result)
    {
        if (method == QLatin1String("isAvailable"))
            return result.success(QSystemTrayIcon::isSystemTrayAvailable());
        if (method == QLatin1String("destroy")) {
            destroyIcon();
            return result.success();
        }
        // Unknown names answer not-implemented before the QApplication check, so they get that
        // code even in a process without widgets.
        if (method != QLatin1String("initSystemTray") && method != QLatin1String("setContextMenu")
            && method != QLatin1String("popUpContextMenu"))
            return result.notImplemented();
        // QSystemTrayIcon and QMenu belong to Qt Widgets and require a QApplication; a
        // QCoreApplication or QGuiApplication gets no-application instead.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return result.error(QStringLiteral("no-application"),
                                QStringLiteral("The notification-area icon needs a QApplication."));
        if (method == QLatin1String("initSystemTray"))
            return initSystemTray(arguments, result);
        if (method == QLatin1String("setContextMenu"))
            return setContextMenu(arguments, result);
        // Only popUpContextMenu can reach this point.
        popUpContextMenu(result);
    }

    void initSystemTray(const QVariant &arguments, const engine::MethodResult &result)
    {
        if (!isType(arguments, QMetaType::QVariantMap))
            return result.error(kBadArguments,
                                QStringLiteral("initSystemTray takes a map with title, toolTip and iconPath."));
        const QVariantMap args = arguments.toMap();
        QString title, toolTip, iconPath;
        if (!textMember(args, QStringLiteral("title"), &title) || !textMember(args, QStringLiteral("toolTip"), &toolTip)
            || !textMember(args, QStringLiteral("iconPath"), &iconPath))
            return result.error(kBadArguments, QStringLiteral("title, toolTip and iconPath must be text."));
        QImageReader reader(iconPath);
        // An empty path is refused explicitly; canRead also fails for a missing file or one in no
        // readable image format, and errorString supplies the reason.
        if (iconPath.isEmpty() || !reader.canRead())
            return result.error(
                QStringLiteral("bad-icon"),
                QStringLiteral("Cannot read the icon file \"%1\": %2").arg(iconPath, reader.errorString()));
        // A repeated initSystemTray reuses the existing icon and its connection, so there is one
        // icon per plug-in and each activation is reported once.
        if (!m_icon) {
            m_icon = new QSystemTrayIcon(this);
            connect(m_icon, &QSystemTrayIcon::activated, this, &TrayPlugin::onActivated);
        }
        // A StatusNotifierItem's title is the application's name (the host sets the same one).
        if (!title.isEmpty() && QCoreApplication::applicationName() != title)
            QCoreApplication::setApplicationName(title);
        m_icon->setIcon(QIcon(iconPath));
        m_icon->setToolTip(toolTip);
        m_icon->show();
        // Visibility can be false when no notification area exists; the call still succeeds and
        // the icon shows once one appears.
        result.success(m_icon->isVisible());
    }

    void setContextMenu(const QVariant &arguments, const engine::MethodResult &result)
    {
        if (!m_icon)
            return result.error(QStringLiteral("no-icon"),
                                QStringLiteral("setContextMenu needs the icon: call initSystemTray first."));
        // Non-map arguments become an invalid QVariant here, which fails the list check below with
        // the same error as a missing items entry.
        const QVariant items =
            isType(arguments, QMetaType::QVariantMap) ? arguments.toMap().value(QStringLiteral("items")) : QVariant();
        if (!isType(items, QMetaType::QVariantList))
            return result.error(kBadArguments, QStringLiteral("setContextMenu takes a map with \"items\", a list."));
        // The menu is built separately: on any bad item the unique_ptr deletes the partial menu
        // and the attached one stays untouched.
        auto menu = std::make_unique<QMenu>();
        int index = 0;
        for (const QVariant &item : items.toList()) {
            const QString problem = addItem(menu.get(), item);
            if (!problem.isEmpty())
                return result.error(kBadArguments, QStringLiteral("Menu item %1: %2").arg(index).arg(problem));
            ++index;
        }
        // The new menu is attached before the old one is dropped, so the icon never refers to a
        // menu scheduled for deletion.
        m_icon->setContextMenu(menu.get());
        dropMenu();
        // The QMenu has no parent, so m_menu now owns it until destroyIcon or the next
        // setContextMenu releases it.
        m_menu = menu.release();
        result.success();
    }

    // Adds one item; the problem in words when it cannot be read.
    QString addItem(QMenu *menu, const QVariant &item)
    {
        if (!isType(item, QMetaType::QVariantMap))
            return QStringLiteral("not a map");
        const QVariantMap map = item.toMap();
        QString kind, label;
        bool checked = false, enabled = true;
        if (!textMember(map, QStringLiteral("kind"), &kind))
            return QStringLiteral("\"kind\" must be text");
        // A separator ignores label, checked, enabled and key entirely.
        if (kind == QLatin1String("separator")) {
            menu->addSeparator();
            return {};
        }
        if (kind != QLatin1String("label") && kind != QLatin1String("checkbox"))
            return QStringLiteral("unknown kind \"%1\"").arg(kind);
        if (!textMember(map, QStringLiteral("label"), &label))
            return QStringLiteral("\"label\" must be text");
        if (!boolMember(map, QStringLiteral("checked"), false, &checked)
            || !boolMember(map, QStringLiteral("enabled"), true, &enabled))
            return QStringLiteral("\"checked\" and \"enabled\" must be true or false");
        // The key is sent back unchanged on click; an absent key is sent as an empty QVariant.
        const QVariant key = map.value(QStringLiteral("key"));
        if (!key.isNull() && !isInteger(key) && !isType(key, QMetaType::QString))
            return QStringLiteral("\"key\" must be an integer or text");
        QAction *action = menu->addAction(label);
        action->setEnabled(enabled);
        if (kind == QLatin1String("checkbox")) {
            action->setCheckable(true);
            action->setChecked(checked);
        }
        // The lambda captures key by value, so each action reports its own key long after this
        // function returns.
        connect(action, &QAction::triggered, this, [this, key] {
            m_channel.invokeMethod(QStringLiteral("onMenuItemClick"), QVariantMap{{QStringLiteral("key"), key}});
        });
        return {};
    }

    // With no menu, or with the menu already showing, this does nothing but still answers success.
    void popUpContextMenu(const engine::MethodResult &result)
    {
        // On an X tray the right button opens the menu by itself.
        if (m_menu && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
        result.success();
    }

    // Translates Qt activation reasons into the event names the application expects; Unknown and
    // any other reason are dropped without a call.
    void onActivated(QSystemTrayIcon::ActivationReason reason)
    {
        QString event;
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            event = QStringLiteral("click");
            break;
        case QSystemTrayIcon::DoubleClick:
            event = QStringLiteral("double-click");
            break;
        case QSystemTrayIcon::Context:
            event = QStringLiteral("right-click");
            break;
        case QSystemTrayIcon::MiddleClick:
            event = QStringLiteral("middle-click");
            break;
        default:
            return;
        }
        m_channel.invokeMethod(QStringLiteral("onTrayIconEvent"), QVariantMap{{QStringLiteral("event"), event}});
    }

    void destroyIcon()
    {
        // QPointer reads null once the icon is deleted, so a repeated destroy skips this block and
        // simply succeeds.
        if (m_icon) {
            m_icon->hide();
            // The icon is detached from the menu before the menu is handed to dropMenu.
            m_icon->setContextMenu(nullptr);
            delete m_icon;
        }
        dropMenu();
    }

    // Later: the old menu may be the one whose item was just chosen.
    void dropMenu()
    {
        if (m_menu)
            m_menu->deleteLater();
        // Cleared at once although deletion is deferred, so no later call can reach the dying
        // menu.
        m_menu = nullptr;
    }

    engine::MethodChannel m_channel;
    // Both QPointer fields become null when their object is deleted, which the checks in
    // setContextMenu, popUpContextMenu and destroyIcon rely on.
    QPointer<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
};

}  // namespace

void registerTrayPlugin(engine::PluginRegistrar *registrar)
{
    // A null registrar, or one without a messenger, registers nothing; otherwise the messenger
    // owns the new plug-in, not the caller.
    if (registrar && registrar->messenger())
        new TrayPlugin(registrar);
}
