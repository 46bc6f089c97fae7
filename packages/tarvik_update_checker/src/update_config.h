#pragma once

#include "update_status.h"

#include <QString>
#include <QUrl>

// The update checker's configuration, handed to UpdateService::init.
struct UpdateConfig {
    QString appId;           // folder "releases/<appId>" in the bucket, stem of the installer's name
    QString androidPackage;  // not used on the desktop
    QString appStoreId;      // used only by the App Store action
    AndroidUpdateChannel androidChannel = AndroidUpdateChannel::apk;
    QString storageBucket;

    // The stable and the test-build manifest. Throw StateError when the storage endpoint
    // setting ("storageUrl") is not an https (or loopback http) address.
    QUrl versionJsonUrl() const;
    QUrl testVersionJsonUrl() const;

    // The storage download endpoint + "/v0/b/<bucket>/o/<object path as one component>?alt=media".
    QUrl manifestUrl(const QString &objectPath) const;

    // The program's configuration: app id "vantorel", no App Store id, channel apk, package
    // identifier and bucket from the settings of the build.
    static UpdateConfig forThisProgram();

    bool operator==(const UpdateConfig &) const = default;
};

// Percent-encodes text as one URI component: everything but letters, digits and - _ . ! ~ * ' ( ).
QByteArray encodeUriComponent(const QString &text);
