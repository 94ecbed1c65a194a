#include "mlabel.h"
#include "scenefixture.h"

#include <QSignalSpy>
#include <QTest>

class TestMLabel : public QObject
{
    Q_OBJECT


private Q_SLOTS:
    void wholeLineLinkReportsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain line") << "Forgot your password?" << "Forgot your password?";
        // The expression stops at the line end: only the tapped first line is the match.
        QTest::newRow("two lines") << "Register here\nsecond" << "Register here";
    }

    void wholeLineLinkReportsItsText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        SceneFixture f;
        auto *label = new MLabel(text);
        f.scene.addItem(label);
        label->setGeometry(QRectF(10, 10, label->effectiveSizeHint(Qt::PreferredSize).width(),
                                  label->effectiveSizeHint(Qt::PreferredSize).height()));
        MCommonLabelHighlighter highlighter(QRegExp("[^\r\n]*"));
        label->addHighlighter(&highlighter);
        QSignalSpy clicked(&highlighter, &MCommonLabelHighlighter::clicked);
        const auto *view = static_cast<const MLabelView *>(label->view());
        QCOMPARE(view->linkRanges().value(0), qMakePair(0, int(expected.size())));
        // A point on the first line.
        const QFontMetricsF fm(view->style()->font());
        f.click(label, QPointF(label->contentsRect().left() + 4, label->contentsRect().top() + fm.height() / 2));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), expected);
    }

    void tapOutsideMatchIsNotALink()
    {
        SceneFixture f;
        auto *label = new MLabel("call 12345 now");
        f.scene.addItem(label);
        label->setGeometry(QRectF(QPointF(0, 0), label->effectiveSizeHint(Qt::PreferredSize)));
        MCommonLabelHighlighter digits(QRegExp("\\d+"));
        label->addHighlighter(&digits);
        QSignalSpy clicked(&digits, &MCommonLabelHighlighter::clicked);
        const auto *view = static_cast<const MLabelView *>(label->view());
        QCOMPARE(view->linkRanges(), (QList<QPair<int, int>>() << qMakePair(5, 5)));
        const QFontMetricsF fm(view->style()->font());
        const qreal y = label->contentsRect().center().y();
        const qreal x0 = label->contentsRect().left();
        f.click(label, QPointF(x0 + fm.horizontalAdvance("ca"), y));
        QCOMPARE(clicked.count(), 0);
        f.click(label, QPointF(x0 + fm.horizontalAdvance("call 123"), y));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QString("12345"));
    }

    void deletedHighlighterIsDropped()
    {
        MLabel label("text");
        auto *h = new MCommonLabelHighlighter(QRegExp(".*"));
        label.addHighlighter(h);
        QCOMPARE(label.model()->highlighters().size(), 1);
        delete h;
        QVERIFY(label.model()->highlighters().isEmpty());
    }

    void richTextAnchorActivatesLink()
    {
        SceneFixture f;
        auto *label = new MLabel("<a href=http://example.invalid/go>Buy more</a>");
        f.scene.addItem(label);
        label->setGeometry(QRectF(QPointF(0, 0), label->effectiveSizeHint(Qt::PreferredSize)));
        const auto *view = static_cast<const MLabelView *>(label->view());
        QCOMPARE(view->renderedText(), QString("Buy more"));
        QSignalSpy link(label, &MLabel::linkActivated);
        f.click(label, label->contentsRect().center());
        QCOMPARE(link.count(), 1);
        QCOMPARE(link.at(0).at(0).toString(), QString("http://example.invalid/go"));
    }

    void alignmentOnScreen_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("side");
        QTest::newRow("default, left to right") << int(Qt::LeftToRight) << 0 << "left";
        QTest::newRow("default, right to left") << int(Qt::RightToLeft) << 0 << "right";
        // Pages pick left or right themselves from the language: taken as given.
        QTest::newRow("right, right to left") << int(Qt::RightToLeft) << int(Qt::AlignRight) << "right";
        QTest::newRow("left, right to left") << int(Qt::RightToLeft) << int(Qt::AlignLeft) << "left";
        QTest::newRow("centre") << int(Qt::LeftToRight) << int(Qt::AlignCenter) << "centre";
    }

    void alignmentOnScreen()
    {
        QFETCH(int, direction);
        QFETCH(int, alignment);
        QFETCH(QString, side);
        MLabel label("short");
        label.setLayoutDirection(Qt::LayoutDirection(direction));
        if (alignment)
            label.setAlignment(Qt::Alignment(alignment));
        label.resize(400, 40);
        const QRectF text = static_cast<const MLabelView *>(label.view())->textRect();
        const QRectF area = label.contentsRect();
        QVERIFY(text.width() < area.width() / 2);
        if (side == "left")
            QCOMPARE(text.left(), area.left());
        else if (side == "right")
            QCOMPARE(text.right(), area.right());
        else
            QCOMPARE(text.center().x(), area.center().x());
    }

    void wrappedTextGrowsTallerWhenNarrower()
    {
        MLabel label(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
        label.setWordWrap(true);
        label.setWrapMode(QTextOption::WordWrap);
        QVERIFY(label.sizePolicy().hasHeightForWidth());
        const QSizeF single = label.effectiveSizeHint(Qt::PreferredSize);
        const qreal narrow = label.effectiveSizeHint(Qt::PreferredSize, QSizeF(single.width() / 3, -1)).height();
        QVERIFY2(narrow >= 2.5 * single.height(), qPrintable(QString("%1 vs %2").arg(narrow).arg(single.height())));
        // Without wrapping the width does not matter.
        label.setWordWrap(false);
        QCOMPARE(label.effectiveSizeHint(Qt::PreferredSize, QSizeF(single.width() / 3, -1)).height(), single.height());
    }

    void elidedTextFitsItsWidth()
    {
        MLabel label(QStringLiteral("a rather long line of text that will not fit"));
        label.setTextElide(true);
        const qreal full = label.effectiveSizeHint(Qt::PreferredSize).width();
        label.resize(full / 2, label.effectiveSizeHint(Qt::PreferredSize).height());
        const auto *view = static_cast<const MLabelView *>(label.view());
        QVERIFY(view->renderedText().endsWith(QChar(0x2026)));
        QVERIFY(view->renderedText().size() < label.text().size());
    }
};

QTEST_MAIN(TestMLabel)
#include "tst_mlabel.moc"
