#pragma once

#include "update_status.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The update banner's state and every rule it shows: the bar (status or error message, colour,
// button or progress) and the forced-update dialog, opened once per forced state.
class UpdateBannerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool barVisible READ barVisible NOTIFY changed)
    Q_PROPERTY(bool isError READ isError NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QColor barColor READ barColor NOTIFY changed)
    Q_PROPERTY(QString iconName READ iconName NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(bool dialogShowing READ dialogShowing NOTIFY changed)
    Q_PROPERTY(QString dialogTitle READ dialogTitle CONSTANT)
    Q_PROPERTY(QString dialogText READ dialogText CONSTANT)
    Q_PROPERTY(QString dialogButtonLabel READ dialogButtonLabel NOTIFY changed)
    Q_PROPERTY(QString dialogError READ dialogError NOTIFY changed)
    Q_PROPERTY(QString dialogProgressText READ dialogProgressText NOTIFY changed)

public:
    explicit UpdateBannerState(QObject *parent = nullptr);
    ~UpdateBannerState() override;

    static QString statusMessage(UpdateStatus status);
    static QString statusButtonLabel(UpdateStatus status);
    // Fraction times 100, rounded to the nearest integer, halves away from zero.
    static int wholePercent(double fraction);

    bool barVisible() const;
    bool isError() const;
    QString message() const;
    QColor barColor() const;
    QString iconName() const;  // of the kit's icon font
    QString buttonLabel() const;
    bool downloading() const;
    QString percentText() const;

    bool dialogShowing() const { return m_dialogShowing; }
    QString dialogTitle() const { return QStringLiteral("Update required"); }
    QString dialogText() const
    {
        return QStringLiteral("This version is no longer supported. Please update to continue.");
    }
    QString dialogButtonLabel() const;
    QString dialogError() const;
    QString dialogProgressText() const;

    // The banner's and the dialog's button; not waited for.
    Q_INVOKABLE void performUpdate();
    // The dialog reports that it has closed, by whatever means.
    Q_INVOKABLE void dialogClosed();

signals:
    void changed();
    void openForcedDialog();
    void closeForcedDialog();

private:
    bool forcedShown() const;
    void rebuild();
    void maybeShowForcedDialog();

    bool m_dialogShowing = false;
    bool m_dialogPending = false;
    UpdateStatus m_dialogStatus = UpdateStatus::upToDate;
    QList<int> m_listeners;  // status, forceUpdate, downloadProgress, errorMessage
};
