// The floor of opening an account's settings: a bare QGraphicsView window
// with raster windows, as the plugin process has them, that makes the
// settings store's reads bare with QtDBus and shows their values on a page
// of plain graphics items. Links Qt and Telepathy's D-Bus types only.
//
//   bench_editfloor --account PATH [--size WxH]
#include "barereads.h"
#include "floorview.h"

#include <QApplication>
#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    Tp::registerTypes();
    const QStringList args = app.arguments();
    const QSize size = floorSize(args);
    const int at = args.indexOf(QStringLiteral("--account"));
    const QString account = at > 0 ? args.value(at + 1) : QString();
    if (account.isEmpty()) {
        std::fprintf(stderr, "usage: bench_editfloor --account PATH [--size WxH]\n");
        return 2;
    }

    QGraphicsScene scene(0, 0, size.width(), size.height());
    scene.addRect(0, 0, size.width(), 64, Qt::NoPen, QColor(0x20, 0x20, 0x20));
    QFont title;
    title.setPixelSize(26);
    QGraphicsSimpleTextItem *header = scene.addSimpleText(QStringLiteral("Settings"), title);
    header->setBrush(Qt::white);
    header->setPos(24, 14);
    QGraphicsView view(&scene);
    setUpFloorView(&view, size);

    auto *page = new QGraphicsRectItem(0, 0, size.width(), size.height());
    page->setPen(Qt::NoPen);
    scene.addItem(page);
    QTimer::singleShot(0, &view, [&] {
        const BareReads::Result r = BareReads::run(account);
        if (!r.ok) {
            std::fprintf(stderr, "bench_editfloor: the reads failed\n");
            QCoreApplication::exit(1);
            return;
        }
        BareReads::fillPage(r, page, size.width());
    });
    view.show();
    return app.exec();
}
