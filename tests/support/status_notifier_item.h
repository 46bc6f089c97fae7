#pragma once

// Test helper: readers of what a StatusNotifierItem publishes over D-Bus, its tool tip and its
// com.canonical.dbusmenu layout.

#include <QDBusArgument>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The title of a tool tip, (sa(iiay)ss): icon name, pixmaps, title, description.
QString toolTipTitle(const QVariant &value);

// One entry of a dbusmenu layout, (ia{sv}av), with its children.
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;

    bool isVisible() const;
    bool isEnabled() const;
    QString label() const;
    // "label", "[x] label", "[ ] label" or "---".
    QString describe() const;
};

MenuNode readMenuNode(const QDBusArgument &arg);
