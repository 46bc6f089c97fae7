/*
 * Keeps a stack of RouterEntry values and changes it in response to start, go, push, pushPage, pop
 * and refresh. Every routed location first passes through resolve, which follows the redirect
 * hook. A resolved location that differs from the one asked for replaces the whole stack instead
 * of being pushed. Signals are emitted only after m_stack has changed, so handlers read the new
 * state. Entry ids come from one counter shared by routed and pathless entries.
 */
#include "router/router.h"

#include "diagnostics/diagnostics.h"

#include <QUrl>

using namespace Qt::StringLiterals;

Router::Router(QList<Route> routes, QString initialLocation, Redirect redirect, QObject *parent)
    : QObject(parent), m_routes(std::move(routes)), m_initial(std::move(initialLocation)),
      m_redirect(std::move(redirect))
{
}

// Cuts at whichever of '?' or '#' comes first: "/a#t?x" gives "/a", and "" gives "".
QString Router::pathOf(const QString &location)
{
    qsizetype end = location.size();
    for (QChar stop : {u'?', u'#'}) {
        const qsizetype at = location.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    return location.left(end);
}

// Compares the path part to each route exactly, with no prefix or parameter matching; the first
// equal route in table order wins.
std::optional<Route> Router::match(const QString &location) const
{
    const QString path = pathOf(location);
    for (const Route &route : m_routes) {
        if (route.path == path)
            return route;
    }
    return std::nullopt;
}

QString Router::resolve(const QString &location) const
{
    QString current = location;
    if (!m_redirect)
        return current;
    // The hook is called at most redirectLimit + 1 times. With a limit of 5 and a hook that
    // alternates /a→/b, /b→/a, there are six calls and the result is "/a".
    for (int hop = 0; hop <= redirectLimit; ++hop) {
        const std::optional<QString> next = m_redirect(RouterState{current, pathOf(current)});
        // Compares the whole location, query included, so a hook that turns "/a" into "/a?x"
        // counts as a redirect.
        if (!next || *next == current)
            return current;
        current = *next;
    }
    diagnostics::log(lcRouter(), u"Router: more than "_s + QString::number(redirectLimit) + u" redirects from "_s
                                     + location + u"; showing "_s + current);
    return current;
}

RouterEntry Router::entryFor(const QString &location)
{
    RouterEntry entry;
    entry.location = location;
    // Ids start at 1 and never repeat within a router.
    entry.id = ++m_nextId;
    // A location with no route still gets an entry, with an empty page, so the view can show it.
    if (const auto route = match(location)) {
        entry.page = route->page;
        diagnostics::debug(lcRouter(), u"Router: "_s + location + u" shows "_s + entry.page.toString());
    } else
        diagnostics::log(lcRouter(), u"Router: no route for "_s + location);
    return entry;
}

QVariantMap Router::toMap(const RouterEntry &entry)
{
    return {{u"location"_s, entry.location},
            {u"page"_s, entry.page},
            {u"properties"_s, entry.properties},
            {u"id"_s, entry.id}};
}

QVariantList Router::stackEntries() const
{
    QVariantList out;
    for (const RouterEntry &e : m_stack)
        out << toMap(e);
    return out;
}

QString Router::location() const
{
    // The location being shown: that of the topmost page that has one.
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (!it->location.isEmpty())
            return it->location;
    }
    return {};
}

void Router::replaceWith(const QString &location)
{
    // The stack becomes a single entry; stackReplaced is emitted before the general stackChanged.
    m_stack = {entryFor(location)};
    emit stackReplaced();
    emit stackChanged();
}

void Router::start()
{
    if (m_started)
        return;
    m_started = true;
    replaceWith(resolve(m_initial));
}

void Router::go(const QString &location)
{
    // Marking the router started here makes a later start() a no-op.
    m_started = true;
    replaceWith(resolve(location));
}

void Router::push(const QString &location)
{
    // Before start there is no bottom page, so push builds the stack from scratch as go would.
    if (!m_started) {
        go(location);
        return;
    }
    const QString target = resolve(location);
    // Any redirect replaces the stack, even one that only adds a query.
    if (target != location) {
        replaceWith(target);
        return;
    }
    m_stack.append(entryFor(target));
    emit entryPushed(toMap(m_stack.last()));
    emit stackChanged();
}

void Router::pushPage(const QUrl &page, const QVariantMap &properties)
{
    RouterEntry entry;
    entry.page = page;
    entry.properties = properties;
    entry.id = ++m_nextId;
    m_stack.append(entry);
    emit entryPushed(toMap(entry));
    emit stackChanged();
}

bool Router::pop()
{
    // The bottom entry is never removed; for a stack of zero or one entries, nothing is emitted.
    if (m_stack.size() <= 1)
        return false;
    m_stack.removeLast();
    emit entryPopped();
    emit stackChanged();
    return true;
}

void Router::refresh()
{
    if (!m_started)
        return;
    // Pathless pages have an empty location, so the redirect is judged on the routed entry beneath
    // them.
    const QString shown = location();
    const QString target = resolve(shown);
    // An unchanged target keeps the whole stack, pathless pages included.
    if (target != shown)
        replaceWith(target);
}
