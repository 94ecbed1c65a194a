#ifndef FLOORVIEW_H
#define FLOORVIEW_H

// What the bare floor programs share: the window size from "--size WxH"
// (854x480 by default) and a plain view filling the window.
#include <QGraphicsView>
#include <QSize>
#include <QStringList>

inline QSize floorSize(const QStringList &args)
{
    const int at = args.indexOf(QStringLiteral("--size"));
    if (at > 0 && at + 1 < args.size()) {
        const QStringList wh = args.at(at + 1).split(QLatin1Char('x'));
        if (wh.size() == 2 && wh.at(0).toInt() > 0 && wh.at(1).toInt() > 0)
            return QSize(wh.at(0).toInt(), wh.at(1).toInt());
    }
    return QSize(854, 480);
}

inline void setUpFloorView(QGraphicsView *view, const QSize &size)
{
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setBackgroundBrush(Qt::black);
    view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    view->resize(size);
}

#endif
