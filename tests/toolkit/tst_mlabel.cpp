/*
 * Checks how a label measures, paints, aligns, wraps and elides its text, and how it turns taps
 * into link signals. Most tests build one label and look at its size hints, its view's text
 * rectangle or its signals. The largest one is driven by rows of before and after states: a label
 * is measured and painted, changed, and measured again, then compared with a new label made
 * directly in the final state. The helpers at the top serve that test by applying the differences
 * between two states, sizing the label and collecting the results.
 */
#include "mlabel.h"
#include "mtheme.h"
#include "scenefixture.h"

#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include <functional>

namespace {
// Everything about a label that shapes its laid-out text.
struct LabelState {
    // The defaults are the common starting point of the data rows, which then change a field or
    // two. The style name refers to a rule loaded in initTestCase().
    QString text = QStringLiteral("Sign in with your name");
    QString styleName = QStringLiteral("CacheTestPlain");
    bool wrap = false;
    // Kept as an int so that a state can also hold -1, which equals no real mode and so forces
    // applyState() to set one.
    int wrapMode = QTextOption::WordWrap;
    bool elide = false;
    // 0 means no alignment was chosen, and the label keeps its default.
    int alignment = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool enabled = true;
    bool highlighted = false;
    // Not a property of the label: applyState() ignores it, and the test hands it to measure()
    // instead.
    qreal width = 400;
};

// Used by the wrapping and eliding rows, which need more text than fits on one line.
const QString longText = QStringLiteral("Chat and call with your contacts. With credit you can also call phones.");

// Sets what differs from `from`, in the order a page would.
void applyState(MLabel *label, const LabelState &to, const LabelState &from, MLabelHighlighter *highlighter)
{
    // The comparison is between the two states, and the label itself is not asked. `from` must
    // therefore describe what the label holds now, or a needed setter is skipped.
    if (to.text != from.text)
        label->setText(to.text);
    if (to.styleName != from.styleName)
        label->setStyleName(to.styleName);
    if (to.wrapMode != from.wrapMode)
        label->setWrapMode(QTextOption::WrapMode(to.wrapMode));
    if (to.wrap != from.wrap)
        label->setWordWrap(to.wrap);
    if (to.elide != from.elide)
        label->setTextElide(to.elide);
    if (to.alignment != from.alignment)
        label->setAlignment(Qt::Alignment(to.alignment));
    if (to.direction != from.direction)
        label->setLayoutDirection(to.direction);
    if (to.enabled != from.enabled)
        label->setEnabled(to.enabled);
    // Removal works by pointer, so the caller has to pass the same highlighter that was added
    // earlier.
    if (to.highlighted != from.highlighted) {
        if (to.highlighted)
            label->addHighlighter(highlighter);
        else
            label->removeHighlighter(highlighter);
    }
}

// Places the label as a layout would: the width given, the height it asks for at that width.
void place(MLabel *label, qreal width)
{
    // A height of -1 leaves that side open, so the hint answers with the height needed at the
    // given width. For wrapped text this grows as the width shrinks.
    const qreal height = label->effectiveSizeHint(Qt::PreferredSize, QSizeF(width, -1)).height();
    label->setGeometry(QRectF(0, 0, width, height));
}

QImage paintLabel(MLabel *label)
{
    // The label must have its size before this call, because the image takes its dimensions from
    // it, rounded to whole pixels.
    QImage image(label->size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without the fill, two equal labels could give different
    // pictures.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.rect = label->rect().toRect();
    // Painted directly, with no scene or view in between, so the picture holds nothing but the
    // label's own drawing.
    label->paint(&painter, &option, nullptr);
    return image;
}

// What two labels must agree on to count as the same: the hints with and without a given width,
// the minimum, the size reached and the pixels.
struct Measures {
    QSizeF preferred;
    QSizeF preferredForWidth;
    QSizeF minimum;
    QSizeF size;
    QImage picture;
};

Measures measure(MLabel *label, qreal width)
{
    // Has to come first: the size and the picture below are those of the geometry set here. The
    // braced list is evaluated left to right, so painting comes after the hints have been asked
    // for.
    place(label, width);
    return {label->effectiveSizeHint(Qt::PreferredSize),
            label->effectiveSizeHint(Qt::PreferredSize, QSizeF(width, -1)),
            label->effectiveSizeHint(Qt::MinimumSize), label->size(), paintLabel(label)};
}
} // namespace

// Lets a LabelState travel in a QVariant, which addColumn() and QFETCH need. The macro specialises
// a Qt template and so must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(LabelState)

class TestMLabel : public QObject
{
    Q_OBJECT


private Q_SLOTS:
    void initTestCase()
    {
        // The rules differ in font size, colour or both, so a stale style shows up in the hints or
        // in the pixels. CacheTestTheme is kept for the one row that adds a rule during the run,
        // so that rule cannot disturb the rows using the other classes.
        MTheme::addStyleSheet(QStringLiteral(".CacheTestPlain { font-size: 20px; color: #ffffff; }"
                                             ".CacheTestPlain:disabled { color: #40ff40; }"
                                             ".CacheTestBig { font-size: 34px; color: #ff4040; }"
                                             ".CacheTestTheme { font-size: 18px; color: #ffffff; }"));
    }

    void changeShowsAtOnce_data();
    void changeShowsAtOnce();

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
        // The pattern excludes both line end characters, so a match covers one line at most.
        MCommonLabelHighlighter highlighter(QRegExp("[^\r\n]*"));
        label->addHighlighter(&highlighter);
        QSignalSpy clicked(&highlighter, &MCommonLabelHighlighter::clicked);
        const auto *view = static_cast<const MLabelView *>(label->view());
        // Ranges are pairs of start and length. For "Register here\nsecond" the first one is (0,
        // 13), ending just before the line break.
        QCOMPARE(view->linkRanges().value(0), qMakePair(0, int(expected.size())));
        // A point on the first line.
        const QFontMetricsF fm(view->style()->font());
        // Four pixels in and half a line down lands on the first line in both rows. The centre of
        // the label would fall between the lines of the two-line text.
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
        // In "call 12345 now" the digits start at index 5 and are 5 characters long, hence (5, 5).
        QCOMPARE(view->linkRanges(), (QList<QPair<int, int>>() << qMakePair(5, 5)));
        const QFontMetricsF fm(view->style()->font());
        const qreal y = label->contentsRect().center().y();
        const qreal x0 = label->contentsRect().left();
        // The tap positions come from the font's own widths, so they hold for whatever font is in
        // use. The width of "ca" ends inside "call", left of the match; the width of "call 123"
        // ends among the digits.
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
        // The highlighter is deleted while the label still lists it. The model must drop the
        // pointer by itself, or later painting and taps would use a dead object.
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
        // The tags are gone from the rendered text, which shows that the string was taken as rich
        // text and not drawn as typed.
        QCOMPARE(view->renderedText(), QString("Buy more"));
        QSignalSpy link(label, &MLabel::linkActivated);
        // The label has its preferred size, so the text fills the contents and their centre lies
        // on the anchor.
        f.click(label, label->contentsRect().center());
        QCOMPARE(link.count(), 1);
        QCOMPARE(link.at(0).at(0).toString(), QString("http://example.invalid/go"));
    }

    void alignmentOnScreen_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("side");
        // An alignment of 0 in a row means setAlignment() is not called. The side then follows the
        // layout direction.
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
        // If the text filled the area, its left, right and centre would coincide with those of the
        // area and the checks below would pass for a wrong alignment.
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
        // Layouts ask for a height at a given width just when this flag is set, so turning
        // wrapping on has to set it.
        QVERIFY(label.sizePolicy().hasHeightForWidth());
        const QSizeF single = label.effectiveSizeHint(Qt::PreferredSize);
        const qreal narrow = label.effectiveSizeHint(Qt::PreferredSize, QSizeF(single.width() / 3, -1)).height();
        // A third of the one-line width needs at least three lines. The factor is 2.5 and not 3
        // because margins count once: with 24 pixel lines and 6 of margins, one line takes 30 and
        // three take 78, which is 2.6 times as much.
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
        // Half the width the full text asks for, so it cannot fit and must be cut.
        label.resize(full / 2, label.effectiveSizeHint(Qt::PreferredSize).height());
        const auto *view = static_cast<const MLabelView *>(label.view());
        // 0x2026 is the ellipsis character. The cut is made in the rendered text, while text()
        // still returns the full string.
        QVERIFY(view->renderedText().endsWith(QChar(0x2026)));
        QVERIFY(view->renderedText().size() < label.text().size());
    }
};

// A label that was measured and painted, then changed, measures and paints
// as a label made in its final state: nothing of the old layout is left.
void TestMLabel::changeShowsAtOnce_data()
{
    // A row either changes the label from `before` to `after`, or leaves both equal and names a
    // themeRule to add.
    QTest::addColumn<LabelState>("before");
    QTest::addColumn<LabelState>("after");
    QTest::addColumn<QString>("themeRule");

    const LabelState plain;
    LabelState wrapped;
    wrapped.text = longText;
    wrapped.wrap = true;
    // Takes the state by value, so each row changes its own copy, and `plain` and `wrapped` stay
    // as they are for the rows that follow.
    auto with = [](LabelState s, const std::function<void(LabelState &)> &change) {
        change(s);
        return s;
    };
    QTest::newRow("text") << plain << with(plain, [](LabelState &s) { s.text = QStringLiteral("Password"); })
                          << QString();
    QTest::newRow("longer text") << plain << with(plain, [](LabelState &s) { s.text = longText; }) << QString();
    QTest::newRow("style name") << plain
                                << with(plain, [](LabelState &s) { s.styleName = QStringLiteral("CacheTestBig"); })
                                << QString();
    // The rules of the label's own style change under it.
    const LabelState themed = with(plain, [](LabelState &s) { s.styleName = QStringLiteral("CacheTestTheme"); });
    // Both states are equal, so applyState() calls no setter the second time. Whatever changes
    // must come from the new rule.
    QTest::newRow("theme rule") << themed << themed
                                << QStringLiteral(".CacheTestTheme { font-size: 30px; color: #4040ff; }");
    QTest::newRow("disabled") << plain << with(plain, [](LabelState &s) { s.enabled = false; }) << QString();
    // No setter runs in this row or the next; the width alone changes. Text laid out for the old
    // width must not be reused, in either direction.
    QTest::newRow("narrower, wrapped") << wrapped << with(wrapped, [](LabelState &s) { s.width = 180; })
                                       << QString();
    QTest::newRow("wider, wrapped") << with(wrapped, [](LabelState &s) { s.width = 180; }) << wrapped << QString();
    QTest::newRow("wrap on") << with(plain, [](LabelState &s) { s.text = longText; s.width = 200; })
                             << with(plain, [](LabelState &s) { s.text = longText; s.width = 200; s.wrap = true; })
                             << QString();
    QTest::newRow("elide on") << with(plain, [](LabelState &s) { s.text = longText; s.width = 200; })
                              << with(plain, [](LabelState &s) { s.text = longText; s.width = 200; s.elide = true; })
                              << QString();
    // Elided before and after, so the cut has to move: the text shortened for 400 is too long for
    // 150.
    QTest::newRow("elided, narrower") << with(plain, [](LabelState &s) { s.text = longText; s.elide = true; })
                                      << with(plain, [](LabelState &s) { s.text = longText; s.elide = true; s.width = 150; })
                                      << QString();
    QTest::newRow("right to left") << plain
                                   << with(plain, [](LabelState &s) { s.direction = Qt::RightToLeft; })
                                   << QString();
    QTest::newRow("right to left, wrapped") << wrapped
                                            << with(wrapped, [](LabelState &s) { s.direction = Qt::RightToLeft; })
                                            << QString();
    QTest::newRow("alignment") << plain << with(plain, [](LabelState &s) { s.alignment = int(Qt::AlignHCenter); })
                               << QString();
    QTest::newRow("alignment, wrapped") << wrapped
                                        << with(wrapped, [](LabelState &s) { s.alignment = int(Qt::AlignHCenter); })
                                        << QString();
    // Eliding stays on in both states, so the row tests the change of wrapping alone.
    QTest::newRow("wrap off, elided") << with(wrapped, [](LabelState &s) { s.elide = true; s.width = 200; })
                                      << with(wrapped, [](LabelState &s) { s.elide = true; s.width = 200; s.wrap = false; })
                                      << QString();
    const LabelState longWord = with(wrapped, [](LabelState &s) {
        // The long run without spaces is wider than 200 pixels. WordWrap finds no space to break
        // it at, while WrapAnywhere may split it at a character, so the two modes give different
        // layouts.
        s.text = QStringLiteral("Name: averyveryverylongnamewithoutanyspaces@example.invalid");
        s.width = 200;
    });
    QTest::newRow("wrap mode") << longWord
                               << with(longWord, [](LabelState &s) { s.wrapMode = QTextOption::WrapAnywhere; })
                               << QString();
    QTest::newRow("highlighter") << plain << with(plain, [](LabelState &s) { s.highlighted = true; }) << QString();
}

void TestMLabel::changeShowsAtOnce()
{
    QFETCH(LabelState, before);
    QFETCH(LabelState, after);
    QFETCH(QString, themeRule);
    // Declared before the labels and so destroyed after them, since they may still hold its
    // address. Both labels can use it at the same time.
    MCommonLabelHighlighter highlighter(QRegExp(QStringLiteral("\\w+")));

    MLabel changed;
    // The starting state differs from the rows in text, style name and wrap mode, so those setters
    // always run. The other values are taken as what a new label has, and their setters run just
    // where the row departs from them.
    applyState(&changed, before, LabelState{QString(), QString(), false, -1, false, 0, Qt::LeftToRight, true, false, 0},
               &highlighter);
    // This first round makes the label lay out and paint its old state. Without it there would be
    // nothing kept that the change could fail to renew.
    const Measures old = measure(&changed, before.width);
    // Asked again, as layouts and repaints do: from what the label keeps.
    QCOMPARE(measure(&changed, before.width).picture, old.picture);

    applyState(&changed, after, before, &highlighter);
    QSizeF viewHint;
    if (!themeRule.isEmpty()) {
        // Added before `fresh` is made, so the label used for comparison is styled by the new rule
        // from the start.
        MTheme::addStyleSheet(themeRule);
        // Qt keeps the hints it was given until told so; the label's own answer follows at once.
        viewHint = changed.view()->sizeHint(Qt::PreferredSize);
        // QGraphicsWidget declares updateGeometry() protected, so the call goes through the base
        // class, where it is public. It is virtual, so the widget's own version still runs.
        static_cast<QGraphicsLayoutItem &>(changed).updateGeometry();
    }
    const Measures now = measure(&changed, after.width);

    // Never held the old state, so its measurements are the reference for the changed label.
    MLabel fresh;
    applyState(&fresh, after, LabelState{QString(), QString(), false, -1, false, 0, Qt::LeftToRight, true, false, 0},
               &highlighter);
    const Measures expected = measure(&fresh, after.width);

    // Else the row would prove nothing.
    QVERIFY(expected.picture != old.picture || expected.preferred != old.preferred);
    // A default QSizeF is invalid, so this comparison runs just for the row that added a theme
    // rule.
    if (viewHint.isValid())
        QCOMPARE(viewHint, expected.preferred);
    QCOMPARE(now.preferred, expected.preferred);
    QCOMPARE(now.preferredForWidth, expected.preferredForWidth);
    QCOMPARE(now.minimum, expected.minimum);
    QCOMPARE(now.size, expected.size);
    QVERIFY(now.picture == expected.picture);
    const auto *changedView = static_cast<const MLabelView *>(changed.view());
    const auto *freshView = static_cast<const MLabelView *>(fresh.view());
    // Equal pictures do not prove that tap handling is up to date, so the view's text, text
    // rectangle and link ranges are compared as well.
    QCOMPARE(changedView->renderedText(), freshView->renderedText());
    QCOMPARE(changedView->textRect(), freshView->textRect());
    QCOMPARE(changedView->linkRanges(), freshView->linkRanges());
    // Wrapped and elided text is laid out for the width the label has now.
    if (after.wrap || after.elide)
        QVERIFY(changedView->textRect().width() <= changed.contentsRect().width() + 0.5);
}

// Supplies main() with an application object, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMLabel)
#include "tst_mlabel.moc"
