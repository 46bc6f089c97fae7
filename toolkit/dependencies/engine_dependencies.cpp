/*
 * Stores a dependency holder as a dynamic property on a QML engine, and finds it again from the
 * engine or from any object that engine created.
 */
#include "dependencies/engine_dependencies.h"

#include <QQmlEngine>

namespace {
constexpr const char *kProperty = "_vantorelEngineDependencies";

QCoro::Task<VersionInfo> versionBlock() { co_return VersionInfo::current(); }
}  // namespace

EngineDependencies::EngineDependencies(QObject *parent) : QObject(parent), m_clock(&Clock::system()) {}

void EngineDependencies::setClock(const Clock *clock) { m_clock = clock ? clock : &Clock::system(); }

EngineDependencies::VersionReader EngineDependencies::versionReader() const
{
    return m_versionReader ? m_versionReader : versionBlockReader();
}

EngineDependencies::VersionReader EngineDependencies::versionBlockReader() { return &versionBlock; }

void EngineDependencies::setVersionReader(VersionReader reader) { m_versionReader = std::move(reader); }

void EngineDependencies::installOn(QQmlEngine *engine)
{
    // Stored as QObject*, so find() casts back with qobject_cast and gets nullptr if the property
    // holds some other object.
    engine->setProperty(kProperty, QVariant::fromValue(static_cast<QObject *>(this)));
}

EngineDependencies *EngineDependencies::find(const QQmlEngine *engine)
{
    return engine ? qobject_cast<EngineDependencies *>(engine->property(kProperty).value<QObject *>()) : nullptr;
}

EngineDependencies *EngineDependencies::find(const QObject *object)
{
    // qmlEngine() gives nullptr for an object not created by a QML engine, so such an object finds
    // no holder.
    return find(object ? qmlEngine(object) : nullptr);
}
