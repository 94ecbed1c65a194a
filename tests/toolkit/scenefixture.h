/*
 * Shows an 854 by 480 scene in a view of the same size without frame or scroll bars, so scene and
 * viewport coordinates match, and sends mouse and key events to the viewport. Positions given
 * relative to an item are mapped to the scene and then to the view. The constructor records in
 * `active` whether the window became active instead of failing, so tests that depend on focus
 * check it themselves.
 */
#ifndef SCENEFIXTURE_H
#define SCENEFIXTURE_H

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QTest>

// A shown, active view on a scene of the window's size, and pointer input
// delivered to its viewport as a user's would be.
class SceneFixture
{
public:
    SceneFixture()
    {
        scene.setSceneRect(0, 0, 854, 480);
        view.setScene(&scene);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(854, 480);
        view.show();
        view.activateWindow();
        active = QTest::qWaitForWindowActive(&view);
    }

    QPoint viewportPoint(const QGraphicsItem *item, const QPointF &local) const
    {
        return view.mapFromScene(item->mapToScene(local));
    }
    QPoint viewportPoint(const QGraphicsWidget *item) const
    {
        return viewportPoint(item, item->rect().center());
    }

    void press(const QGraphicsWidget *item) { QTest::mousePress(view.viewport(), Qt::LeftButton, {}, viewportPoint(item)); }
    void release(const QGraphicsWidget *item) { QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, viewportPoint(item)); }
    void click(const QGraphicsWidget *item) { click(item, item->rect().center()); }
    void click(const QGraphicsItem *item, const QPointF &local)
    {
        // Computed once, so press and release meet at the same point even if the press moves the
        // item.
        const QPoint p = viewportPoint(item, local);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, p);
    }
    void moveTo(const QPoint &p)
    {
        // QTest::mouseMove does not carry the pressed button to a viewport.
        QMouseEvent move(QEvent::MouseMove, p, view.viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view.viewport(), &move);
    }
    void type(const QString &text) { QTest::keyClicks(view.viewport(), text); }
    void key(Qt::Key k) { QTest::keyClick(view.viewport(), k); }

    // Declared before the view and therefore destroyed after it; items added to the scene are
    // deleted with it.
    QGraphicsScene scene;
    QGraphicsView view;
    bool active = false;
};

#endif
