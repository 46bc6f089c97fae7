#pragma once

#include <QString>

// The identity carried by the running program's version block (a resource of the host).
struct VersionInfo {
    QString companyName;
    QString productName;
    QString internalName;    // the package name
    QString productVersion;  // version "+" build number, e.g. "1.0.5+13"
    QString version;         // "1.0.5"
    QString buildNumber;     // "13"

    // Reads ":/vantorel/version_block.json"; throws StateError when the block is missing or unreadable.
    static VersionInfo current();
};
