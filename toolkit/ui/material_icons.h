#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The Material icon font (from the system's icon font package, carried as a resource), its
// outlined variant (same code points) and the code point of each icon name.
// QML: `Icons.family`, `Icons.outlinedFamily`, `Icons.glyph("settings")`.
class MaterialIcons : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QString outlinedFamily READ outlinedFamily CONSTANT)
public:
    explicit MaterialIcons(QObject *parent = nullptr);

    static QString family();
    static QString outlinedFamily();
    // The glyph of a named icon, or an empty text for an unknown name.
    Q_INVOKABLE static QString glyph(const QString &name);
    static bool has(const QString &name);

private:
    static const QHash<QString, char32_t> &codepoints();
};
