#ifndef UIDRIVER_H
#define UIDRIVER_H

#include <QGraphicsWidget>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <functional>

#include "mscenemanager.h"
#include "signalwait.h"

class QAccessibleInterface;
class QGraphicsView;
class MSceneManager;
class MSceneWindow;
class MApplicationPage;

// Drives a window the way a user does: finds what is on screen, clicks through
// real mouse presses on the view, types through key presses. Only items that
// can be seen count: visible, not scrolled or clipped away, and, while a sheet
// or dialog is up, inside the top-most one or stacked above it (banners, the
// keyboard's bar).
//
// Operations that can fail return false and leave the reason in lastError();
// UI_VERIFY(ui, click(button)) fails the test with it.
// Until `done()` holds, looked at again whenever anything on the screens of
// the process changes: an item repaints, the focus moves, a scene window
// moves, appears or goes.
bool waitForUi(const std::function<bool()> &done, int timeout = 5000);

// What a screen reader can reach from `root` (a window), breadth first.
QList<QAccessibleInterface *> accessibleTree(QObject *root);

// QTRY_VERIFY and QTRY_COMPARE for what the UI shows: they wait on the
// scenes' changes instead of polling (default limit 5 s).
#define UI_TRY_VERIFY_WITH_TIMEOUT(condition, timeout)                                                               \
    QVERIFY2(waitForUi([&] { return bool(condition); }, timeout), #condition)
#define UI_TRY_VERIFY(condition) UI_TRY_VERIFY_WITH_TIMEOUT(condition, 5000)
#define UI_TRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                       \
    do {                                                                                                             \
        waitForUi([&] { return (actual) == (expected); }, timeout);                                                  \
        QCOMPARE(actual, expected);                                                                                  \
    } while (false)
#define UI_TRY_COMPARE(actual, expected) UI_TRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)

class UiDriver
{
public:
    explicit UiDriver(QGraphicsView *view);

    QGraphicsView *view() const;
    QGraphicsScene *scene() const;
    MSceneManager *sceneManager() const;
    QString lastError() const;

    // Shows the window and waits until it is active: keys reach the scene only then.
    bool showWindow();

    // Waits (no longer than `timeout` ms) until no window is appearing or disappearing.
    bool waitForIdle(int timeout = 5000);

    QList<QGraphicsWidget *> visibleWidgets() const;
    // The first visible T whose object name or text is `objectNameOrText`.
    template <typename T = QGraphicsWidget>
    T *find(const QString &objectNameOrText) const
    {
        for (QGraphicsWidget *w : visibleWidgets()) {
            if (T *t = qobject_cast<T *>(w)) {
                if (matches(w, objectNameOrText))
                    return t;
            }
        }
        return nullptr;
    }
    template <typename T = QGraphicsWidget>
    QList<T *> findAll() const
    {
        QList<T *> found;
        for (QGraphicsWidget *w : visibleWidgets()) {
            if (T *t = qobject_cast<T *>(w))
                found << t;
        }
        return found;
    }
    QGraphicsWidget *findByText(const QString &text) const;
    QList<QGraphicsWidget *> findAllByText(const QString &text) const;
    QGraphicsWidget *findByStyleName(const QString &styleName, int index = 0) const;
    QList<QGraphicsWidget *> findAllByStyleName(const QString &styleName) const;

    // The top-most sheet or dialog, when one is up.
    MSceneWindow *modalWindow() const;
    MApplicationPage *currentPage() const;
    QStringList bannerTexts() const;

    // Waits until `done()` holds, looked at again whenever a scene window
    // moves, appears, disappears or goes.
    bool waitForScene(const std::function<bool()> &done, int timeout = 5000);

    // The top-most scene window of type T when it has appeared, else null.
    template <typename T>
    T *topWindow() const
    {
        const QList<MSceneWindow *> windows = sceneWindows();
        for (int i = windows.size() - 1; i >= 0; --i) {
            if (T *t = qobject_cast<T *>(windows.at(i)))
                return isAppeared(windows.at(i)) ? t : nullptr;
        }
        return nullptr;
    }

    // Waits until the top-most appeared scene window of type T is there.
    template <typename T>
    T *waitForWindow(int timeout = 5000)
    {
        T *found = nullptr;
        if (!waitForScene([&] { return (found = topWindow<T>()) != nullptr; }, timeout))
            m_error = QStringLiteral("no %1 appeared within %2 ms").arg(QLatin1String(T::staticMetaObject.className())).arg(timeout);
        return found;
    }

    // Press and release at the centre of the item's visible part.
    bool click(QGraphicsItem *item);
    bool click(const QString &objectNameOrText);
    // Presses on the item, moves by `delta` (view pixels) in steps, releases.
    bool drag(QGraphicsItem *item, const QPoint &delta);
    // Gives the item the focus (by a click when it has none), then types.
    bool type(QGraphicsItem *item, const QString &text);
    bool pressReturn();
    bool pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool focusNext();
    // Presses Tab (at most `limit` times) until `target` has the focus.
    bool tabTo(QGraphicsItem *target, int limit = 60);
    // The software keyboard's action key: the button on the window's input
    // panel bar, else (no such bar) the key it stands for, Return.
    bool clickActionKey();

    bool screenshot(const QString &path);

private:
    QList<MSceneWindow *> sceneWindows() const;
    static bool isAppeared(const MSceneWindow *window);
    static bool matches(const QGraphicsWidget *widget, const QString &objectNameOrText);
    static QString textOf(const QObject *object);
    static QString describe(const QGraphicsItem *item);
    // The part of `item` on screen, in scene coordinates; empty when none.
    QRectF visibleSceneRect(const QGraphicsItem *item) const;
    bool reachable(const QGraphicsItem *item) const;
    bool fail(const QString &message);

    QGraphicsView *m_view;
    mutable QString m_error;
};

#define UI_VERIFY(driver, call) QVERIFY2((driver).call, qPrintable((driver).lastError()))

#endif
