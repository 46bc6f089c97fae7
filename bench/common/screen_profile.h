#pragma once

// The private profile of a benchmark that shows the application's screens (header only): the
// Material style, a temporary cache folder and settings store, and test watch pages.

#include "build_settings/build_settings.h"
#include "settings/settings_store.h"

#include <QJsonObject>
#include <QQuickStyle>
#include <QTemporaryDir>

namespace bench {

class ScreenProfile {
public:
    ScreenProfile()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
        SettingsStore::setInstancePath(m_home.filePath(QStringLiteral("settings.json")));
        BuildSettings::setInstance(QJsonObject{{"youtubeWatchUrl", "https://yt.example.invalid"},
                                               {"productWatchUrl", "https://watch.example.invalid"}});
    }

private:
    QTemporaryDir m_home;
};

}  // namespace bench
