#ifndef MLABEL_H
#define MLABEL_H

#include <QRegExp>
#include <QTextOption>

class QTextDocument;

#include "mwidgetcontroller.h"
#include "mwidgetmodel.h"
#include "mwidgetstyle.h"
#include "mwidgetview.h"

// Marks parts of a label's text that react to taps (painted as links).
class MLabelHighlighter : public QObject
{
    Q_OBJECT
public:
    explicit MLabelHighlighter(QObject *parent = nullptr);
    ~MLabelHighlighter() override;

    virtual QRegExp highlightExpression() const = 0;
    // Called by the label when the user taps or long-presses a match.
    virtual void click(const QString &matchedText) = 0;
    virtual void longPress(const QString &matchedText) = 0;
};

// A highlighter for one regular expression; reports taps with signals.
class MCommonLabelHighlighter : public MLabelHighlighter
{
    Q_OBJECT
public:
    explicit MCommonLabelHighlighter(const QRegExp &regexp, QObject *parent = nullptr);
    ~MCommonLabelHighlighter() override;

    QRegExp highlightExpression() const override;
    void click(const QString &matchedText) override;
    void longPress(const QString &matchedText) override;

Q_SIGNALS:
    void clicked(const QString &matchedText);
    void longPressed(const QString &matchedText);

private:
    struct Private;
    Private *const d;
};

class MLabelModel : public MWidgetModel
{
    Q_OBJECT
public:
    explicit MLabelModel(QObject *parent = nullptr);
    ~MLabelModel() override;

    QString text() const;
    void setText(const QString &text);
    bool wordWrap() const;
    void setWordWrap(bool wrap);
    QTextOption::WrapMode wrapMode() const;
    void setWrapMode(QTextOption::WrapMode mode);
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);
    bool textElide() const;
    void setTextElide(bool elide);
    Qt::TextFormat textFormat() const;
    void setTextFormat(Qt::TextFormat format);
    // The text is laid out as rich text: by the format, or for AutoText by
    // what the text looks like.
    bool isRichText() const;
    QList<MLabelHighlighter *> highlighters() const;
    void setHighlighters(const QList<MLabelHighlighter *> &highlighters);

private:
    struct Private;
    Private *const d;
};

class MLabel : public MWidgetController
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit MLabel(QGraphicsItem *parent = nullptr);
    explicit MLabel(const QString &text, QGraphicsItem *parent = nullptr);
    ~MLabel() override;

    MLabelModel *model();
    const MLabelModel *model() const;

    QString text() const;
    void setText(const QString &text);
    bool wordWrap() const;
    void setWordWrap(bool wrap);
    QTextOption::WrapMode wrapMode() const;
    void setWrapMode(QTextOption::WrapMode mode);
    Qt::Alignment alignment() const;
    // A horizontal alignment is kept on screen as given, also in right-to-left
    // layouts; without one the text starts at its leading edge.
    void setAlignment(Qt::Alignment alignment);
    bool textElide() const;
    void setTextElide(bool elide);
    // Qt::AutoText (the default) takes text that looks like markup as rich
    // text; text from other programs is shown as Qt::PlainText.
    Qt::TextFormat textFormat() const;
    void setTextFormat(Qt::TextFormat format);

    // The label does not own highlighters; a deleted one is dropped.
    void addHighlighter(MLabelHighlighter *highlighter);
    void removeHighlighter(MLabelHighlighter *highlighter);
    void removeAllHighlighters();

Q_SIGNALS:
    // An <a href> of rich text was tapped.
    void linkActivated(const QString &link);

protected:
    // A label with links takes the keyboard focus; Return or Space opens its
    // first link.
    void updateData(const QList<const char *> &modifications) override;

private:
    friend class MLabelView;
    void highlighterDestroyed(QObject *highlighter);
};

class MLabelStyle : public MWidgetStyle
{
    Q_OBJECT
public:
    QColor highlightColor() const;
    QColor activeHighlightColor() const;
};
M_STYLE_CONTAINER(MLabelStyle)

class MLabelView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(MLabelModel, MLabelStyle)
public:
    explicit MLabelView(MLabel *controller);
    ~MLabelView() override;

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The text as laid out: plain text, rich text reduced to its characters.
    QString renderedText() const;
    // Where the laid-out text is drawn, in the label's coordinates.
    QRectF textRect() const;
    // Ranges of renderedText() painted as links.
    QList<QPair<int, int>> linkRanges() const;

protected:
    void setupModel() override;
    void applyStyle() override;
    void updateData(const QList<const char *> &modifications) override;
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
    QRectF focusFrameRect() const override;

private:
    const QTextDocument &shownDocument() const;
    struct Private;
    Private *const d;
};

#endif
