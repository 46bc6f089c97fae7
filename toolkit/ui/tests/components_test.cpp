/*
 * Drives the kit's QML components in one shown window through mouse, keyboard and the
 * accessibility layer. Each test hands QML to load(), which swaps in a fresh root item under the
 * window's content item. Tests then look children up by objectName with item() or findItem() and
 * read the accessibility tree through accessible(), tree() and named(), each of which restarts
 * accessibility first. The clickables table feeds the data-driven action test, and the snack-bar
 * tests share the process-wide SnackBarQueue, so they clear it before and after.
 */
#include "ui/snack_bar_queue.h"
#include "ui/ui_theme.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

// Links the kit's static QML plugin so that `import Vantorel.Ui` resolves; initTestCase adds the
// qrc import path the module is found under.
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)

// The kit's components in a window (offscreen): keyboard and mouse use, accessible names, roles,
// states and actions, the snack-bar host, images and themed scopes.
class ComponentsTest : public QObject {
    Q_OBJECT

    QQmlEngine *engine = nullptr;
    // Created once in initTestCase and shown before any test runs, so clicks and accessible
    // rectangles map to real window positions.
    std::unique_ptr<QQuickWindow> window;
    // The current test's top item; each load() replaces it, and it is attached visually to the
    // window's content item rather than owned by it.
    std::unique_ptr<QQuickItem> root;

    // Returns the new root, or nullptr after logging the QML error, so callers wrap it in QVERIFY.
    QQuickItem *load(const QByteArray &body)
    {
        // The previous test's items are destroyed first, so lookups and the accessibility tree see
        // only the new content.
        root.reset();
        QQmlComponent c(engine);
        // Every body sits in a 600 by 400 Item with the Quick, Controls and kit imports; the URL
        // names the document in error messages.
        c.setData("import QtQuick\nimport QtQuick.Controls\nimport Vantorel.Ui\nItem { width: 600; height: 400\n" + body
                      + "\n}",
                  QUrl("file:///components_test.qml"));
        QObject *obj = c.create();
        if (!obj) {
            qWarning() << c.errorString();
            return nullptr;
        }
        // The wrapper is always an Item, so the cast yields the root; parenting it to the content
        // item is what puts it on screen.
        root.reset(qobject_cast<QQuickItem *>(obj));
        root->setParentItem(window->contentItem());
        return root.get();
    }
    // Searches the QObject tree under root by objectName and returns nullptr when nothing matches.
    QQuickItem *item(const char *name) { return root->findChild<QQuickItem *>(QString::fromLatin1(name)); }
    // Walks the visual tree (childItems) depth first, as an alternative to the QObject search in
    // item().
    static QQuickItem *findItem(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    // Gives the item's centre in scene coordinates, which QTest takes as window coordinates since
    // the content item sits at the window's origin.
    static QPoint centre(QQuickItem *i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }

    // The accessible object named `name` (not a label), found from the window as a screen reader would.
    QAccessibleInterface *accessible(const QString &name)
    {
        // As when a screen reader starts after the window is built.
        QAccessible::setActive(false);
        QAccessible::setActive(true);
        // Held in a std::function so the lambda can call itself; the search is depth first and
        // returns the first match.
        std::function<QAccessibleInterface *(QAccessibleInterface *)> find =
            [&](QAccessibleInterface *from) -> QAccessibleInterface * {
            // Static texts are skipped, so a label carrying the same words as its control is not
            // returned in the control's place.
            if (from->text(QAccessible::Name) == name && from->role() != QAccessible::StaticText)
                return from;
            for (int i = 0; i < from->childCount(); ++i) {
                if (QAccessibleInterface *found = find(from->child(i)))
                    return found;
            }
            return nullptr;
        };
        // Starts from the window's own interface, as a screen reader would.
        return find(QAccessible::queryAccessibleInterface(window.get()));
    }

    // Every object of the window's accessibility tree: role, name and description.
    struct Read {
        QAccessible::Role role;
        QString name;
        QString description;
    };
    // Returns a preorder list of every node, with the window's interface first.
    QList<Read> tree()
    {
        // Reset in the same way as accessible(), so the tree reflects items loaded since the last
        // read.
        QAccessible::setActive(false);
        QAccessible::setActive(true);
        QList<Read> out;
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *from) {
            out.append({from->role(), from->text(QAccessible::Name), from->text(QAccessible::Description)});
            for (int i = 0; i < from->childCount(); ++i)
                walk(from->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(window.get()));
        return out;
    }
    // The objects of the tree named `name`.
    QList<Read> named(const QString &name)
    {
        QList<Read> out;
        // Matches the name exactly and case-sensitively; an empty list means no node carries it.
        for (const Read &r : tree())
            if (r.name == name)
                out.append(r);
        return out;
    }

    // The kit's clickable controls: QML (the object `c` emits `signal` when the control named
    // `name` is clicked) and whether it is a check or radio that also offers Toggle.
    struct Clickable {
        const char *row;
        const char *qml;
        const char *name;
        const char *signal;
        bool checkable;
    };
    // `signal` holds SIGNAL() text, which QSignalSpy takes as a byte-array signature in the action
    // test; `checkable` must equal the accessible checkable state.
    static constexpr Clickable clickables[] = {
        {"FilledButton", "FilledButton { objectName: 'c'; text: 'Retry' }", "Retry", SIGNAL(clicked()), false},
        {"OutlinedButton", "OutlinedButton { objectName: 'c'; text: 'Cancel' }", "Cancel", SIGNAL(clicked()), false},
        {"TextButton", "TextButton { objectName: 'c'; text: 'Details' }", "Details", SIGNAL(clicked()), false},
        {"TonalButton", "TonalButton { objectName: 'c'; text: 'Open' }", "Open", SIGNAL(clicked()), false},
        {"IconButton", "IconButton { objectName: 'c'; iconName: 'refresh'; toolTip: 'Refresh' }", "Refresh",
         SIGNAL(clicked()), false},
        {"ExtendedFab", "ExtendedFab { objectName: 'c'; text: 'Choose channels'; iconName: 'tune' }", "Choose channels",
         SIGNAL(clicked()), false},
        {"AppBar back", "AppBar { objectName: 'c'; width: 400; title: 'Settings'; showBack: true }", "Back",
         SIGNAL(backRequested()), false},
        {"ListTile", "ListTile { objectName: 'c'; width: 300; title: 'Channel' }", "Channel", SIGNAL(clicked()), false},
        {"RadioTile", "RadioTile { objectName: 'c'; width: 300; title: 'Dark' }", "Dark", SIGNAL(chosen()), true},
        {"SwitchTile", "SwitchTile { objectName: 'c'; width: 300; title: 'Alert sound'; checked: true }", "Alert sound",
         SIGNAL(toggled(bool)), true},
        {"CheckboxTile", "CheckboxTile { objectName: 'c'; width: 300; title: 'Also alert me' }", "Also alert me",
         SIGNAL(toggled(bool)), true},
        {"SegmentedButton", "SegmentedButton { objectName: 'c'; segments: ['All time', 'Last 30 days'] }",
         "Last 30 days", SIGNAL(selected(int)), true},
    };

private slots:
    void initTestCase()
    {
        // The engine is parented to the test object, and the qrc path is where the kit's module is
        // found.
        engine = new QQmlEngine(this);
        engine->addImportPath("qrc:/qt/qml");
        window = std::make_unique<QQuickWindow>();
        window->resize(600, 400);
        window->show();
        // Tests click and read accessible rectangles, so the window must be exposed before any of
        // them runs.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QAccessible::setActive(true);
    }
    void cleanupTestCase()
    {
        // The root goes first, while the content item it is attached to still exists.
        root.reset();
        window.reset();
    }

    // Markup in remote text stays visible as characters in the plain-text components: no link to
    // follow, no bold; a bare Text (automatic format) reads the same text as rich text.
    void plainTextComponentsShowMarkupAsCharacters()
    {
        // A link and bold markup in one string; rendered as rich text it reads far shorter than
        // its raw characters.
        const QByteArray markup = "text: \"<a href='https://example.invalid/'>Channel</a> <b>Mossy Peak</b>\"";
        QVERIFY(load("Column {\n"
                     " PlainText { objectName: 'plainText'; "
                     + markup
                     + " }\n"
                       " PlainLabel { objectName: 'plainLabel'; "
                     + markup
                     + " }\n"
                       " Text { objectName: 'autoText'; "
                     + markup
                     + " }\n"
                       "}"));
        // Calls Text.linkAt 4 px in and halfway down; it returns an empty string where no link
        // sits.
        const auto linkAtStart = [](QQuickItem *text) {
            QString link;
            QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, 4),
                                      Q_ARG(qreal, text->height() / 2));
            return link;
        };
        QQuickItem *autoText = item("autoText");
        // The bare Text proves that automatic format turns the markup into a link at this point,
        // so the empty results below mean plain rendering, not a missed probe point.
        QCOMPARE(linkAtStart(autoText), QString("https://example.invalid/"));
        for (const char *name : {"plainText", "plainLabel"}) {
            QQuickItem *plain = item(name);
            QVERIFY2(linkAtStart(plain).isEmpty(), name);
            // Shown as characters, the tags make the text more than twice as wide as the rendered
            // words.
            QVERIFY2(plain->property("contentWidth").toReal() > autoText->property("contentWidth").toReal() * 2, name);
        }
    }

    void switchTileAsksForOtherValue()
    {
        QVERIFY(load("SwitchTile { objectName: 't'; width: 400; title: 'Alert sound'; subtitle: 'Alerts play a sound'; "
                     "checked: true }"));
        QQuickItem *tile = item("t");
        QSignalSpy toggled(tile, SIGNAL(toggled(bool)));
        // The click asks for the other value: a tile that is on sends toggled(false).
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(tile));
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.first().first().toBool(), false);
        QCOMPARE(tile->property("checked").toBool(), true);  // the owner decides
        // Focus with the Tab reason, then Space, must ask again through the keyboard.
        tile->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window.get(), Qt::Key_Space);
        QCOMPARE(toggled.count(), 2);
        // StrongFocus means the tile takes focus from both Tab and click.
        QCOMPARE(tile->property("focusPolicy").toInt(), int(Qt::StrongFocus));
    }

    void tilesAndButtonsHaveAccessibleNames()
    {
        QVERIFY(
            load("Column {\n"
                 " IconButton { objectName: 'ib'; iconName: 'refresh'; toolTip: 'Refresh' }\n"
                 " FilledButton { objectName: 'fb'; text: 'Retry'; iconName: 'refresh' }\n"
                 " RadioTile { objectName: 'rt'; width: 300; title: 'Dark'; selected: true }\n"
                 " CheckboxTile { objectName: 'ct'; width: 300; title: 'Also alert me for new videos'; checked: true\n"
                 "   Accessible.description: 'Mossy Peak Games: new videos' }\n"
                 " ExtendedFab { objectName: 'fab'; text: 'Choose channels'; iconName: 'tune' }\n"
                 "}"));
        // Object name and the accessible name each control must expose; the icon button's name
        // comes from its tool tip, the others' from their text or title.
        const std::pair<const char *, const char *> names[] = {{"ib", "Refresh"},
                                                               {"fb", "Retry"},
                                                               {"rt", "Dark"},
                                                               {"ct", "Also alert me for new videos"},
                                                               {"fab", "Choose channels"}};
        // Every control must be found by name and must take focus by Tab and by click.
        for (const auto &[object, name] : names) {
            QVERIFY2(accessible(QString::fromUtf8(name)), name);
            QCOMPARE(item(object)->property("focusPolicy").toInt(), int(Qt::StrongFocus));
        }
        // A description the owner gives a row reaches assistive tools.
        QCOMPARE(accessible("Also alert me for new videos")->text(QAccessible::Description),
                 QString("Mossy Peak Games: new videos"));
    }

    // An assistive tool's Press (and Toggle on checks and radios) does what a mouse click does,
    // nothing on a disabled control, and leaves a value the owner holds to the owner.
    void accessibleActionActsLikeClick_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("enabled");
        // Each table row yields two data rows (Press, enabled and disabled), or four when
        // checkable; for example, RadioTile gives 'RadioTile Press', 'RadioTile Press disabled',
        // 'RadioTile Toggle' and 'RadioTile Toggle disabled'.
        for (const Clickable &c : clickables) {
            QStringList actions{QAccessibleActionInterface::pressAction()};
            if (c.checkable)
                actions << QAccessibleActionInterface::toggleAction();
            for (const QString &action : actions) {
                for (bool enabled : {true, false}) {
                    QTest::addRow("%s %s%s", c.row, qPrintable(action), enabled ? "" : " disabled")
                        << QByteArray(c.qml) << QString::fromUtf8(c.name) << QByteArray(c.signal) << c.checkable
                        << action << enabled;
                }
            }
        }
    }
    void accessibleActionActsLikeClick()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, name);
        QFETCH(QByteArray, signal);
        QFETCH(bool, checkable);
        QFETCH(QString, action);
        QFETCH(bool, enabled);
        // The extra wrapper carries `enabled`; a disabled parent disables the control inside it.
        QVERIFY(load("Item { width: 600; height: 400; enabled: " + QByteArray(enabled ? "true" : "false") + "\n" + qml
                     + " }"));
        QQuickItem *emitter = item("c");
        QVERIFY(emitter);
        QAccessibleInterface *iface = accessible(name);
        // Even a disabled control must expose an action interface.
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(bool(iface->state().checkable), checkable);
        // Kept to prove that neither the click nor the action flips the value, which the owner
        // sets.
        const bool checkedBefore = iface->state().checked;
        // Only an enabled control has to list the action.
        if (enabled)
            QVERIFY2(iface->actionInterface()->actionNames().contains(action),
                     qPrintable(iface->actionInterface()->actionNames().join(',')));

        QSignalSpy spy(emitter, signal.constData());
        // The accessible rect is in screen coordinates; mapping it back clicks where a user would
        // see the control.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, window->mapFromGlobal(iface->rect().center()));
        QCOMPARE(spy.count(), enabled ? 1 : 0);
        // value(0) on an empty spy gives an empty list, so for a disabled control the action must
        // also emit nothing.
        const QList<QVariant> byClick = spy.value(0);
        spy.clear();
        iface->actionInterface()->doAction(action);
        QCOMPARE(spy.count(), enabled ? 1 : 0);
        // The arguments must match the click's: a SwitchTile that is on sends toggled(false) both
        // times.
        QCOMPARE(spy.value(0), byClick);
        QCOMPARE(bool(iface->state().checked), checkedBefore);
    }

    // Checks and radios show their role and value to assistive tools and follow the value the
    // owner sets.
    void checkStateIsExposed_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("on");
        QTest::addColumn<QVariant>("off");
        QTest::newRow("RadioTile") << QByteArray("RadioTile { objectName: 'c'; title: 'Dark'; selected: true }")
                                   << "Dark" << int(QAccessible::RadioButton) << QByteArray("selected")
                                   << QVariant(true) << QVariant(false);
        QTest::newRow("SwitchTile") << QByteArray("SwitchTile { objectName: 'c'; title: 'Alert sound'; checked: true }")
                                    << "Alert sound" << int(QAccessible::CheckBox) << QByteArray("checked")
                                    << QVariant(true) << QVariant(false);
        QTest::newRow("CheckboxTile") << QByteArray(
            "CheckboxTile { objectName: 'c'; title: 'Also alert me'; checked: true }")
                                      << "Also alert me" << int(QAccessible::CheckBox) << QByteArray("checked")
                                      << QVariant(true) << QVariant(false);
        // For SegmentedButton the node is the segment 'B', checked while currentIndex is 1 and
        // unchecked at 0.
        QTest::newRow("SegmentedButton") << QByteArray(
            "SegmentedButton { objectName: 'c'; segments: ['A', 'B']; currentIndex: 1 }")
                                         << "B" << int(QAccessible::RadioButton) << QByteArray("currentIndex")
                                         << QVariant(1) << QVariant(0);
    }
    void checkStateIsExposed()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, on);
        QFETCH(QVariant, off);
        QVERIFY(load(qml));
        QAccessibleInterface *iface = accessible(name);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QVERIFY(iface->state().checkable);
        QVERIFY(iface->state().checked);
        // Setting the owner's property must change the checked state live, with no reload, while
        // checkable stays set in both states.
        item("c")->setProperty(property, off);
        QVERIFY(!iface->state().checked);
        QVERIFY(iface->state().checkable);
        item("c")->setProperty(property, on);
        QVERIFY(iface->state().checked);
    }

    void busyButtonShowsProgressAndIgnoresClicks()
    {
        // With busy set and enabled false, the progress child shows and a click emits nothing.
        QVERIFY(load(
            "FilledButton { objectName: 'b'; text: 'Signing in…'; iconName: 'login'; busy: true; enabled: false }"));
        QQuickItem *b = item("b");
        // buttonProgress is found by objectName among the button's QObject children.
        QQuickItem *progress = b->findChild<QQuickItem *>("buttonProgress");
        QVERIFY(progress && progress->isVisible());
        QSignalSpy clicked(b, SIGNAL(clicked()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(b));
        QCOMPARE(clicked.count(), 0);
    }

    void textFieldErrorAndEnter()
    {
        QVERIFY(load("OutlinedTextField { objectName: 'f'; width: 300; label: 'Channel'; errorText: 'Bad'; "
                     "prefixIconName: 'alternate_email' }"));
        QQuickItem *f = item("f");
        QQuickItem *error = f->findChild<QQuickItem *>("errorText");
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->property("text").toString(), QString("Bad"));
        QSignalSpy accepted(f, SIGNAL(accepted()));
        f->forceActiveFocus();
        // Each byte of '@abc' becomes one key click sent to the focused field.
        for (char ch : QByteArray("@abc"))
            QTest::keyClick(window.get(), ch);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(f->property("text").toString(), QString("@abc"));
        QCOMPARE(accepted.count(), 1);
        // Clearing the error text hides the error line.
        f->setProperty("errorText", QString());
        QVERIFY(!error->isVisible());
    }

    void segmentedButtonReportsChoice()
    {
        QVERIFY(load("SegmentedButton { objectName: 's'; segments: ['All time', 'Last 30 days']; currentIndex: 0 }"));
        QQuickItem *s = item("s");
        QSignalSpy selected(s, SIGNAL(selected(int)));
        // segment1 is the second segment, reached through the visual tree; clicking it must report
        // index 1.
        QQuickItem *second = findItem(s, "segment1");
        QVERIFY(second);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(second));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toInt(), 1);
    }

    // What the kit shows is read out once, with a role that fits; glyphs stay out.
    void textsReachTheAccessibilityTree_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("description");
        QTest::newRow("PlainText") << QByteArray("PlainText { text: 'Hello plain text' }") << "Hello plain text"
                                   << int(QAccessible::StaticText) << QString();
        QTest::newRow("PlainLabel") << QByteArray("PlainLabel { text: 'Hello label' }") << "Hello label"
                                    << int(QAccessible::StaticText) << QString();
        QTest::newRow("heading") << QByteArray("PlainText { text: 'Channels'; Accessible.role: Accessible.Heading }")
                                 << "Channels" << int(QAccessible::Heading) << QString();
        QTest::newRow("app bar title") << QByteArray("AppBar { width: 400; title: 'Recent alerts' }") << "Recent alerts"
                                       << int(QAccessible::Heading) << QString();
        QTest::newRow("row") << QByteArray("ListTile { width: 300; clickable: false; title: 'Quiet Circuit'; "
                                           "subtitle: 'Upcoming stream' }")
                             << "Quiet Circuit" << int(QAccessible::ListItem) << "Upcoming stream";
        QTest::newRow("button") << QByteArray("FilledButton { text: 'Retry'; iconName: 'refresh' }") << "Retry"
                                << int(QAccessible::Button) << QString();
    }
    void textsReachTheAccessibilityTree()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, description);
        QVERIFY(load(qml));
        QList<Read> found;
        // named() lists every node with this text; only those of the expected role are counted.
        for (const Read &r : named(name)) {
            // Once: a text that its row or button reads is not read again as a text of its own.
            QVERIFY2(r.role == QAccessible::Role(role) || r.role != QAccessible::StaticText, qPrintable(name));
            if (r.role == QAccessible::Role(role))
                found.append(r);
        }
        // Exactly one node of the expected role, and it carries the expected description.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().description, description);
        // A description must not also appear as the name of a node of its own.
        if (!description.isEmpty())
            QVERIFY(named(description).isEmpty());
        // The icon font's glyphs (private-use code points) are never read out.
        for (const Read &r : tree())
            for (QChar c : r.name)
                QVERIFY2(c.category() != QChar::Other_PrivateUse, qPrintable(r.name));
    }

    // A snack bar that appears is an alert named by its text.
    void snackBarIsAnAlert()
    {
        // The queue is a process-wide singleton; clearing it before and after keeps bars from
        // other tests out.
        SnackBarQueue::instance().clear();
        QVERIFY(load("SnackBarHost {}"));
        // 60 s keeps the bar showing while the tree is read.
        SnackBarQueue::instance().show("Could not open email client", 60000);
        const QList<Read> found = named("Could not open email client");
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().role, QAccessible::AlertMessage);
        SnackBarQueue::instance().clear();
    }

    // A back end's whole reply as the error keeps to a few lines; all of it is the description.
    void longFieldErrorIsBounded()
    {
        // "No such channel. " is 17 characters; repeated 180 times it makes 3060 characters of
        // error.
        const QString longError = QString("No such channel. ").repeated(180);
        QVERIFY(load("OutlinedTextField { objectName: 'f'; width: 300; label: 'Channel' }"));
        QQuickItem *f = item("f");
        f->setProperty("errorText", longError);
        QQuickItem *error = f->findChild<QQuickItem *>("errorText");
        // The visible error stops at three lines and reports that it is truncated.
        QVERIFY(error->property("lineCount").toInt() <= 3);
        QVERIFY(error->property("truncated").toBool());
        // The field's height must stay under 136 px, which is 56 plus four 20 px lines.
        QVERIFY(f->implicitHeight() < 56 + 4 * 20);
        // The node named by the label, the first match in preorder, carries the whole error as its
        // description.
        QCOMPARE(named("Channel").value(0).description, longError);
    }

    // Enter acts as Space does on buttons; closing a sheet gives the focus back to its opener.
    void keyboardActsAndFocusReturns()
    {
        // The sheet is parented to the overlay and holds a focused button, so opening it pulls
        // focus off the opener.
        QVERIFY(load("FilledButton { objectName: 'open'; text: 'Open'; onClicked: sheet.open() }\n"
                     "ModalBottomSheet { id: sheet; objectName: 'sheet'; parent: Overlay.overlay\n"
                     "  FilledButton { objectName: 'inside'; text: 'Inside'; focus: true } }"));
        QQuickItem *open = item("open");
        QObject *sheet = root->findChild<QObject *>("sheet");
        open->forceActiveFocus();
        // Return on the focused button clicks it; QTRY waits out the opening.
        QTest::keyClick(window.get(), Qt::Key_Return);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(!open->hasActiveFocus());
        // Escape closes the sheet, and focus must come back to 'open' without the test setting it.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QTRY_VERIFY(open->hasActiveFocus());
        // Key_Enter is the keypad key, checked apart from Return.
        QTest::keyClick(window.get(), Qt::Key_Enter);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(open->hasActiveFocus());
    }

    void snackBarHostShowsOneAtATime()
    {
        SnackBarQueue::instance().clear();
        // The host's bar item starts hidden while the queue is empty.
        QVERIFY(load("SnackBarHost { objectName: 'host' }"));
        QQuickItem *bar = item("snackBar");
        QVERIFY(bar && !bar->isVisible());
        // 50 ms each, so the host moves on to the second bar and then hides within the QTRY wait.
        SnackBarQueue::instance().show("first", 50);
        SnackBarQueue::instance().show("second", 50);
        QVERIFY(bar->isVisible());
        // Showing is synchronous: the first text is in place before any timer fires.
        QCOMPARE(item("snackBarText")->property("text").toString(), QString("first"));
        QTRY_COMPARE(item("snackBarText")->property("text").toString(), QString("second"));
        QTRY_VERIFY(!bar->isVisible());
    }

    void pullToRefreshAsksOnceWhenPulledFarEnough()
    {
        // model: 0 leaves the list empty, so a downward drag pulls past its top.
        QVERIFY(load("ListView { id: list; objectName: 'list'; anchors.fill: parent; model: 0 }\n"
                     "PullToRefresh { objectName: 'ptr'; anchors.fill: parent; flickable: list }"));
        QQuickItem *ptr = item("ptr");
        QSignalSpy requested(ptr, SIGNAL(refreshRequested()));
        // Press at (300, 40), then 30 moves of 10 px, 16 ms apart: a 300 px pull that ends at y
        // 340.
        QPoint p(300, 40);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, p);
        for (int i = 0; i < 30; ++i) {
            p.ry() += 10;
            QTest::mouseMove(window.get(), p, 16);
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, p, 16);
        // One long pull must give one refreshRequested, not one per move.
        QTRY_COMPARE(requested.count(), 1);
    }

    void avatarFallsBackUnlessImageLoads()
    {
        // An 8 by 8 red PNG in a temporary directory that is removed when the test ends.
        QTemporaryDir dir;
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString file = dir.filePath("a.png");
        QVERIFY(image.save(file));
        QVERIFY(load("Column {\n"
                     " Avatar { objectName: 'none' }\n"
                     " Avatar { objectName: 'plainHttp'; source: 'http://127.0.0.1:1/a.png' }\n"
                     " Avatar { objectName: 'local'; source: '"
                     + QUrl::fromLocalFile(file).toEncoded()
                     + "' }\n"
                       "}"));
        // The first two are checked at once, with no wait; only the local file must reach loaded.
        QVERIFY(!item("none")->property("loaded").toBool());
        QVERIFY(!item("plainHttp")->property("loaded").toBool());
        QTRY_VERIFY(item("local")->property("loaded").toBool());
    }

    void scopeMakesTextReadableOnFixedSurface()
    {
        // The Theme singleton, looked up by its QML type id, supplies the base theme the outside
        // tile uses.
        auto *holder = engine->singletonInstance<ThemeHolder *>(qmlTypeId("Vantorel.Ui", 1, 0, "Theme"));
        QVERIFY(holder);
        // Only the first tile sits inside a scope with a fixed navy surface.
        QVERIFY(load("ThemeScope { surfaceColor: '#052156'; width: 300; height: 100\n"
                     " ListTile { objectName: 'inside'; width: 300; title: 'On navy' } }\n"
                     "ListTile { objectName: 'outside'; y: 200; width: 300; title: 'On page' }"));
        const QColor inside = item("inside")->findChild<QQuickItem *>("tileTitle")->property("color").value<QColor>();
        const QColor outside = item("outside")->findChild<QQuickItem *>("tileTitle")->property("color").value<QColor>();
        QCOMPARE(outside, holder->current()->data().onSurface);
        // Inside the scope the title must reach 4.5:1 contrast on navy, the WCAG AA level for
        // normal text.
        QVERIFY(contrastRatio(inside, QColor(0xFF052156)) >= 4.5);
    }
};

QTEST_MAIN(ComponentsTest)
#include "components_test.moc"
