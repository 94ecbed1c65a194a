/*
 * Tests progress indicators, image widgets and separators through their views, size hints and
 * styles. Slots ending in _data fill a table, and the slot of the same name runs once for each
 * row. Sizes are read back as effective size hints, which combine the widget's content, its style
 * and the limits set on it. The theme directory is set through static calls and so is shared by
 * the whole process; the test that changes it has to put it back.
 */
#include "mimagewidget.h"
#include "mprogressindicator.h"
#include "mseparator.h"
#include "mtheme.h"
#include "scenefixture.h"
#include "uidriver.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestDisplayWidgets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void spinnerTurnsWhileShownWithUnknownDuration()
    {
        SceneFixture f;
        // An empty view type is the default, a spinner.
        auto *spinner = new MProgressIndicator(nullptr, QString());
        spinner->setStyleName("CommonLargeSpinnerInverted");
        QVERIFY(qobject_cast<const MSpinnerView *>(spinner->view()));
        QVERIFY(!spinner->isAnimating());
        spinner->setUnknownDuration(true);
        // Not on a scene: nobody sees it turn.
        QVERIFY(!spinner->isAnimating());
        // The scene owns the spinner from here on, so the test never deletes it.
        f.scene.addItem(spinner);
        UI_TRY_VERIFY(spinner->isAnimating());
        const auto *view = static_cast<const MProgressIndicatorView *>(spinner->view());
        // A running animation must also move: the phase is sampled once and then has to differ
        // from that sample.
        const qreal start = view->phase();
        UI_TRY_VERIFY(view->phase() != start);
        spinner->hide();
        UI_TRY_VERIFY(!spinner->isAnimating());
        spinner->show();
        UI_TRY_VERIFY(spinner->isAnimating());
        spinner->setUnknownDuration(false);
        // Checked without waiting, unlike hiding above: ending the unknown duration has to stop
        // the animation within the call itself.
        QVERIFY(!spinner->isAnimating());
        // The style gives the large spinner its size.
        QCOMPARE(spinner->effectiveSizeHint(Qt::PreferredSize), QSizeF(96, 96));
    }

    void progressValueStaysInRange_data()
    {
        // The rows assume the range 10 to 50 that the test sets: 30 stays, -5 is raised to 10 and
        // 500 is cut to 50.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside") << 30 << 30;
        QTest::newRow("below") << -5 << 10;
        QTest::newRow("above") << 500 << 50;
    }

    void progressValueStaysInRange()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        MProgressIndicator bar(nullptr, MProgressIndicator::barType);
        QVERIFY(qobject_cast<const MProgressBarView *>(bar.view()));
        bar.setRange(10, 50);
        bar.setValue(value);
        QCOMPARE(bar.value(), expected);
        // Narrowing the range pulls the value along.
        bar.setRange(20, 25);
        // From the three rows 30, 10 and 50 this expects 25, 20 and 25.
        QCOMPARE(bar.value(), qBound(20, expected, 25));
    }

    void imageWidgetSizes()
    {
        MImageWidget plain;
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::red);
        plain.setImage(image);
        QCOMPARE(plain.effectiveSizeHint(Qt::PreferredSize), QSizeF(40, 20));
        // Kept aspect inside a wider widget: centred, scaled to the height.
        QCOMPARE(plain.effectiveSizeHint(Qt::MaximumSize), QSizeF(40, 20));
        // The maximum follows the image's 40x20 until it is set, and a resize is held to the
        // maximum, so it has to be raised first.
        plain.setMaximumSize(100, 40);
        plain.resize(100, 40);
        const auto *view = static_cast<const MImageWidgetView *>(plain.view());
        // The scale is the smaller of 100/40 and 40/20, so 2: the picture becomes 80x40 and (100 -
        // 80) / 2 = 10 is left on either side.
        QCOMPARE(view->imageRect(), QRectF(10, 0, 80, 40));
        plain.setZoomFactor(0.5);
        // The zoom counts from the image's own size, not from the fitted one: 40x20 at 0.5 is
        // 20x10, centred at (100 - 20) / 2 = 40 and (40 - 10) / 2 = 15.
        QCOMPARE(view->imageRect(), QRectF(40, 15, 20, 10));

        // A theme image with a styled size: the style wins.
        MImageWidget icon("icon-m-service-quibo");
        icon.setStyleName("CommonMainIcon");
        QVERIFY(MTheme::hasImage("icon-m-service-quibo"));
        // No layout is at work here, so the widget is given its preferred size by hand before the
        // image rectangle is read.
        icon.resize(icon.effectiveSizeHint(Qt::PreferredSize));
        QCOMPARE(static_cast<const MImageWidgetView *>(icon.view())->imageRect().size(), QSizeF(64, 64));
        QVERIFY(!icon.pixmap().isNull());
    }

    // The layout asks for a theme image's size and the paint for its pixels:
    // one parse of the file serves both.
    void themeImageParsedOnce()
    {
        QTemporaryDir theme;
        QVERIFY(QDir(theme.path()).mkdir(QStringLiteral("images")));
        const QString file = theme.filePath(QStringLiteral("images/probe.svg"));
        // Writes to the same path on each call and truncates it, so a later picture replaces the
        // earlier one under the same image name.
        auto writeSvg = [&file](int width, int height, const char *colour) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                                   "<rect width=\"%1\" height=\"%2\" fill=\"%3\"/></svg>")
                        .arg(width).arg(height).arg(QLatin1String(colour)).toUtf8());
        };
        writeSvg(20, 10, "red");
        const QString before = MTheme::themeDirectory();
        MTheme::setThemeDirectory(theme.path());
        MImageWidget icon("probe");
        // This size request causes the first parse, so it has to come before the file is
        // rewritten.
        QCOMPARE(icon.effectiveSizeHint(Qt::PreferredSize), QSizeF(20, 10));
        // The file changes now: a second parse would draw the new one.
        writeSvg(40, 40, "blue");
        const QImage drawn = MTheme::pixmapCopy("probe", QSize(8, 4)).toImage();
        // Restored ahead of the colour check, because a failing QCOMPARE leaves the function at
        // once.
        MTheme::setThemeDirectory(before);
        // The middle pixel of the 8x4 picture: red comes from the first file, blue would mean that
        // the file was read again.
        QCOMPARE(drawn.pixelColor(4, 2), QColor(Qt::red));
    }

    void separatorThicknessFromStyle_data()
    {
        QTest::addColumn<QString>("styleName");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("divider") << "CommonItemDividerInverted" << true;
        QTest::newRow("spacer") << "CommonXLargeSpacer" << false;
        QTest::newRow("small spacer") << "CommonSpacer" << false;
    }

    void separatorThicknessFromStyle()
    {
        QFETCH(QString, styleName);
        QFETCH(bool, drawn);
        MSeparator separator;
        separator.setStyleName(styleName);
        const MWidgetStyle *style = separator.view()->style().currentStyle();
        const QMarginsF m = style->margins();
        // The expected height is worked out from the style in use, so the theme may change its
        // numbers without breaking this test.
        QCOMPARE(separator.effectiveSizeHint(Qt::PreferredSize).height(),
                 style->preferredSize().height() + m.top() + m.bottom());
        // Without this, a style with no height or margins would pass the comparison above as 0 ==
        // 0.
        QVERIFY(style->preferredSize().height() > 0);
        // Spacers are gaps: nothing visible is painted.
        QCOMPARE(style->backgroundColor().alpha() > 0, drawn);
        // Layouts may widen it, never thicken it.
        QCOMPARE(separator.effectiveSizeHint(Qt::MaximumSize).height(), separator.effectiveSizeHint(Qt::PreferredSize).height());
    }

    void spacersAreOrderedBySize()
    {
        // Builds a new separator for each name, so no style carries over from one measurement to
        // the next.
        auto height = [](const char *name) {
            MSeparator s;
            s.setStyleName(QLatin1String(name));
            return s.effectiveSizeHint(Qt::PreferredSize).height();
        };
        QVERIFY(height("CommonSpacer") < height("CommonLargeSpacer"));
        QVERIFY(height("CommonLargeSpacer") < height("CommonXLargeSpacer"));
    }
};

QTEST_MAIN(TestDisplayWidgets)
#include "tst_displaywidgets.moc"
