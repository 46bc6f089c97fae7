/*
 * Registers the single UpdateService instance as a QML singleton. Its ownership is set to C++, so
 * the QML engine does not delete the shared instance it receives.
 */
#pragma once

#include "update_service.h"

#include <QJSEngine>
#include <QQmlEngine>

// UpdateService::instance as the QML singleton `UpdateService`.
struct UpdateServiceForeign {
    Q_GADGET
    QML_FOREIGN(UpdateService)
    QML_SINGLETON
    QML_NAMED_ELEMENT(UpdateService)
public:
    static UpdateService *create(QQmlEngine *, QJSEngine *)
    {
        UpdateService *service = &UpdateService::instance();
        QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
        return service;
    }
};
