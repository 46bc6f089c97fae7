#pragma once

// What the last update check found. On desktop only upToDate and windowsUpdate are produced;
// the others belong to the update package's other platforms.
enum class UpdateStatus { upToDate, webRefresh, androidUpdate, appStoreUpdate, windowsUpdate };

// How an Android build would receive its updates; nothing on the desktop reads it.
enum class AndroidUpdateChannel { apk };
