/*
 * Wraps the tray channel. Outgoing calls are invoke() calls with argument maps, and incoming calls
 * reach one handler that forwards icon events and menu clicks. setContextMenu sends each item with
 * its index as its key and then keeps the list, so a click's key indexes m_menu to find its
 * onClick.
 */
#include "core/tray/tray_icon.h"

#include <QVariantMap>

namespace {
// Label is also the fallback for any value the switch does not name.
QString kindName(TrayMenuItem::Kind kind)
{
    switch (kind) {
    case TrayMenuItem::Kind::checkbox:
        return QStringLiteral("checkbox");
    case TrayMenuItem::Kind::separator:
        return QStringLiteral("separator");
    case TrayMenuItem::Kind::label:
        break;
    }
    return QStringLiteral("label");
}
}  // namespace

TrayIcon::TrayIcon(engine::Messenger *messenger) : m_channel(QStringLiteral("vantorel/tray"), messenger)
{
    m_channel.setHandler([this](const QString &method, const QVariant &arguments) -> QVariant {
        const QVariantMap args = arguments.toMap();
        if (method == QLatin1String("onTrayIconEvent")) {
            if (m_eventHandler)
                m_eventHandler(args.value(QStringLiteral("event")).toString());
        } else if (method == QLatin1String("onMenuItemClick")) {
            bool ok = false;
            const int key = args.value(QStringLiteral("key")).toInt(&ok);
            // The key is checked against the list as last stored; a non-numeric, negative or
            // out-of-range key, or an item without an action, is ignored.
            if (ok && key >= 0 && key < m_menu.size() && m_menu[key].onClick) {
                // Copy: the action may replace the menu.
                const std::function<void()> action = m_menu[key].onClick;
                action();
            }
        }
        return {};
    });
}

// Removes the handler, whose lambda captures this.
TrayIcon::~TrayIcon() { m_channel.setHandler({}); }

QCoro::Task<bool> TrayIcon::isAvailable()
{
    const QVariant value = co_await m_channel.invoke(QStringLiteral("isAvailable"));
    co_return value.toBool();
}

QCoro::Task<> TrayIcon::initSystemTray(QString title, QString toolTip, QString iconPath)
{
    QVariantMap args;
    args.insert(QStringLiteral("title"), title);
    args.insert(QStringLiteral("toolTip"), toolTip);
    args.insert(QStringLiteral("iconPath"), iconPath);
    co_await m_channel.invoke(QStringLiteral("initSystemTray"), args);
}

QCoro::Task<> TrayIcon::setContextMenu(QList<TrayMenuItem> items)
{
    QVariantList list;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QVariantMap item;
        item.insert(QStringLiteral("kind"), kindName(items[i].kind));
        // Separators get no key, and their onClick is empty, so a key that points at one does
        // nothing.
        if (items[i].kind != TrayMenuItem::Kind::separator) {
            item.insert(QStringLiteral("label"), items[i].label);
            item.insert(QStringLiteral("enabled"), items[i].enabled);
            // The key is the item's index: the third item gets key 2, which the click handler then
            // looks up in m_menu.
            item.insert(QStringLiteral("key"), int(i));
        }
        if (items[i].kind == TrayMenuItem::Kind::checkbox)
            item.insert(QStringLiteral("checked"), items[i].checked);
        list.append(item);
    }
    QVariantMap args;
    args.insert(QStringLiteral("items"), list);
    co_await m_channel.invoke(QStringLiteral("setContextMenu"), args);
    // m_menu changes only after invoke returns; if it throws, clicks keep resolving against the
    // previous list.
    m_menu = std::move(items);
}

QCoro::Task<> TrayIcon::popUpContextMenu() { co_await m_channel.invoke(QStringLiteral("popUpContextMenu")); }

QCoro::Task<> TrayIcon::destroy()
{
    co_await m_channel.invoke(QStringLiteral("destroy"));
    // After destroy, every menu click finds no item.
    m_menu.clear();
}
