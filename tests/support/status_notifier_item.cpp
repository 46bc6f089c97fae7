/*
 * Decodes two D-Bus structures that a status notifier item publishes. From the tool tip it keeps
 * only the title; a menu layout is read recursively into MenuNode trees, whose helpers return a
 * property's value or a default.
 */
#include "support/status_notifier_item.h"

#include <QDBusVariant>

QString toolTipTitle(const QVariant &value)
{
    // QDBusArgument reads strictly in order, so the icon name and every pixmap (width, height,
    // bytes) are read and dropped to reach the title.
    const QDBusArgument arg = value.value<QDBusArgument>();
    QString iconName, title, description;
    arg.beginStructure();
    arg >> iconName;
    arg.beginArray();
    while (!arg.atEnd()) {
        int w = 0, h = 0;
        QByteArray data;
        arg.beginStructure();
        arg >> w >> h >> data;
        arg.endStructure();
    }
    arg.endArray();
    arg >> title >> description;
    arg.endStructure();
    return title;
}

bool MenuNode::isVisible() const { return properties.value(QStringLiteral("visible"), true).toBool(); }

bool MenuNode::isEnabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }

QString MenuNode::label() const { return properties.value(QStringLiteral("label")).toString(); }

QString MenuNode::describe() const
{
    // A checkmark item shows "[x] " only for toggle-state 1; any other or missing state gives "[ ]
    // ".
    if (properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
        return QStringLiteral("---");
    QString text = label();
    if (properties.value(QStringLiteral("toggle-type")).toString() == QLatin1String("checkmark"))
        text.prepend(properties.value(QStringLiteral("toggle-state")).toInt() == 1 ? QStringLiteral("[x] ")
                                                                                   : QStringLiteral("[ ] "));
    return text;
}

MenuNode readMenuNode(const QDBusArgument &arg)
{
    MenuNode node;
    arg.beginStructure();
    arg >> node.id >> node.properties;
    arg.beginArray();
    // Each child is a variant wrapping its own (ia{sv}av) structure, which is unwrapped and read
    // by recursion.
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        node.children << readMenuNode(child.variant().value<QDBusArgument>());
    }
    arg.endArray();
    arg.endStructure();
    return node;
}
