#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

// One entry of the route table: a top-level path and the QML page shown for it.
struct Route {
    QString path;
    QUrl page;
};

// What the redirect hook is given.
struct RouterState {
    QString location;         // as asked for, query included ("/login?x=1")
    QString matchedLocation;  // its path part ("/login")
};

// A page on the stack: a routed location, or a page pushed without a path.
struct RouterEntry {
    QString location;  // empty for a page without a path
    QUrl page;         // empty when the location matches no route
    QVariantMap properties;
    int id = 0;
};

// A small declarative router: a route table, an initial location, a redirect hook consulted on
// every navigation and whenever refresh() is called, and a page stack (push, pop, and a
// replaced stack whenever the hook names another path). A RouterView shows the stack.
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("configured in C++")
    Q_PROPERTY(QString location READ location NOTIFY stackChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)
    Q_PROPERTY(bool started READ started NOTIFY stackChanged)
public:
    using Redirect = std::function<std::optional<QString>(const RouterState &)>;
    static constexpr int redirectLimit = 5;

    Router(QList<Route> routes, QString initialLocation, Redirect redirect = {}, QObject *parent = nullptr);

    const QList<Route> &routes() const { return m_routes; }
    QString initialLocation() const { return m_initial; }

    // Shows the initial location (after the redirect). Later calls do nothing.
    Q_INVOKABLE void start();
    // Replaces the whole stack with `location` (after the redirect).
    Q_INVOKABLE void go(const QString &location);
    // Pushes `location`; when the redirect names another path the stack is replaced instead.
    Q_INVOKABLE void push(const QString &location);
    // Pushes a page that has no path; the redirect is not consulted.
    Q_INVOKABLE void pushPage(const QUrl &page, const QVariantMap &properties = {});
    // Removes the top page; the bottom page stays. Returns whether a page was removed.
    Q_INVOKABLE bool pop();
    // Applies the redirect again to the location being shown.
    Q_INVOKABLE void refresh();

    bool started() const { return m_started; }
    QString location() const;
    int depth() const { return int(m_stack.size()); }
    bool canPop() const { return m_stack.size() > 1; }
    const QList<RouterEntry> &stack() const { return m_stack; }
    // The stack for QML: maps with "location", "page", "properties", "id".
    Q_INVOKABLE QVariantList stackEntries() const;

    static QString pathOf(const QString &location);
    std::optional<Route> match(const QString &location) const;

signals:
    void stackChanged();
    // The whole stack was replaced (RouterView rebuilds its pages).
    void stackReplaced();
    // One entry was added on top / the top entry was removed.
    void entryPushed(const QVariantMap &entry);
    void entryPopped();

private:
    // The location to show in place of `location`, after following redirects.
    QString resolve(const QString &location) const;
    RouterEntry entryFor(const QString &location);
    void replaceWith(const QString &location);
    static QVariantMap toMap(const RouterEntry &entry);

    QList<Route> m_routes;
    QString m_initial;
    Redirect m_redirect;
    QList<RouterEntry> m_stack;
    bool m_started = false;
    int m_nextId = 0;
};
