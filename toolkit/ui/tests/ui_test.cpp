/*
 * Checks the theme, scope and icon types and the snack-bar queue directly in C++, with no window
 * or QML document. The theme tests build UiTheme from a changed fallback UiThemeData and read it
 * back through the meta-object's properties. The scope tests follow ThemeScope and ThemeHolder
 * from a base theme to a derived one. The queue test drives the shared SnackBarQueue singleton
 * through show, replace, dismiss and clear.
 */
#include "ui/material_icons.h"
#include "ui/snack_bar_queue.h"
#include "ui/ui_theme.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

// The kit's theme object, scopes on fixed surfaces, icons and the snack-bar queue.
class UiTest : public QObject {
    Q_OBJECT
private slots:
    void themeObjectIsReadOnly()
    {
        UiThemeData d = UiThemeData::fallback();
        d.primary = QColor::fromRgba(0xFF123456);
        // Size 22, weight 700, black, letter spacing 0.5: the font carries size, weight and
        // spacing, while the colour goes to a separate titleLargeColor property.
        d.titleLarge = {22, 700, QColor(Qt::black), 0.5};
        UiTheme theme(d);
        QCOMPARE(theme.property("primary").value<QColor>(), QColor::fromRgba(0xFF123456));
        QCOMPARE(theme.property("titleLarge").value<QFont>().pixelSize(), 22);
        // Weight 700 is QFont::Bold.
        QCOMPARE(theme.property("titleLarge").value<QFont>().weight(), QFont::Bold);
        QCOMPARE(theme.property("titleLarge").value<QFont>().letterSpacing(), 0.5);
        QCOMPARE(theme.property("titleLargeColor").value<QColor>(), QColor(Qt::black));
        QCOMPARE(theme.property("name").toString(), d.name);
        // setProperty returns false on a property with no WRITE, and the value must stay as built.
        QVERIFY(!theme.setProperty("primary", QColor(Qt::red)));
        QCOMPARE(theme.property("primary").value<QColor>(), QColor::fromRgba(0xFF123456));
    }

    // Every field of the theme data is a property of the QML object, with the data's value.
    void themeObjectShowsEveryField()
    {
        UiThemeData d = UiThemeData::fallback();
        d.cardRadius = 7.5;
        d.textButtonLabelWeight = 600;
        // Only three values are given; the remaining member keeps its default.
        d.labelSmall = {9, 300, QColor::fromRgba(0xFF445566)};
        const UiTheme theme(d);
        const QMetaObject *meta = theme.metaObject();
// Expands once per field of each X-macro list, comparing the property of the same name with the
// data's value.
#define CHECK_FIELD(field) QCOMPARE(theme.property(#field).value<decltype(d.field)>(), d.field);
        UI_THEME_COLORS(CHECK_FIELD)
        UI_THEME_REALS(CHECK_FIELD)
        UI_THEME_INTS(CHECK_FIELD)
#undef CHECK_FIELD
#define CHECK_STYLE(style)                                                                                             \
    QCOMPARE(theme.property(#style).value<QFont>(), UiTheme::fontOf(d, d.style));                                      \
    QCOMPARE(theme.property(#style "Color").value<QColor>(), d.style.color);
        UI_THEME_TEXT_STYLES(CHECK_STYLE)
#undef CHECK_STYLE
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            // The loop starts at propertyOffset, so QObject's objectName is skipped; each theme
            // property must be CONSTANT and have no setter.
            QVERIFY2(meta->property(i).isConstant(), meta->property(i).name());
            QVERIFY2(!meta->property(i).isWritable(), meta->property(i).name());
        }
    }

    void fixedSurfaceKeepsReadableAndReplacesUnreadable()
    {
        UiThemeData light = UiThemeData::fallback();  // black text
        // Black on this navy falls below 4.5:1, so onFixedSurface must replace every text colour
        // checked below.
        const QColor navy(0xFF052156);
        const UiThemeData onNavy = UiThemeData::onFixedSurface(light, navy);
        QVERIFY(contrastRatio(onNavy.onSurface, navy) >= 4.5);
        QVERIFY(contrastRatio(onNavy.mutedText, navy) >= 4.5);
        QVERIFY(contrastRatio(onNavy.bodyMedium.color, navy) >= 4.5);
        // The derived data's surface becomes the fixed colour.
        QCOMPARE(onNavy.surface, navy);
        UiThemeData dark = light;
        dark.onSurface = QColor::fromRgba(0xFFE3E2E6);  // already readable: kept
        // A colour that is already readable on navy comes back unchanged.
        QCOMPARE(UiThemeData::onFixedSurface(dark, navy).onSurface, QColor::fromRgba(0xFFE3E2E6));
    }

    void scopeGivesOneDerivedThemePerBase()
    {
        UiTheme base(UiThemeData::fallback());
        ThemeScope scope;
        QCOMPARE(scope.themeFor(&base), &base);  // no surface colour: the base itself
        scope.setSurfaceColor(QColor::fromRgba(0xFF052156));
        // With a surface colour set, a derived theme is built and cached, so the second call
        // returns the same pointer.
        UiTheme *derived = scope.themeFor(&base);
        QVERIFY(derived && derived != &base);
        QCOMPARE(scope.themeFor(&base), derived);
        // A child of the scope resolves to the derived theme, while an item outside any scope gets
        // the base.
        QQuickItem child(&scope);
        ThemeHolder holder;
        QCOMPARE(holder.of(&child, &base), derived);
        QQuickItem outside;
        QCOMPARE(holder.of(&outside, &base), &base);
        // With nothing set, current() is the fallback theme.
        QCOMPARE(holder.current(), ThemeHolder::fallbackTheme());
    }

    void iconsUsedByTheScreensExist()
    {
        QVERIFY(!MaterialIcons::family().isEmpty());
        for (const char *name : {"arrow_back",
                                 "refresh",
                                 "history",
                                 "subscriptions",
                                 "settings",
                                 "tune",
                                 "add",
                                 "notifications_active",
                                 "login",
                                 "logout",
                                 "person",
                                 "insights",
                                 "alternate_email",
                                 "send",
                                 "error",
                                 "error_outline",
                                 "playlist_add",
                                 "sensors",
                                 "schedule",
                                 "ondemand_video",
                                 "notifications",
                                 "play_circle_outline",
                                 "play_arrow",
                                 "check",
                                 "mail",
                                 "help_outline",
                                 "volume_up",
                                 "volume_off",
                                 "toggle_on",
                                 "bolt",
                                 "desktop_windows",
                                 "power_settings_new",
                                 "dock",
                                 "apps",
                                 "live_tv"}) {
            // Each icon a screen uses must map to at least one character.
            QVERIFY2(MaterialIcons::has(QString::fromLatin1(name)), name);
            QCOMPARE(MaterialIcons::glyph(QString::fromLatin1(name)).size() >= 1, true);
        }
        // settings is the single code point U+E8B8; an unknown name gives an empty string rather
        // than a fallback glyph.
        QCOMPARE(MaterialIcons::glyph("settings"), QString(QChar(0xe8b8)));
        QCOMPARE(MaterialIcons::glyph("no_such_icon"), QString());
    }

    void outlinedVariantDrawsTheSameCodePoints()
    {
        const QString outlined = MaterialIcons::outlinedFamily();
        QCOMPARE(outlined, QStringLiteral("Material Icons Outlined"));
        QVERIFY(outlined != MaterialIcons::family());
        QFont font(outlined);
        font.setPixelSize(24);
        const QFontMetrics metrics(font);
        QCOMPARE(QFontInfo(font).family(), outlined);  // loaded, not a substitute
        for (const char *name : {"upload", "schedule", "sensors"}) {
            const QString glyph = MaterialIcons::glyph(QString::fromLatin1(name));
            // Checks the first code point of each named glyph against the outlined font.
            QVERIFY2(metrics.inFontUcs4(glyph.toUcs4().value(0)), name);
        }
    }

    void snackBarsOneAtATime()
    {
        // The singleton is shared with every other caller in the process, so it is cleared first.
        SnackBarQueue &q = SnackBarQueue::instance();
        q.clear();
        QSignalSpy changed(&q, &SnackBarQueue::currentChanged);
        q.show("first", 4000);
        q.show("second", 1000);
        QVERIFY(q.active());
        QCOMPARE(q.text(), QString("first"));
        QCOMPARE(q.durationMs(), 4000);
        // 'second' waits while 'first' shows.
        QCOMPARE(q.pendingCount(), 1);
        q.dismissCurrent();
        QCOMPARE(q.text(), QString("second"));
        QCOMPARE(q.durationMs(), 1000);
        q.dismissCurrent();
        QVERIFY(!q.active());
        // Three changes: 'first' shown, 'second' shown, and the last dismiss emptying the queue.
        QCOMPARE(changed.count(), 3);
        // A bar in place of the one showing: the waiting ones keep their turn after it.
        q.show("showing", 4000);
        q.show("waiting", 2000);
        // 'showing' is dropped, 'instead' takes its place and 'waiting' stays queued.
        q.replaceCurrent("instead", 900);
        QCOMPARE(q.text(), QString("instead"));
        QCOMPARE(q.durationMs(), 900);
        QCOMPARE(q.pendingCount(), 1);
        q.replaceCurrent("instead again", 900);
        QCOMPARE(q.text(), QString("instead again"));
        QCOMPARE(q.pendingCount(), 1);
        q.dismissCurrent();
        QCOMPARE(q.text(), QString("waiting"));
        q.dismissCurrent();
        QVERIFY(!q.active());
        // Nothing is showing or waiting here, so the bar shows at once.
        q.replaceCurrent("alone", 900);
        QVERIFY(q.active());
        QCOMPARE(q.text(), QString("alone"));
        q.dismissCurrent();
        // A negative duration is stored as 4000 ms.
        q.show("bad duration", -5);
        QCOMPARE(q.durationMs(), 4000);
        q.clear();
        QVERIFY(!q.active());
    }
};

QTEST_MAIN(UiTest)
#include "ui_test.moc"
