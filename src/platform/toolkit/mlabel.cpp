#include "mlabel.h"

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
    bool wordWrap = false;
    QTextOption::WrapMode wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;
    Qt::Alignment alignment = Qt::AlignVCenter; // no horizontal part: the text's leading edge
    bool textElide = false;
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
bool MLabel::textElide() const { return model()->textElide(); }
void MLabel::setTextElide(bool elide) { model()->setTextElide(elide); }

void MLabel::addHighlighter(MLabelHighlighter *highlighter)
{
    if (!highlighter || model()->highlighters().contains(highlighter))
        return;
    connect(highlighter, &QObject::destroyed, this, &MLabel::highlighterDestroyed);
    model()->setHighlighters(model()->highlighters() << highlighter);
}

void MLabel::removeHighlighter(MLabelHighlighter *highlighter)
{
    QList<MLabelHighlighter *> list = model()->highlighters();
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
    model()->setHighlighters(list);
}

void MLabel::updateData(const QList<const char *> &modifications)
{
    MWidgetController::updateData(modifications);
    if (!MWidgetModel::contains(modifications, "text") && !MWidgetModel::contains(modifications, "highlighters"))
        return;
    const bool links = !model()->highlighters().isEmpty()
                       || (Qt::mightBeRichText(model()->text()) && model()->text().contains(QLatin1String("<a "), Qt::CaseInsensitive));
    // Reached by Tab, not taken by a tap: a tap on a link opens it at once.
    setFocusPolicy(links ? Qt::TabFocus : Qt::NoFocus);
}

QColor MLabelStyle::highlightColor() const
{
    return colorAttribute(QStringLiteral("highlight-color"), QColor(QStringLiteral("#2f8fe0")));
}

QColor MLabelStyle::activeHighlightColor() const
{
    return colorAttribute(QStringLiteral("active-highlight-color"), highlightColor().lighter(130));
}

namespace {
struct Link {
    int start;
    int length;
    QPointer<MLabelHighlighter> highlighter;
    QString text;
};
} // namespace

struct MLabelView::Private {
    mutable QTextDocument document;
    mutable bool dirty = true;
    mutable qreal layoutWidth = -1;
    mutable QList<Link> links;
    int pressedLink = -1;
    QString pressedAnchor;
    bool longPressed = false;
    QTimer longPressTimer;
};

MLabelView::MLabelView(MLabel *controller)
    : MWidgetView(controller)
    , d(new Private)
{
    d->document.setDocumentMargin(0);
    d->longPressTimer.setSingleShot(true);
    d->longPressTimer.setInterval(800);
    connect(&d->longPressTimer, &QTimer::timeout, this, [this] {
        if (d->pressedLink < 0 || d->pressedLink >= d->links.size())
            return;
        const Link link = d->links.at(d->pressedLink);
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
    d->dirty = true;
    updateGeometry();
}

void MLabelView::applyStyle()
{
    MWidgetView::applyStyle();
    d->dirty = true;
}

void MLabelView::updateData(const QList<const char *> &modifications)
{
    MWidgetView::updateData(modifications);
    d->dirty = true;
    d->pressedLink = -1;
    updateGeometry();
}

void MLabelView::changeEvent(QEvent *event)
{
    MWidgetView::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
        d->dirty = true;
        update();
    }
}

void MLabelView::resizeEvent(QGraphicsSceneResizeEvent *)
{
    d->dirty = true;
}

// The alignment on screen: a horizontal alignment that was set is taken as it
// stands; without one the text starts at its leading edge.
static Qt::Alignment screenAlignment(const MLabelModel *model, Qt::LayoutDirection direction)
{
    Qt::Alignment h = model->alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify);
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
    doc.setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(style->highlightColor().name()));
    const bool rich = Qt::mightBeRichText(text);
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
    option.setAlignment((screenAlignment(model, direction) & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute);
    doc.setDefaultTextOption(option);

    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QTextCharFormat base;
    base.setForeground(color);
    if (!rich)
        all.mergeCharFormat(base);
    QTextBlockFormat blockFormat;
    blockFormat.setAlignment(option.alignment());
    blockFormat.setLayoutDirection(direction);
    all.mergeBlockFormat(blockFormat);

    links.clear();
    const QString plain = doc.toPlainText();
    for (MLabelHighlighter *h : model->highlighters()) {
        if (!h)
            continue;
        QRegExp re = h->highlightExpression();
        int pos = 0;
        while ((pos = re.indexIn(plain, pos)) >= 0) {
            const int len = re.matchedLength();
            if (len <= 0) {
                ++pos;
                continue;
            }
            bool overlaps = false;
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

QSizeF MLabelView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    if (which == Qt::MaximumSize)
        return s;
    const QMarginsF m = style()->margins();
    const QMarginsF p = style()->paddings();
    const qreal extraW = m.left() + m.right() + p.left() + p.right();
    const qreal extraH = m.top() + m.bottom() + p.top() + p.bottom();
    QTextDocument doc;
    doc.setDocumentMargin(0);
    QList<Link> links;
    qreal width = -1;
    if (model()->wordWrap() && constraint.width() > 0)
        width = qMax<qreal>(1, constraint.width() - extraW);
    buildDocument(doc, model(), style(), controller->layoutDirection(), width, links);
    QSizeF content = doc.size();
    if (model()->text().isEmpty())
        content = QSizeF(0, QFontMetricsF(style()->font()).height());
    if (which == Qt::MinimumSize) {
        // Wrapped or elided labels may be narrower than their text.
        if (model()->wordWrap() || model()->textElide()) {
            content.setWidth(qMin(content.width(), QFontMetricsF(style()->font()).horizontalAdvance(QStringLiteral("MMM"))));
            if (width < 0)
                content.setHeight(QFontMetricsF(style()->font()).height());
        }
    }
    if (s.width() < 0)
        s.setWidth(qCeil(content.width()) + extraW);
    if (s.height() < 0)
        s.setHeight(qCeil(content.height()) + extraH);
    return s;
}

QString MLabelView::renderedText() const
{
    const qreal w = contentsRect().width();
    if (d->dirty || d->layoutWidth != w) {
        buildDocument(d->document, model(), style(), controller->layoutDirection(),
                      (model()->wordWrap() || model()->textElide()) ? w : -1, d->links);
        d->layoutWidth = w;
        d->dirty = false;
    }
    return d->document.toPlainText();
}

QList<QPair<int, int>> MLabelView::linkRanges() const
{
    renderedText();
    QList<QPair<int, int>> result;
    for (const Link &l : qAsConst(d->links))
        result << qMakePair(l.start, l.length);
    return result;
}

// Top-left of the laid-out text inside the contents rectangle.
static QPointF textOrigin(const QRectF &r, const QSizeF &docSize, Qt::Alignment alignment)
{
    qreal y = r.top();
    if (alignment & Qt::AlignVCenter)
        y = r.top() + (r.height() - docSize.height()) / 2;
    else if (alignment & Qt::AlignBottom)
        y = r.bottom() - docSize.height();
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
    renderedText();
    const QRectF r = contentsRect();
    return QRectF(textOrigin(r, d->document.size(), screenAlignment(model(), controller->layoutDirection())),
                  d->document.size());
}

void MLabelView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF r = contentsRect();
    if (r.isEmpty() || model()->text().isEmpty())
        return;
    renderedText();
    const QPointF origin = textOrigin(r, d->document.size(), screenAlignment(model(), controller->layoutDirection()));
    painter->save();
    painter->setClipRect(r, Qt::IntersectClip);
    painter->translate(origin);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, style()->color());
    if (d->pressedLink >= 0 && d->pressedLink < d->links.size()) {
        const Link &l = d->links.at(d->pressedLink);
        QAbstractTextDocumentLayout::Selection sel;
        sel.cursor = QTextCursor(&d->document);
        sel.cursor.setPosition(l.start);
        sel.cursor.setPosition(l.start + l.length, QTextCursor::KeepAnchor);
        sel.format.setForeground(style()->activeHighlightColor());
        ctx.selections << sel;
    }
    d->document.documentLayout()->draw(painter, ctx);
    painter->restore();
}

void MLabelView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    d->pressedLink = -1;
    d->pressedAnchor.clear();
    d->longPressed = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF local = event->pos() - textRect().topLeft();
    QAbstractTextDocumentLayout *layout = d->document.documentLayout();
    const int pos = layout->hitTest(local, Qt::ExactHit);
    for (int i = 0; pos >= 0 && i < d->links.size(); ++i) {
        if (pos >= d->links.at(i).start && pos < d->links.at(i).start + d->links.at(i).length) {
            d->pressedLink = i;
            break;
        }
    }
    if (d->pressedLink < 0)
        d->pressedAnchor = layout->anchorAt(local);
    if (d->pressedLink < 0 && d->pressedAnchor.isEmpty()) {
        // Not a link: the tap belongs to whatever holds the label.
        event->ignore();
        return;
    }
    event->accept();
    if (d->pressedLink >= 0)
        d->longPressTimer.start();
    update();
}

void MLabelView::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
}

void MLabelView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    d->longPressTimer.stop();
    const int link = d->pressedLink;
    const QString anchor = d->pressedAnchor;
    d->pressedLink = -1;
    d->pressedAnchor.clear();
    update();
    if (d->longPressed || !controller->rect().contains(event->pos()))
        return;
    if (link >= 0 && link < d->links.size()) {
        const Link l = d->links.at(link);
        if (l.highlighter)
            l.highlighter->click(l.text);
    } else if (!anchor.isEmpty()) {
        Q_EMIT static_cast<MLabel *>(controller)->linkActivated(anchor);
    }
}

void MLabelView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space && key != Qt::Key_Select) {
        event->ignore();
        return;
    }
    renderedText();
    event->accept();
    if (event->isAutoRepeat())
        return;
    if (!d->links.isEmpty()) {
        const Link l = d->links.first();
        if (l.highlighter)
            l.highlighter->click(l.text);
        return;
    }
    for (QTextBlock b = d->document.begin(); b.isValid(); b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (!href.isEmpty()) {
                Q_EMIT static_cast<MLabel *>(controller)->linkActivated(href);
                return;
            }
        }
    }
    event->ignore();
}

QRectF MLabelView::focusFrameRect() const
{
    // Around the text, with a little room.
    return textRect().adjusted(-4, -2, 4, 2) & controller->rect();
}

M_REGISTER_WIDGET_NO_CREATE(MLabel)
M_REGISTER_STYLE(MLabelStyle)
M_REGISTER_VIEW_NEW(MLabelView, MLabel)
