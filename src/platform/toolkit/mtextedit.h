#ifndef MTEXTEDIT_H
#define MTEXTEDIT_H

#include "mnamespace.h"
#include "mwidgetcontroller.h"
#include "mwidgetmodel.h"
#include "mwidgetstyle.h"
#include "mwidgetview.h"

class QValidator;

class MTextEditModel : public MWidgetModel
{
    Q_OBJECT
public:
    enum LineMode { SingleLine, MultiLine };
    enum EchoMode { Normal = 0, NoEcho = 1, Password = 2, PasswordEchoOnEdit = 3 };
    Q_ENUM(LineMode)
    Q_ENUM(EchoMode)

    explicit MTextEditModel(QObject *parent = nullptr);
    ~MTextEditModel() override;

    QString text() const;
    void setText(const QString &text);
    LineMode line() const;
    void setLine(LineMode line);
    EchoMode echo() const;
    void setEcho(EchoMode echo);
    QString prompt() const;
    void setPrompt(const QString &prompt);
    int maxLength() const;
    void setMaxLength(int length);
    M::TextContentType inputContentType() const;
    void setInputContentType(M::TextContentType type);
    bool inputMethodCorrectionEnabled() const;
    void setInputMethodCorrectionEnabled(bool enabled);
    bool inputMethodAutoCapitalizationEnabled() const;
    void setInputMethodAutoCapitalizationEnabled(bool enabled);
    int cursorPosition() const;
    void setCursorPosition(int position);
    // The other end of the selection; equal to the cursor when none.
    int selectionAnchor() const;
    void setSelectionAnchor(int position);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    // -1: not attached to any tool bar.
    int toolbarId() const;
    void setToolbarId(int id);

private:
    struct Private;
    Private *const d;
};

// A text field. Typing, pasting and input method commits go through insert(),
// which refuses what the maximum length or the validator does not allow.
// Shift with the arrows, Home and End, a drag or a double click select; Ctrl+A
// selects all; Ctrl+C, Ctrl+X and Ctrl+V (and Ctrl+Insert, Shift+Delete,
// Shift+Insert) copy, cut and paste. A hidden text (password echo modes) is
// never copied or cut out of the field; pasting into it works.
class MTextEdit : public MWidgetController
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit MTextEdit(MTextEditModel::LineMode type = MTextEditModel::MultiLine,
                       const QString &text = QString(), QGraphicsItem *parent = nullptr);
    ~MTextEdit() override;

    MTextEditModel *model();
    const MTextEditModel *model() const;

    QString text() const;
    // False when the validator refuses `text` (nothing changes); text beyond the
    // maximum length is cut off.
    bool setText(const QString &text);
    // Inserts at the cursor; false when refused.
    bool insert(const QString &text);
    void clear();

    MTextEditModel::LineMode lineMode() const;
    MTextEditModel::EchoMode echoMode() const;
    void setEchoMode(MTextEditModel::EchoMode mode);
    QString prompt() const;
    void setPrompt(const QString &prompt);
    M::TextContentType contentType() const;
    void setContentType(M::TextContentType type);
    int maxLength() const;
    void setMaxLength(int length);
    // Not owned.
    const QValidator *validator() const;
    void setValidator(const QValidator *validator);
    bool inputMethodPredictionEnabled() const;
    void setInputMethodPredictionEnabled(bool enabled);
    bool inputMethodAutoCapitalizationEnabled() const;
    void setInputMethodAutoCapitalizationEnabled(bool enabled);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    int cursorPosition() const;
    // Moves the cursor and drops the selection.
    void setCursorPosition(int position);

    bool hasSelectedText() const;
    // Empty for a hidden text.
    QString selectedText() const;
    // -1 without a selection.
    int selectionStart() const;
    void setSelection(int start, int length);
    void selectAll();
    void deselect();
    // False when nothing was done (no selection, hidden text, read only,
    // refused by the validator or the length).
    bool copy() const;
    bool cut();
    bool paste();

    void attachToolbar(int id);
    int attachedToolbarId() const;
    void detachToolbar();

Q_SIGNALS:
    void textChanged();
    void returnPressed();
    void gainedFocus(Qt::FocusReason reason);
    void lostFocus(Qt::FocusReason reason);
    void cursorPositionChanged();
    // Typed or pasted text was cut or refused for the maximum length.
    void maximumLengthReached();

protected:
    void updateData(const QList<const char *> &modifications) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class MTextEditView;
    // Removes [from, to) when the validator allows the result.
    bool removeText(int from, int to);
    bool removeSelection();
    // Moves the cursor; with `select` the anchor stays, so the selection grows.
    void moveCursor(int position, bool select);
    bool acceptable(const QString &candidate, int cursor) const;
    void updateInputMethodHints();
    struct Private;
    Private *const d;
};

class MTextEditStyle : public MWidgetStyle
{
    Q_OBJECT
public:
    QColor promptColor() const;
    QColor focusedBorderColor() const;
    QColor cursorColor() const;
    QColor selectionColor() const;
    QColor selectionTextColor() const;
};
M_STYLE_CONTAINER(MTextEditStyle)

class MTextEditView : public MWidgetView
{
    Q_OBJECT
    M_VIEW(MTextEditModel, MTextEditStyle)
public:
    explicit MTextEditView(MTextEdit *controller);
    ~MTextEditView() override;

    QSizeF sizeHint(Qt::SizeHint which, const QSizeF &constraint = QSizeF()) const override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // What the field shows for its text: bullets for hidden echo modes.
    QString displayedText() const;
    // The grey hint is shown (text and pre-edit empty).
    bool isPromptShown() const;
    QString preeditText() const;

protected:
    void updateData(const QList<const char *> &modifications) override;
    void drawBackground(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
    void drawContents(QPainter *painter, const QStyleOptionGraphicsItem *option) const override;
    // The focused border shows the focus.
    QRectF focusFrameRect() const override;

private:
    MTextEdit *edit() const;
    // The text position under `pos` (controller coordinates).
    int positionAt(const QPointF &pos) const;
    struct Private;
    Private *const d;
};

#endif
