/*
 * Shows a plain or rich text whose links can be tapped, held or opened with a key. The model holds
 * the text and its options, the controller forwards setters and looks after the highlighters, and
 * the view lays the text out in QTextDocuments. Size hints, painting and hit testing get their
 * document for a width from laidOutText(), whose small cache lets them share it. A link is either
 * a highlighter's match or an anchor in rich text; a press records it and the release activates
 * it.
 */
#include "mlabel.h"

#include "minputmode.h"

#include "mclassregistry.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <memory>

MLabelHighlighter::MLabelHighlighter(QObject *parent)
    : QObject(parent)
{
}

MLabelHighlighter::~MLabelHighlighter() = default;

struct MCommonLabelHighlighter::Private {
    QRegExp regexp;
};

MCommonLabelHighlighter::MCommonLabelHighlighter(const QRegExp &regexp, QObject *parent)
    : MLabelHighlighter(parent)
    , d(new Private{regexp})
{
}

MCommonLabelHighlighter::~MCommonLabelHighlighter()
{
    delete d;
}

QRegExp MCommonLabelHighlighter::highlightExpression() const
{
    return d->regexp;
}

// MLabelView calls this for a tap or an activation key. Passing it on as a signal lets users
// connect to it without subclassing.
void MCommonLabelHighlighter::click(const QString &matchedText)
{
    Q_EMIT clicked(matchedText);
}

void MCommonLabelHighlighter::longPress(const QString &matchedText)
{
    Q_EMIT longPressed(matchedText);
}

struct MLabelModel::Private {
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    bool wordWrap = false;
    QTextOption::WrapMode wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;
    Qt::Alignment alignment = Qt::AlignVCenter; // no horizontal part: the text's leading edge
    bool textElide = false;
    // Not owned: the model deletes none of them. MLabel takes an entry out when its highlighter is
    // destroyed.
    QList<MLabelHighlighter *> highlighters;
};

MLabelModel::MLabelModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new Private)
{
}

MLabelModel::~MLabelModel()
{
    delete d;
}

QString MLabelModel::text() const { return d->text; }
void MLabelModel::setText(const QString &text)
{
    setMember(d->text, text, "text");
}

bool MLabelModel::wordWrap() const { return d->wordWrap; }
void MLabelModel::setWordWrap(bool wrap)
{
    setMember(d->wordWrap, wrap, "wordWrap");
}

QTextOption::WrapMode MLabelModel::wrapMode() const { return d->wrapMode; }
void MLabelModel::setWrapMode(QTextOption::WrapMode mode)
{
    setMember(d->wrapMode, mode, "wrapMode");
}

Qt::Alignment MLabelModel::alignment() const { return d->alignment; }
void MLabelModel::setAlignment(Qt::Alignment alignment)
{
    setMember(d->alignment, alignment, "alignment");
}

Qt::TextFormat MLabelModel::textFormat() const { return d->textFormat; }
void MLabelModel::setTextFormat(Qt::TextFormat format)
{
    setMember(d->textFormat, format, "textFormat");
}

bool MLabelModel::isRichText() const
{
    // With AutoText the answer depends on the present text, so a single setText() can switch the
    // label between plain and rich layout.
    return d->textFormat == Qt::RichText || (d->textFormat == Qt::AutoText && Qt::mightBeRichText(d->text));
}

bool MLabelModel::textElide() const { return d->textElide; }
void MLabelModel::setTextElide(bool elide)
{
    setMember(d->textElide, elide, "textElide");
}

QList<MLabelHighlighter *> MLabelModel::highlighters() const { return d->highlighters; }
void MLabelModel::setHighlighters(const QList<MLabelHighlighter *> &highlighters)
{
    setMember(d->highlighters, highlighters, "highlighters");
}

MLabel::MLabel(QGraphicsItem *parent)
    : MWidgetController(new MLabelModel, parent)
{
}

MLabel::MLabel(const QString &text, QGraphicsItem *parent)
    : MLabel(parent)
{
    setText(text);
}

MLabel::~MLabel() = default;

MLabelModel *MLabel::model() { return static_cast<MLabelModel *>(MWidgetController::model()); }
const MLabelModel *MLabel::model() const { return static_cast<const MLabelModel *>(MWidgetController::model()); }

QString MLabel::text() const { return model()->text(); }
void MLabel::setText(const QString &text) { model()->setText(text); }
bool MLabel::wordWrap() const { return model()->wordWrap(); }
void MLabel::setWordWrap(bool wrap)
{
    model()->setWordWrap(wrap);
    // Wrapped text is as tall as its width needs.
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(wrap);
    setSizePolicy(p);
}
QTextOption::WrapMode MLabel::wrapMode() const { return model()->wrapMode(); }
void MLabel::setWrapMode(QTextOption::WrapMode mode) { model()->setWrapMode(mode); }
Qt::Alignment MLabel::alignment() const { return model()->alignment(); }
void MLabel::setAlignment(Qt::Alignment alignment) { model()->setAlignment(alignment); }
Qt::TextFormat MLabel::textFormat() const { return model()->textFormat(); }
void MLabel::setTextFormat(Qt::TextFormat format) { model()->setTextFormat(format); }
bool MLabel::textElide() const { return model()->textElide(); }
void MLabel::setTextElide(bool elide) { model()->setTextElide(elide); }

void MLabel::addHighlighter(MLabelHighlighter *highlighter)
{
    if (!highlighter || model()->highlighters().contains(highlighter))
        return;
    // The model holds raw pointers, so a highlighter added here must stay connected until it is
    // removed; otherwise its deletion would leave a dangling entry.
    connect(highlighter, &QObject::destroyed, this, &MLabel::highlighterDestroyed);
    model()->setHighlighters(model()->highlighters() << highlighter);
}

void MLabel::removeHighlighter(MLabelHighlighter *highlighter)
{
    QList<MLabelHighlighter *> list = model()->highlighters();
    // Nothing removed means it was not in the list, and such a pointer must not reach
    // disconnect().
    if (!list.removeAll(highlighter))
        return;
    disconnect(highlighter, &QObject::destroyed, this, &MLabel::highlighterDestroyed);
    model()->setHighlighters(list);
}

void MLabel::removeAllHighlighters()
{
    for (MLabelHighlighter *h : model()->highlighters())
        disconnect(h, &QObject::destroyed, this, &MLabel::highlighterDestroyed);
    model()->setHighlighters(QList<MLabelHighlighter *>());
}

void MLabel::highlighterDestroyed(QObject *highlighter)
{
    // Only the QObject is left of it by now: compare addresses, cast nothing.
    QList<MLabelHighlighter *> list = model()->highlighters();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [highlighter](MLabelHighlighter *h) { return static_cast<QObject *>(h) == highlighter; }),
               list.end());
    // The view sees this as a change of "highlighters" and drops the documents whose links came
    // from the old list.
    model()->setHighlighters(list);
}

void MLabel::updateData(const QList<const char *> &modifications)
{
    MWidgetController::updateData(modifications);
    if (!MWidgetModel::contains(modifications, "text") && !MWidgetModel::contains(modifications, "highlighters")
        && !MWidgetModel::contains(modifications, "textFormat"))
        return;
    // A rich text needs an anchor tag in it, in upper or lower case, to make the label focusable.
    // In a text laid out as plain, "<a " is just characters and does not count.
    const bool links = !model()->highlighters().isEmpty()
                       || (model()->isRichText() && model()->text().contains(QLatin1String("<a "), Qt::CaseInsensitive));
    // Reached by Tab, not taken by a tap: a tap on a link opens it at once.
    setFocusPolicy(links ? Qt::TabFocus : Qt::NoFocus);
}

QColor MLabelStyle::highlightColor() const
{
    return colorAttribute(QStringLiteral("highlight-color"), QColor(QStringLiteral("#2f8fe0")));
}

QColor MLabelStyle::activeHighlightColor() const
{
    // Without a colour of its own in the style, a pressed link gets the ordinary highlight colour
    // made 30 percent brighter.
    return colorAttribute(QStringLiteral("active-highlight-color"), highlightColor().lighter(130));
}

namespace {
// One match of a highlighter. The start and length count characters of the document's plain text,
// not of the HTML source. Anchors in rich text are not kept here but looked up in the document.
struct Link {
    int start;
    int length;
    // Becomes null when the highlighter is deleted, so it is tested before each call.
    QPointer<MLabelHighlighter> highlighter;
    QString text;
};

// One laid-out document of the label's text for one width.
struct LaidOutText {
    qreal width = -1;
    QTextDocument document;
    QList<Link> links;
};

// What the laid-out text is made of, apart from its width.
struct LayoutKey {
    QString text;
    bool wordWrap = false;
    QTextOption::WrapMode wrapMode = QTextOption::NoWrap; // as laid out: NoWrap unless wrapped
    Qt::Alignment alignment;                             // as on screen
    bool textElide = false;
    Qt::TextFormat textFormat = Qt::AutoText;
    QList<MLabelHighlighter *> highlighters;
    // The one trace of the style in the key: the font and colours buildDocument() takes from it
    // are not compared themselves.
    quint64 styleRevision = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;

    bool operator==(const LayoutKey &o) const
    {
        // The text comes last, so a difference in a flag or number is found without comparing
        // strings.
        return styleRevision == o.styleRevision && direction == o.direction && wordWrap == o.wordWrap
               && wrapMode == o.wrapMode && alignment == o.alignment && textElide == o.textElide
               && textFormat == o.textFormat && highlighters == o.highlighters && text == o.text;
    }
    bool operator!=(const LayoutKey &o) const { return !(*this == o); }
};
} // namespace

struct MLabelView::Private {
    // Laid-out documents for `key`, the most recently used first; size hints
    // and painting share them. A change of anything in the key drops them all.
    mutable QList<std::shared_ptr<LaidOutText>> laidOut;
    mutable LayoutKey key;
    // The one painted and hit-tested.
    mutable std::shared_ptr<LaidOutText> shown;
    // The layout a press on a link was made in, and the link.
    std::shared_ptr<LaidOutText> pressed;
    // An index into pressed->links, or -1. It has no meaning for another layout, whose links may
    // differ.
    int pressedLink = -1;
    // The target of a pressed anchor in rich text, looked up when no highlighter link was hit.
    QString pressedAnchor;
    // Set once the long press has fired, so the release after it does not click as well.
    bool longPressed = false;
    QTimer longPressTimer;

    // Leaves `pressed` alone: its shared pointer keeps that document and its links alive until the
    // press ends, even after the cache has let go of it.
    void invalidate() const
    {
        laidOut.clear();
        shown.reset();
    }

    std::shared_ptr<LaidOutText> laidOutText(const MLabelView *view, qreal width) const;
};

MLabelView::MLabelView(MLabel *controller)
    : MWidgetView(controller)
    , d(new Private)
{
    d->longPressTimer.setSingleShot(true);
    d->longPressTimer.setInterval(800);
    connect(&d->longPressTimer, &QTimer::timeout, this, [this] {
        // updateData() may have dropped the press while the timer was running, so the link is
        // checked again.
        if (!d->pressed || d->pressedLink < 0 || d->pressedLink >= d->pressed->links.size())
            return;
        // A copy, because longPress() may run code that changes the label and releases the
        // document holding the link.
        const Link link = d->pressed->links.at(d->pressedLink);
        d->longPressed = true;
        if (link.highlighter)
            link.highlighter->longPress(link.text);
    });
}

MLabelView::~MLabelView()
{
    delete d;
}

void MLabelView::setupModel()
{
    MWidgetView::setupModel();
    d->invalidate();
    updateGeometry();
}

void MLabelView::applyStyle()
{
    MWidgetView::applyStyle();
    d->invalidate();
}

void MLabelView::updateData(const QList<const char *> &modifications)
{
    MWidgetView::updateData(modifications);
    // The layout key tells whether the text must be laid out again: a wrap
    // mode while not wrapping, or an alignment that looks the same, need not.
    // Highlighters go by address, and a new one may take a deleted one's.
    if (MWidgetModel::contains(modifications, "highlighters"))
        d->invalidate();
    // The index belongs to a layout of the former content. Forgetting it means that the release
    // activates no highlighter link.
    d->pressed.reset();
    d->pressedLink = -1;
    updateGeometry();
}

void MLabelView::changeEvent(QEvent *event)
{
    MWidgetView::changeEvent(event);
    switch (event->type()) {
    case QEvent::LayoutDirectionChange:
    case QEvent::FontChange:
    case QEvent::LocaleChange:
    case QEvent::StyleChange:
        // Font and locale are not fields of LayoutKey, so comparing keys would not notice these
        // changes and the documents are dropped here.
        d->invalidate();
        updateGeometry();
        update();
        break;
    default:
        break;
    }
}

void MLabelView::resizeEvent(QGraphicsSceneResizeEvent *)
{
    // Documents are kept per width: a new width finds or makes its own.
}

// The alignment on screen: a horizontal alignment that was set is taken as it
// stands; without one the text starts at its leading edge.
static Qt::Alignment screenAlignment(const MLabelModel *model, Qt::LayoutDirection direction)
{
    Qt::Alignment h = model->alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
    // The model's default has no horizontal part, so it becomes left in a left-to-right label and
    // right in a right-to-left one. An AlignLeft that was set stays left in both.
    if (!h)
        h = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    Qt::Alignment v = model->alignment() & Qt::AlignVertical_Mask;
    return h | (v ? v : Qt::AlignVCenter);
}

// Lays out the document for `width` (negative: no wrapping limit).
static void buildDocument(QTextDocument &doc, const MLabelModel *model, const MLabelStyleContainer &style,
                          Qt::LayoutDirection direction, qreal width, QList<Link> &links)
{
    const QString text = model->text();
    doc.setDefaultFont(style->font());
    const QColor color = style->color();
    // Must come before setHtml(): Qt applies the default style sheet to HTML set afterwards, not
    // to content already there.
    doc.setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(style->highlightColor().name()));
    const bool rich = model->isRichText();
    QString shown = text;
    if (!rich && model->textElide() && !model->wordWrap() && width > 0) {
        // Eliding only works on what one line shows.
        shown = QFontMetricsF(style->font()).elidedText(text, Qt::ElideRight, width);
    }
    if (rich)
        doc.setHtml(text);
    else
        doc.setPlainText(shown);

    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(model->wordWrap() ? model->wrapMode() : QTextOption::NoWrap);
    option.setTextDirection(direction);
    // Left and right are already resolved for the screen. Without AlignAbsolute, Qt would mirror
    // them again in right-to-left text.
    option.setAlignment((screenAlignment(model, direction) & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute);
    doc.setDefaultTextOption(option);

    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QTextCharFormat base;
    base.setForeground(color);
    // Over rich text this would overwrite the colours given by the HTML and the link style sheet.
    // Rich text gets its default colour from the palette in drawContents() instead.
    if (!rich)
        all.mergeCharFormat(base);
    QTextBlockFormat blockFormat;
    blockFormat.setAlignment(option.alignment());
    blockFormat.setLayoutDirection(direction);
    // Applied to all paragraphs, so the label's alignment also replaces one given in the HTML.
    all.mergeBlockFormat(blockFormat);

    links.clear();
    // Matching runs on the text as laid out, so positions fit the document. The tags of rich text
    // are gone by now, and what eliding cut off cannot match.
    const QString plain = doc.toPlainText();
    // Earlier highlighters win: a match that overlaps a link already found is left out.
    for (MLabelHighlighter *h : model->highlighters()) {
        if (!h)
            continue;
        QRegExp re = h->highlightExpression();
        int pos = 0;
        while ((pos = re.indexIn(plain, pos)) >= 0) {
            const int len = re.matchedLength();
            // An expression such as "x*" can match nothing at all. The position then has to move
            // on by one, or the loop would not end.
            if (len <= 0) {
                ++pos;
                continue;
            }
            bool overlaps = false;
            // The ranges exclude their ends. With a link at 5 of length 5, a match at 10 does not
            // overlap, since 10 < 10 is false, but one at 9 does.
            for (const Link &l : qAsConst(links))
                overlaps = overlaps || (pos < l.start + l.length && l.start < pos + len);
            if (!overlaps) {
                links << Link{pos, len, h, plain.mid(pos, len)};
                QTextCursor c(&doc);
                c.setPosition(pos);
                c.setPosition(pos + len, QTextCursor::KeepAnchor);
                QTextCharFormat f;
                f.setForeground(style->highlightColor());
                f.setFontUnderline(true);
                c.mergeCharFormat(f);
            }
            pos += len;
        }
    }
    doc.setTextWidth(width);
}

// The document laid out for `width` (negative: no wrapping limit), from the
// cache while the text, style and direction are those it was made for.
std::shared_ptr<LaidOutText> MLabelView::Private::laidOutText(const MLabelView *view, qreal width) const
{
    const MLabelModel *model = view->model();
    LayoutKey now;
    now.text = model->text();
    now.wordWrap = model->wordWrap();
    now.wrapMode = now.wordWrap ? model->wrapMode() : QTextOption::NoWrap;
    now.direction = view->controller->layoutDirection();
    now.alignment = screenAlignment(model, now.direction);
    now.textElide = model->textElide();
    now.textFormat = model->textFormat();
    now.highlighters = model->highlighters();
    now.styleRevision = view->style().revision();
    if (now != key) {
        invalidate();
        key = now;
    }
    for (int i = 0; i < laidOut.size(); ++i) {
        // Compared exactly: a width that differs by a fraction costs another layout, while a
        // tolerant test could return lines broken for the wrong width.
        if (laidOut.at(i)->width == width) {
            // Moving a hit to the front keeps the list in order of use, so the loop below drops
            // the document unused for longest.
            if (i > 0)
                laidOut.move(i, 0);
            return laidOut.first();
        }
    }
    auto entry = std::make_shared<LaidOutText>();
    entry->width = width;
    // The default document margin would add to the size and shift the text; the style's margins
    // and paddings already provide the room.
    entry->document.setDocumentMargin(0);
    buildDocument(entry->document, model, view->style(), now.direction, width, entry->links);
    // A layout asks for a few widths: unlimited, the one offered, the final one.
    constexpr int kept = 4;
    laidOut.prepend(entry);
    // A document dropped here lives on while `shown` or `pressed` still refers to it.
    while (laidOut.size() > kept)
        laidOut.removeLast();
    return entry;
}

QSizeF MLabelView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    // A maximum the style leaves open stays open, so the text does not limit how large the label
    // may grow.
    if (which == Qt::MaximumSize)
        return s;
    if (s.width() >= 0 && s.height() >= 0)
        return s;
    const QMarginsF m = style()->margins();
    const QMarginsF p = style()->paddings();
    const qreal extraW = m.left() + m.right() + p.left() + p.right();
    const qreal extraH = m.top() + m.bottom() + p.top() + p.bottom();
    qreal width = -1;
    // A constraint of 200 with 10 of margin and padding on each side leaves 180 for the text. The
    // floor of 1 matters when the constraint is smaller than the extras: a negative width would
    // mean no limit.
    if (model()->wordWrap() && constraint.width() > 0)
        width = qMax<qreal>(1, constraint.width() - extraW);
    QSizeF content;
    // An empty label still claims the height of one line, but no width for text.
    if (model()->text().isEmpty()) {
        content = QSizeF(0, QFontMetricsF(style()->font()).height());
    } else {
        content = d->laidOutText(this, width)->document.size();
    }
    if (which == Qt::MinimumSize) {
        // Wrapped or elided labels may be narrower than their text.
        if (model()->wordWrap() || model()->textElide()) {
            const QFontMetricsF metrics(style()->font());
            // Long text may shrink to the width of three Ms, while shorter text asks for no more
            // than it needs.
            content.setWidth(qMin(content.width(), metrics.horizontalAdvance(QStringLiteral("MMM"))));
            // With no width to wrap to, one line is the least height. If a width was given, the
            // height found for it stands, as fewer lines would not hold the text.
            if (width < 0)
                content.setHeight(metrics.height());
        }
    }
    // Rounded up, because a label even a fraction narrower than its text would wrap or elide it.
    if (s.width() < 0)
        s.setWidth(qCeil(content.width()) + extraW);
    if (s.height() < 0)
        s.setHeight(qCeil(content.height()) + extraH);
    return s;
}

// The document painted and hit-tested: laid out for the label's current width.
const QTextDocument &MLabelView::shownDocument() const
{
    const qreal w = contentsRect().width();
    // A label that neither wraps nor elides uses -1, so resizing it reuses the same document. The
    // result is also kept in d->shown, where callers find the links; the returned reference is
    // good until that is replaced.
    d->shown = d->laidOutText(this, (model()->wordWrap() || model()->textElide()) ? w : -1);
    return d->shown->document;
}

QString MLabelView::renderedText() const
{
    return shownDocument().toPlainText();
}

QList<QPair<int, int>> MLabelView::linkRanges() const
{
    // Called for its effect on d->shown, which the loop below reads.
    shownDocument();
    QList<QPair<int, int>> result;
    for (const Link &l : qAsConst(d->shown->links))
        result << qMakePair(l.start, l.length);
    return result;
}

// Top-left of the laid-out text inside the contents rectangle.
static QPointF textOrigin(const QRectF &r, const QSizeF &docSize, Qt::Alignment alignment)
{
    qreal y = r.top();
    // A document 20 high in a rectangle 50 high starts 15 below the top. One 70 high starts 10
    // above it, and drawContents() clips both ends evenly.
    if (alignment & Qt::AlignVCenter)
        y = r.top() + (r.height() - docSize.height()) / 2;
    else if (alignment & Qt::AlignBottom)
        y = r.bottom() - docSize.height();
    // Text wider than the rectangle starts at the left edge whatever its alignment.
    qreal x = r.left();
    // A document without a width limit is only as wide as its text.
    if (docSize.width() < r.width()) {
        const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
        if (h & Qt::AlignHCenter)
            x = r.left() + (r.width() - docSize.width()) / 2;
        else if (h & Qt::AlignRight)
            x = r.right() - docSize.width();
    }
    return QPointF(x, y);
}

QRectF MLabelView::textRect() const
{
    const QSizeF size = shownDocument().size();
    return QRectF(textOrigin(contentsRect(), size, screenAlignment(model(), controller->layoutDirection())), size);
}

void MLabelView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF r = contentsRect();
    if (r.isEmpty() || model()->text().isEmpty())
        return;
    const QTextDocument &document = shownDocument();
    const QPointF origin = textOrigin(r, document.size(), screenAlignment(model(), controller->layoutDirection()));
    painter->save();
    painter->setClipRect(r, Qt::IntersectClip);
    painter->translate(origin);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, style()->color());
    // The pressed link is lit only in the layout it was pressed in.
    if (d->pressed == d->shown && d->pressedLink >= 0 && d->pressedLink < d->shown->links.size()) {
        const Link &l = d->shown->links.at(d->pressedLink);
        // The active colour is painted as a selection, which leaves the cached document itself
        // unchanged.
        QAbstractTextDocumentLayout::Selection sel;
        sel.cursor = QTextCursor(&d->shown->document);
        sel.cursor.setPosition(l.start);
        sel.cursor.setPosition(l.start + l.length, QTextCursor::KeepAnchor);
        sel.format.setForeground(style()->activeHighlightColor());
        ctx.selections << sel;
    }
    document.documentLayout()->draw(painter, ctx);
    painter->restore();
}

void MLabelView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    d->pressedLink = -1;
    d->pressedAnchor.clear();
    d->pressed.reset();
    d->longPressed = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // textRect() uses the same origin as drawContents(), so this gives the point in document
    // coordinates. It also brings d->shown up to date and so has to come before the next line.
    const QPointF local = event->pos() - textRect().topLeft();
    const std::shared_ptr<LaidOutText> shown = d->shown;
    QAbstractTextDocumentLayout *layout = shown->document.documentLayout();
    // An exact hit test gives -1 away from the characters, so a tap on the blank space beside a
    // line hits no highlighter link.
    const int pos = layout->hitTest(local, Qt::ExactHit);
    for (int i = 0; pos >= 0 && i < shown->links.size(); ++i) {
        if (pos >= shown->links.at(i).start && pos < shown->links.at(i).start + shown->links.at(i).length) {
            d->pressedLink = i;
            break;
        }
    }
    // A highlighter's match takes precedence over an anchor at the same place.
    if (d->pressedLink < 0)
        d->pressedAnchor = layout->anchorAt(local);
    if (d->pressedLink < 0 && d->pressedAnchor.isEmpty()) {
        // Not a link: the tap belongs to whatever holds the label.
        event->ignore();
        return;
    }
    event->accept();
    d->pressed = shown;
    // Anchors have no long press, so the timer runs for highlighter links alone.
    if (d->pressedLink >= 0)
        d->longPressTimer.start();
    update();
}

void MLabelView::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Moving does not cancel the press; the release checks where the pointer ended up.
    event->accept();
}

void MLabelView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    d->longPressTimer.stop();
    // The press is taken into locals and cleared first, because click() and linkActivated() run
    // outside code that may change the label.
    const int link = d->pressedLink;
    const QString anchor = d->pressedAnchor;
    const std::shared_ptr<LaidOutText> pressed = std::move(d->pressed);
    d->pressedLink = -1;
    d->pressedAnchor.clear();
    update();
    // Nothing is activated after a long press or when the pointer left the label. A release
    // elsewhere on the label still activates the link that was pressed.
    if (d->longPressed || !controller->rect().contains(event->pos()))
        return;
    if (pressed && link >= 0 && link < pressed->links.size()) {
        const Link l = pressed->links.at(link);
        if (l.highlighter)
            l.highlighter->click(l.text);
    } else if (!anchor.isEmpty()) {
        Q_EMIT static_cast<MLabel *>(controller)->linkActivated(anchor);
    }
}

void MLabelView::keyPressEvent(QKeyEvent *event)
{
    if (!MInputMode::isActivationKey(event)) {
        event->ignore();
        return;
    }
    const QTextDocument &document = shownDocument();
    // Keeps the document alive for the rest of the function, even if a slot causes d->shown to be
    // replaced.
    const std::shared_ptr<LaidOutText> shown = d->shown;
    event->accept();
    // Repeats are accepted but do nothing, so holding the key down opens the link once.
    if (event->isAutoRepeat())
        return;
    if (!shown->links.isEmpty()) {
        // The first in the list, which is ordered by highlighter and then by position. It need not
        // be the first link in the text.
        const Link l = shown->links.first();
        if (l.highlighter)
            l.highlighter->click(l.text);
        return;
    }
    // Without highlighter links, the first anchor in document order is opened.
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (!href.isEmpty()) {
                Q_EMIT static_cast<MLabel *>(controller)->linkActivated(href);
                return;
            }
        }
    }
    // There was nothing to open, so the earlier accept is taken back and the key can go on to the
    // label's parent.
    event->ignore();
}

// Cut to the label's own rectangle, so the frame does not reach beyond it where the text fills or
// overflows the label.
QRectF MLabelView::focusFrameRect() const
{
    // Around the text, with a little room.
    return textRect().adjusted(-4, -2, 4, 2) & controller->rect();
}

M_REGISTER_WIDGET_NO_CREATE(MLabel)
M_REGISTER_STYLE(MLabelStyle)
M_REGISTER_VIEW_NEW(MLabelView, MLabel)
