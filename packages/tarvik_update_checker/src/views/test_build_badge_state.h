#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The test-build badge: shown while the running build is a test build.
class TestBuildBadgeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    explicit TestBuildBadgeState(QObject *parent = nullptr);
    ~TestBuildBadgeState() override;

    bool shown() const;
    QString text() const { return QStringLiteral("TEST BUILD"); }

signals:
    void shownChanged();

private:
    int m_listener = 0;
};
