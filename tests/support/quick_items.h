#pragma once

// Qt Quick pieces of the tests (header only: a test that includes it links Qt Quick): the items of
// one type under an item, and an object made from QML text.

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

#include <memory>

// Items of type T in the visual tree under item, item itself included.
template <typename T>
QList<T *> itemsOf(QQuickItem *item)
{
    QList<T *> out;
    if (auto *t = qobject_cast<T *>(item))
        out << t;
    for (QQuickItem *child : item->childItems())
        out << itemsOf<T>(child);
    return out;
}

// The object the QML text `qml` describes, made in `engine` with the application's modules
// (qrc:/qt/qml) on its import path; null, with every error logged, when it could not be made.
inline std::unique_ptr<QObject> createFromQml(QQmlEngine &engine, const QByteArray &qml)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        for (const auto &e : component.errors())
            qWarning() << e.toString();
    }
    return root;
}
