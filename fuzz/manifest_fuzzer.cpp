// Release manifests (version.json): the parse of the update service, RemoteVersionInfo's reader,
// and the version rules applied to what it read.

#include "fuzz_support.h"

#include "remote_version_info.h"
#include "update_service.h"

#include <QJsonDocument>

// The update service's rules are private; this friend reaches them.
struct UpdateServiceTestAccess {
    static void apply(const RemoteVersionInfo &remote)
    {
        for (const auto &[version, build] :
             {std::pair{QStringLiteral("1.0.5"), qint64(13)}, std::pair{QStringLiteral("0.0.0-rc.1+7"), qint64(0)}}) {
            UpdateService::LocalIdentity local;
            local.version = version;
            local.buildNumber = build;
            (void)UpdateService::compare(remote, local);
            (void)UpdateService::isOutdated(remote.version, remote.windowsBuildNumber, version, build);
            (void)UpdateService::cmpSemver(remote.version, version);
        }
        (void)UpdateService::parseInt(remote.version);
        (void)UpdateService::pickNewest(remote, remote);
        (void)UpdateService::pickNewest(std::nullopt, remote);
    }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return 0;  // refused before the reader, as the service does
    fuzz::read([&] { UpdateServiceTestAccess::apply(RemoteVersionInfo::fromJson(doc.object())); });
    return 0;
}
