#pragma once

#include "ui/ui_theme.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

// QML's view of the theme service: the current mode, the theme TarvikThemes gives for it, and
// setMode for the settings screen (started without waiting; a failure is logged).
class TarvikTheming : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QString modeName READ modeName NOTIFY modeChanged)
    Q_PROPERTY(UiTheme *theme READ theme NOTIFY modeChanged)
    Q_PROPERTY(QStringList modeNames READ modeNames CONSTANT)
public:
    enum Mode { Light, Dark, Classic, HighContrast };
    Q_ENUM(Mode)

    explicit TarvikTheming(QObject *parent = nullptr);
    ~TarvikTheming() override;

    int mode() const;
    QString modeName() const;
    UiTheme *theme() const;
    QStringList modeNames() const;

    Q_INVOKABLE void setMode(int mode);
    Q_INVOKABLE UiTheme *themeForMode(int mode) const;

signals:
    void modeChanged();

private:
    int m_listener = 0;
};
