// The start-up floor: a bare QGraphicsView window showing a page like the
// sign-in page, every part a plain graphics item. Links Qt only.
//
//   bench_startfloor [--size WxH] [--raster]
//
// --raster: no GL stack for the window, as the plugin process has it.
#include "floorview.h"

#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QPainterPath>
#include <QStringList>

namespace {

// The scene owns the returned item, so callers may drop the pointer. Text longer than `width`
// wraps onto further lines and grows downwards; nothing below it moves.
QGraphicsTextItem *text(QGraphicsScene &scene, const QString &s, qreal x, qreal y, qreal width, int pixels,
                        const QColor &colour)
{
    QFont font;
    font.setPixelSize(pixels);
    auto *item = scene.addText(s, font);
    item->setDefaultTextColor(colour);
    item->setTextWidth(width);
    item->setPos(x, y);
    return item;
}

// A single-line field: a frame and an editable text inside.
QGraphicsTextItem *field(QGraphicsScene &scene, qreal x, qreal y, qreal width)
{
    QPainterPath frame;
    frame.addRoundedRect(x, y, width, 44, 6, 6);
    scene.addPath(frame, QPen(QColor(0x80, 0x80, 0x80), 2), QColor(0x1e, 0x1e, 0x1e));
    // The edit sits 8 pixels in from the frame on each side, hence `width - 16`: a 391 pixel field
    // leaves 375 for text.
    QGraphicsTextItem *edit = text(scene, QString(), x + 8, y + 8, width - 16, 18, Qt::white);
    // Text items take no input by default; without this flag the field could be neither typed in
    // nor focused.
    edit->setTextInteractionFlags(Qt::TextEditorInteraction);
    return edit;
}

void button(QGraphicsScene &scene, const QString &label, qreal x, qreal y, qreal width)
{
    QPainterPath shape;
    shape.addRoundedRect(x, y, width, 44, 8, 8);
    scene.addPath(shape, Qt::NoPen, QColor(0x30, 0x70, 0xd0));
    QFont font;
    font.setPixelSize(20);
    font.setBold(true);
    auto *caption = scene.addSimpleText(label, font);
    caption->setBrush(Qt::white);
    // Centred by the measured caption, so the font has to be settled first. A caption wider than
    // the button would stick out equally on both sides.
    caption->setPos(x + (width - caption->boundingRect().width()) / 2, y + 10);
}

} // namespace

int main(int argc, char **argv)
{
    // Scans `argv` itself because the attribute has to be set before the QApplication exists, and
    // `app.arguments()` needs that object.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--raster")
            QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    }
    QApplication app(argc, argv);
    const QSize size = floorSize(app.arguments());

    QGraphicsScene scene(0, 0, size.width(), size.height());
    // Two columns with a margin at each edge and one between: at 854 wide, (854 - 72) / 2 = 391,
    // so the second runs from 439 to 830.
    const qreal w = size.width(), margin = 24, column = (w - 3 * margin) / 2;
    scene.addRect(0, 0, w, 64, Qt::NoPen, QColor(0x20, 0x20, 0x20));
    text(scene, QStringLiteral("Sign in"), margin, 14, w - 2 * margin, 26, Qt::white);
    text(scene,
         QStringLiteral("Sign in with your account to chat with your contacts and see who is online. "
                        "Your contacts are kept up to date."),
         margin, 76, w - 2 * margin, 18, QColor(0xe0, 0xe0, 0xe0));
    text(scene, QStringLiteral("Username"), margin, 136, column, 18, QColor(0xc0, 0xc0, 0xc0));
    text(scene, QStringLiteral("Password"), 2 * margin + column, 136, column, 18, QColor(0xc0, 0xc0, 0xc0));
    QGraphicsTextItem *user = field(scene, margin, 164, column);
    field(scene, 2 * margin + column, 164, column);
    text(scene, QStringLiteral("Forgot your password?"), margin, 214, column, 18, QColor(0x60, 0xa0, 0xff));
    button(scene, QStringLiteral("Sign in"), (w - 240) / 2, 254, 240);
    text(scene, QStringLiteral("New here? Create an account"), margin, 320, w - 2 * margin, 18,
         QColor(0xe0, 0xe0, 0xe0));
    // Vertical positions are fixed: this button ends at 396, so a window less high cuts it off,
    // with no scroll bars to reach it.
    button(scene, QStringLiteral("Create account"), (w - 240) / 2, 352, 240);

    // Declared after the scene, so it is destroyed before the scene it shows.
    QGraphicsView view(&scene);
    setUpFloorView(&view, size);
    view.show();
    user->setFocus();
    return app.exec();
}
