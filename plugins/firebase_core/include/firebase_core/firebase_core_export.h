/*
 * Exports the plug-in's symbols while it builds and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(FIREBASE_CORE_PLUGIN_BUILDING)
#define FIREBASE_CORE_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define FIREBASE_CORE_PLUGIN_EXPORT Q_DECL_IMPORT
#endif
