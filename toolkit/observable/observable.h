#pragma once

#include <QList>
#include <QSet>

#include <functional>
#include <map>

namespace observable_detail {
template <typename T>
bool same(const T &a, const T &b)
{
    return a == b;
}
// A list counts as changed only when another list object is stored.
template <typename T>
bool same(const QList<T> &a, const QList<T> &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}
// Sets are always replaced, never changed in place: every store is a change.
template <typename T>
bool same(const QSet<T> &, const QSet<T> &)
{
    return false;
}
}  // namespace observable_detail

// One value with change listeners; listeners run only when a store changes the value.
template <typename T>
class Observable {
public:
    using Listener = std::function<void(const T &)>;

    explicit Observable(T initial = T{}) : m_value(std::move(initial)) {}
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;

    const T &value() const { return m_value; }
    const T &operator()() const { return m_value; }

    void set(T value)
    {
        if (observable_detail::same(m_value, value))
            return;
        m_value = std::move(value);
        // Copy: a listener may add or remove listeners.
        const auto listeners = m_listeners;
        for (const auto &[id, listener] : listeners) {
            if (m_listeners.count(id))
                listener(m_value);
        }
    }

    int addListener(Listener listener)
    {
        const int id = ++m_nextId;
        m_listeners.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(int id) { m_listeners.erase(id); }
    int listenerCount() const { return int(m_listeners.size()); }

private:
    T m_value;
    std::map<int, Listener> m_listeners;
    int m_nextId = 0;
};
