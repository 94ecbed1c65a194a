/*
 * Keeps a text field's state in a model, edits it through a controller that applies line mode,
 * length limit and validator, and lays it out and paints it in a view. Keys, mouse and input
 * method events reach the view, which calls insert(), removeText() or moveCursor() on the
 * controller. These write the model, whose changed members come back by name through updateData()
 * and turn into signals and repaints. Cursor and anchor are positions in the model's text, with
 * the selection between them. Text still being composed stays in the view until the input method
 * commits it.
 */
#include "mtextedit.h"

#include "minputmode.h"

#include "mclassregistry.h"
#include "minputmethodstate.h"

#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QGraphicsSceneMouseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QValidator>
#include <QWidget>
#include <QtMath>

#include <string.h>

struct MTextEditModel::Private {
    QString text;
    LineMode line = MultiLine;
    EchoMode echo = Normal;
    QString prompt;
    // Counts QChar units, as QString::size() does, so a character stored as a surrogate pair uses
    // up two.
    int maxLength = 32767;
    M::TextContentType contentType = M::FreeTextContentType;
    bool correction = true;
    bool autoCapitalization = true;
    // Cursor and anchor are stored as given. hasSelectedText() and selectionStart() clamp them to
    // the text, so a cursor of 12 in a text of 5 counts as 5 there. Equal positions mean no
    // selection.
    int cursorPosition = 0;
    int selectionAnchor = 0;
    bool readOnly = false;
    // -1 stands for no toolbar; detachToolbar() goes back to it.
    int toolbarId = -1;
};

MTextEditModel::MTextEditModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new Private)
{
}

namespace {
// The text of a field that hides what is typed is a password: each text it
// replaces is overwritten before its memory goes back (a copy somebody still
// shares is theirs, and stays).
void forgetHidden(QString &old)
{
    // isDetached() has to be asked before data(): on a shared string data() makes a private copy
    // first, and the wipe would hit that copy. explicit_bzero() is used since a plain memset() on
    // memory about to be freed may be optimized away. The size is in bytes, so 8 characters clear
    // 16.
    if (old.isDetached() && !old.isEmpty())
        explicit_bzero(old.data(), size_t(old.size()) * sizeof(QChar));
    old = QString();
}
} // namespace

MTextEditModel::~MTextEditModel()
{
    if (d->echo != Normal)
        forgetHidden(d->text);
    delete d;
}

// Writes a getter and a setter for one plain member. The name given to setMember() is the one
// updateData() looks for, so "text", "line", "cursorPosition" and "selectionAnchor" must stay the
// same in both places.
#define M_TEXTEDIT_MEMBER(Type, getter, setter, field, name) \
    Type MTextEditModel::getter() const { return d->field; }  \
    void MTextEditModel::setter(Type value) { setMember(d->field, value, name); }

QString MTextEditModel::text() const { return d->text; }
void MTextEditModel::setText(const QString &text)
{
    // A visible text, or one that does not change, needs no wiping and takes the ordinary way.
    if (d->echo == Normal || d->text == text) {
        setMember(d->text, text, "text");
        return;
    }
    // After the swap the model holds the new text and old the replaced one. Listeners are told
    // while the model is already up to date, and the wipe comes last.
    QString old = text;
    old.swap(d->text);
    memberModified("text");
    forgetHidden(old);
}

QString MTextEditModel::prompt() const { return d->prompt; }
void MTextEditModel::setPrompt(const QString &prompt)
{
    setMember(d->prompt, prompt, "prompt");
}

M_TEXTEDIT_MEMBER(MTextEditModel::LineMode, line, setLine, line, "line")
M_TEXTEDIT_MEMBER(MTextEditModel::EchoMode, echo, setEcho, echo, "echo")
M_TEXTEDIT_MEMBER(int, maxLength, setMaxLength, maxLength, "maxLength")
M_TEXTEDIT_MEMBER(M::TextContentType, inputContentType, setInputContentType, contentType, "inputContentType")
M_TEXTEDIT_MEMBER(bool, inputMethodCorrectionEnabled, setInputMethodCorrectionEnabled, correction,
                  "inputMethodCorrectionEnabled")
M_TEXTEDIT_MEMBER(bool, inputMethodAutoCapitalizationEnabled, setInputMethodAutoCapitalizationEnabled,
                  autoCapitalization, "inputMethodAutoCapitalizationEnabled")
M_TEXTEDIT_MEMBER(int, cursorPosition, setCursorPosition, cursorPosition, "cursorPosition")
M_TEXTEDIT_MEMBER(int, selectionAnchor, setSelectionAnchor, selectionAnchor, "selectionAnchor")
M_TEXTEDIT_MEMBER(bool, isReadOnly, setReadOnly, readOnly, "isReadOnly")
M_TEXTEDIT_MEMBER(int, toolbarId, setToolbarId, toolbarId, "toolbarId")
#undef M_TEXTEDIT_MEMBER

struct MTextEdit::Private {
    // Not owned. It turns null when the validator is deleted, and acceptable() then lets any text
    // pass.
    QPointer<const QValidator> validator;
};

MTextEdit::MTextEdit(MTextEditModel::LineMode type, const QString &text, QGraphicsItem *parent)
    : MWidgetController(new MTextEditModel, parent)
    , d(new Private)
{
    // The line mode goes in before the text, because setText() looks at it to decide whether line
    // breaks become spaces.
    model()->setLine(type);
    setFocusPolicy(Qt::StrongFocus);
    setFlag(QGraphicsItem::ItemAcceptsInputMethod, true);
    updateInputMethodHints();
    setText(text);
}

MTextEdit::~MTextEdit()
{
    delete d;
}

// The cast relies on the constructor, which gives the base class an MTextEditModel.
MTextEditModel *MTextEdit::model() { return static_cast<MTextEditModel *>(MWidgetController::model()); }
const MTextEditModel *MTextEdit::model() const
{
    return static_cast<const MTextEditModel *>(MWidgetController::model());
}

QString MTextEdit::text() const { return model()->text(); }

static QString singleLine(QString text)
{
    // The pair goes first so that it becomes one space; replacing the single characters first
    // would make two of it.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// Refuses a text only when the validator calls it Invalid. Intermediate passes, since a half-typed
// value has to be possible, and an empty text passes without asking, so a field can be emptied
// under any validator.
bool MTextEdit::acceptable(const QString &candidate, int cursor) const
{
    if (candidate.isEmpty() || !d->validator)
        return true;
    // validate() may change both of its arguments; it gets copies, and its changes are dropped.
    QString copy = candidate;
    int pos = cursor;
    return d->validator->validate(copy, pos) != QValidator::Invalid;
}

// Returns true only if the text was stored exactly as given. With a limit of 5, "hello world" is
// stored as "hello" and the result is false. A text the validator refuses also gives false, but
// leaves the model as it was.
bool MTextEdit::setText(const QString &text)
{
    QString t = lineMode() == MTextEditModel::SingleLine ? singleLine(text) : text;
    bool exact = t == text;
    if (t.size() > maxLength()) {
        t.truncate(qMax(0, maxLength()));
        exact = false;
    }
    if (!acceptable(t, t.size()))
        return false;
    // The text goes in before the positions, which both move to its end and so clear the
    // selection.
    model()->setText(t);
    model()->setCursorPosition(t.size());
    model()->setSelectionAnchor(t.size());
    return exact;
}

// Puts text at the cursor or in place of the selection. The result is built aside and written once
// the length and the validator allow it, so a refused insert leaves the selection in place too.
// Returns true only if the whole text went in unchanged; false can therefore also mean that a
// shortened or flattened text was inserted.
bool MTextEdit::insert(const QString &text)
{
    if (isReadOnly() || text.isEmpty())
        return false;
    QString ins = lineMode() == MTextEditModel::SingleLine ? singleLine(text) : text;
    const QString whole = model()->text();
    // Typing over a selection replaces it.
    const int selStart = hasSelectedText() ? selectionStart() : -1;
    const int selLength = selStart >= 0 ? qAbs(model()->cursorPosition() - model()->selectionAnchor()) : 0;
    // The text without the selection, against which the room is measured.
    const QString current = selStart >= 0 ? whole.left(selStart) + whole.mid(selStart + selLength) : whole;
    const int cursor = selStart >= 0 ? selStart : qBound(0, model()->cursorPosition(), current.size());
    // Replaced characters make room: with a limit of 10 and 8 characters of which 3 are selected,
    // 5 remain and 5 may come in.
    const int room = maxLength() - current.size();
    if (room <= 0) {
        Q_EMIT maximumLengthReached();
        return false;
    }
    if (ins.size() > room) {
        Q_EMIT maximumLengthReached();
        ins.truncate(room);
        // Never leave half of a surrogate pair behind.
        if (!ins.isEmpty() && ins.at(ins.size() - 1).isHighSurrogate())
            ins.chop(1);
        // Happens when one unit of room is left for a surrogate pair: the cut leaves its first
        // half, which is then chopped too.
        if (ins.isEmpty())
            return false;
    }
    // The validator judges the text as it would be after the insert, with the cursor behind the
    // new part.
    const QString candidate = current.left(cursor) + ins + current.mid(cursor);
    if (!acceptable(candidate, cursor + ins.size()))
        return false;
    model()->setText(candidate);
    model()->setCursorPosition(cursor + ins.size());
    model()->setSelectionAnchor(cursor + ins.size());
    return ins == text;
}

// Removes the characters from `from` up to but not including `to`, and leaves the cursor at
// `from`. Both ends are clamped, so a range reaching past the text removes what there is of it.
bool MTextEdit::removeText(int from, int to)
{
    const QString current = model()->text();
    from = qBound(0, from, current.size());
    to = qBound(0, to, current.size());
    // An empty range and a reversed one end here as well, which lets callers pass two equal
    // positions at either end of the text.
    if (isReadOnly() || from >= to)
        return false;
    // Taking characters out can make a text invalid too, so the validator is asked here as well as
    // on insert.
    const QString candidate = current.left(from) + current.mid(to);
    if (!acceptable(candidate, from))
        return false;
    model()->setText(candidate);
    model()->setCursorPosition(from);
    model()->setSelectionAnchor(from);
    return true;
}

bool MTextEdit::removeSelection()
{
    if (!hasSelectedText())
        return false;
    const int start = selectionStart();
    return removeText(start, start + qAbs(model()->cursorPosition() - model()->selectionAnchor()));
}

// The one place where cursor moves are clamped. With `select` the anchor stays where it was, so
// the selection grows or shrinks between it and the cursor; without it the anchor follows and the
// selection ends.
void MTextEdit::moveCursor(int position, bool select)
{
    const int pos = qBound(0, position, text().size());
    model()->setCursorPosition(pos);
    if (!select)
        model()->setSelectionAnchor(pos);
}

// Writes the model directly: neither the read-only state nor the validator is consulted.
void MTextEdit::clear()
{
    model()->setText(QString());
    model()->setCursorPosition(0);
    model()->setSelectionAnchor(0);
}

bool MTextEdit::hasSelectedText() const
{
    const int size = text().size();
    const int cursor = qBound(0, model()->cursorPosition(), size);
    const int anchor = qBound(0, model()->selectionAnchor(), size);
    return cursor != anchor;
}

// Gives nothing for a field with a hidden echo mode, even while something is selected. copy(),
// cut() and the input method's query for the selection all rely on this.
QString MTextEdit::selectedText() const
{
    if (!hasSelectedText() || echoMode() != MTextEditModel::Normal)
        return QString();
    return text().mid(selectionStart(), qAbs(model()->cursorPosition() - model()->selectionAnchor()));
}

// The smaller of the two positions, whichever way the selection was made, or -1 without one.
int MTextEdit::selectionStart() const
{
    if (!hasSelectedText())
        return -1;
    return qMin(qBound(0, model()->cursorPosition(), text().size()), qBound(0, model()->selectionAnchor(), text().size()));
}

// The anchor goes to the start and the cursor to the end. A negative length selects backwards:
// start 3 and length -2 put the anchor at 3 and the cursor at 1.
void MTextEdit::setSelection(int start, int length)
{
    const int size = text().size();
    const int from = qBound(0, start, size);
    const int to = qBound(0, start + length, size);
    model()->setSelectionAnchor(from);
    model()->setCursorPosition(to);
}

void MTextEdit::selectAll()
{
    setSelection(0, text().size());
}

void MTextEdit::deselect()
{
    model()->setSelectionAnchor(model()->cursorPosition());
}

bool MTextEdit::copy() const
{
    // What the field hides stays in it.
    const QString selected = selectedText();
    if (selected.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(selected);
    return true;
}

bool MTextEdit::cut()
{
    // The copy has to succeed before anything is removed. A hidden field copies nothing, so
    // cutting there leaves its text alone.
    if (isReadOnly() || !copy())
        return false;
    return removeSelection();
}

bool MTextEdit::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    if (isReadOnly() || pasted.isEmpty())
        return false;
    // Goes through insert(), so that the limit, line mode and validator hold for pasted text as
    // for typed text.
    return insert(pasted);
}

MTextEditModel::LineMode MTextEdit::lineMode() const { return model()->line(); }
MTextEditModel::EchoMode MTextEdit::echoMode() const { return model()->echo(); }
// Echo mode, content type, prediction and capitalization all feed the input method hints, so each
// of their setters here works the hints out again.
void MTextEdit::setEchoMode(MTextEditModel::EchoMode mode)
{
    model()->setEcho(mode);
    updateInputMethodHints();
}
QString MTextEdit::prompt() const { return model()->prompt(); }
void MTextEdit::setPrompt(const QString &prompt) { model()->setPrompt(prompt); }
M::TextContentType MTextEdit::contentType() const { return model()->inputContentType(); }
void MTextEdit::setContentType(M::TextContentType type)
{
    model()->setInputContentType(type);
    updateInputMethodHints();
}
int MTextEdit::maxLength() const { return model()->maxLength(); }
void MTextEdit::setMaxLength(int length)
{
    // A negative limit becomes 0. A text that is now too long is cut through setText(), which asks
    // the validator and puts the cursor at the end.
    model()->setMaxLength(qMax(0, length));
    if (text().size() > maxLength())
        setText(text().left(maxLength()));
}
const QValidator *MTextEdit::validator() const { return d->validator; }
void MTextEdit::setValidator(const QValidator *validator) { d->validator = validator; }
// Prediction is kept in the model's correction member; the two names mean one switch.
bool MTextEdit::inputMethodPredictionEnabled() const { return model()->inputMethodCorrectionEnabled(); }
void MTextEdit::setInputMethodPredictionEnabled(bool enabled)
{
    model()->setInputMethodCorrectionEnabled(enabled);
    updateInputMethodHints();
}
bool MTextEdit::inputMethodAutoCapitalizationEnabled() const
{
    return model()->inputMethodAutoCapitalizationEnabled();
}
void MTextEdit::setInputMethodAutoCapitalizationEnabled(bool enabled)
{
    model()->setInputMethodAutoCapitalizationEnabled(enabled);
    updateInputMethodHints();
}
bool MTextEdit::isReadOnly() const { return model()->isReadOnly(); }
void MTextEdit::setReadOnly(bool readOnly) { model()->setReadOnly(readOnly); }
int MTextEdit::cursorPosition() const { return model()->cursorPosition(); }
void MTextEdit::setCursorPosition(int position)
{
    // Clamps the position and drops a selection, unlike the model's setter of the same name.
    moveCursor(position, false);
}

void MTextEdit::attachToolbar(int id) { model()->setToolbarId(id); }
int MTextEdit::attachedToolbarId() const { return model()->toolbarId(); }
void MTextEdit::detachToolbar() { model()->setToolbarId(-1); }

// Builds the hints from nothing each time, so that those of an earlier setting do not linger.
// Hints set on the widget from elsewhere are replaced.
void MTextEdit::updateInputMethodHints()
{
    Qt::InputMethodHints hints;
    switch (contentType()) {
    case M::NumberContentType: hints |= Qt::ImhFormattedNumbersOnly; break;
    case M::PhoneNumberContentType: hints |= Qt::ImhDialableCharactersOnly; break;
    case M::EmailContentType: hints |= Qt::ImhEmailCharactersOnly; break;
    case M::UrlContentType: hints |= Qt::ImhUrlCharactersOnly; break;
    default: break;
    }
    if (!inputMethodPredictionEnabled())
        hints |= Qt::ImhNoPredictiveText;
    if (!inputMethodAutoCapitalizationEnabled())
        hints |= Qt::ImhNoAutoUppercase;
    // A hidden field turns off prediction and automatic capitals whatever their own switches say,
    // so that what is typed is marked as not to be learned or altered.
    if (echoMode() != MTextEditModel::Normal)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    setInputMethodHints(hints);
}

// Turns the model's changed names into the controller's signals. The anchor has no signal of its
// own but still needs a repaint, since moving it changes the highlighted part.
void MTextEdit::updateData(const QList<const char *> &modifications)
{
    MWidgetController::updateData(modifications);
    if (MWidgetModel::contains(modifications, "text"))
        Q_EMIT textChanged();
    if (MWidgetModel::contains(modifications, "cursorPosition"))
        Q_EMIT cursorPositionChanged();
    if (MWidgetModel::contains(modifications, "cursorPosition") || MWidgetModel::contains(modifications, "selectionAnchor"))
        update();
}

// The focus item may be a plain graphics item, so isWidget() must be checked before the cast to
// QGraphicsWidget. A null scene counts as no focus.
static bool textEditHasFocus(QGraphicsScene *scene)
{
    return scene && scene->focusItem() && scene->focusItem()->isWidget()
           && qobject_cast<MTextEdit *>(static_cast<QGraphicsWidget *>(scene->focusItem()));
}

void MTextEdit::focusInEvent(QFocusEvent *event)
{
    MWidgetController::focusInEvent(event);
    Q_EMIT gainedFocus(event->reason());
    // A read-only field takes the focus without asking for the keyboard.
    if (!isReadOnly() && !MInputMode::focusingWithoutPanel(scene()))
        MInputMethodState::instance()->requestSoftwareInputPanel();
}

void MTextEdit::focusOutEvent(QFocusEvent *event)
{
    MWidgetController::focusOutEvent(event);
    Q_EMIT lostFocus(event->reason());
    // The keyboard stays up when the focus moves on to another field; the new
    // focus item is known only after this event.
    QPointer<QGraphicsScene> s = scene();
    // The timer belongs to the input method state and the lambda does not touch this field, so the
    // field may be deleted before it runs. The scene may go too; the QPointer is then null and the
    // panel is closed.
    QTimer::singleShot(0, MInputMethodState::instance(), [s] {
        if (!textEditHasFocus(s))
            MInputMethodState::instance()->closeSoftwareInputPanel();
    });
}

QColor MTextEditStyle::promptColor() const
{
    return colorAttribute(QStringLiteral("prompt-color"), QColor(QStringLiteral("#8a8a8a")));
}

QColor MTextEditStyle::focusedBorderColor() const
{
    // Without an attribute of its own the focused border looks like the ordinary one.
    return colorAttribute(QStringLiteral("focused-border-color"), borderColor());
}

QColor MTextEditStyle::cursorColor() const
{
    return colorAttribute(QStringLiteral("cursor-color"), color());
}

QColor MTextEditStyle::selectionColor() const
{
    return colorAttribute(QStringLiteral("selection-background-color"), QColor(QStringLiteral("#2f8fe0")));
}

QColor MTextEditStyle::selectionTextColor() const
{
    return colorAttribute(QStringLiteral("selection-color"), QColor(Qt::white));
}

struct MTextEditView::Private {
    // Text being composed. It is drawn at the cursor but is no part of the model, so the length
    // limit and the validator do not see it until it is committed.
    QString preedit;
    bool selecting = false; // a press is being dragged
    // Mutable because drawContents(), which is const, adjusts it; positionAt() reads it to map a
    // press back to the text.
    mutable qreal scroll = 0; // single line: how far the text is moved left
};

MTextEditView::MTextEditView(MTextEdit *controller)
    : MWidgetView(controller)
    , d(new Private)
{
}

MTextEditView::~MTextEditView()
{
    delete d;
}

MTextEdit *MTextEditView::edit() const
{
    return static_cast<MTextEdit *>(controller);
}

// Password modes show one bullet for each QChar, not for each visible character, so that a
// position in the shown text is the same position in the model's text. NoEcho shows nothing, and
// layoutText() then clamps the cursor to 0.
QString MTextEditView::displayedText() const
{
    const QString text = model()->text();
    switch (model()->echo()) {
    case MTextEditModel::NoEcho:
        return QString();
    case MTextEditModel::Password:
        return QString(text.size(), QChar(0x25CF));
    case MTextEditModel::PasswordEchoOnEdit:
        return controller->hasFocus() ? text : QString(text.size(), QChar(0x25CF));
    default:
        return text;
    }
}

bool MTextEditView::isPromptShown() const
{
    // A composition hides the prompt although the model's text is still empty; otherwise the two
    // would be drawn over each other.
    return model()->text().isEmpty() && d->preedit.isEmpty();
}

QString MTextEditView::preeditText() const
{
    return d->preedit;
}

void MTextEditView::updateData(const QList<const char *> &modifications)
{
    MWidgetView::updateData(modifications);
    // A multi-line field's preferred height follows its wrapped text, so a new text can call for a
    // new size.
    if (MWidgetModel::contains(modifications, "line") || MWidgetModel::contains(modifications, "text"))
        updateGeometry();
}

namespace {
// The text with the pre-edit at the cursor, laid out in the given width.
struct Layout {
    QTextLayout layout;
    int cursor = 0; // cursor position in the laid-out text
    qreal height = 0;
};

// Lays the text out line by line for painting, size hints and hit tests. A width of 0 or less
// turns off the limit on line width.
void layoutText(Layout &l, const QString &shown, int cursor, const QString &preedit, const QFont &font,
                bool multiLine, qreal width, Qt::LayoutDirection direction)
{
    QString text = shown;
    const int c = qBound(0, cursor, text.size());
    text.insert(c, preedit);
    // QTextLayout breaks lines at the separator character and not at a newline. One character
    // replaces one, so positions stay valid.
    if (multiLine)
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // The caret stands behind the composition: "abcd" with cursor 2 and pre-edit "xy" becomes
    // "abxycd", with the caret at 4 and positions 2 and 3 underlined.
    l.cursor = c + preedit.size();
    l.layout.setText(text);
    l.layout.setFont(font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(multiLine ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    l.layout.setTextOption(option);
    if (!preedit.isEmpty()) {
        QTextLayout::FormatRange range;
        range.start = c;
        range.length = preedit.size();
        range.format.setFontUnderline(true);
        l.layout.setFormats(QVector<QTextLayout::FormatRange>() << range);
    }
    const qreal leading = QFontMetricsF(font).leading();
    qreal y = 0;
    l.layout.beginLayout();
    for (;;) {
        QTextLine line = l.layout.createLine();
        if (!line.isValid())
            break;
        // A single line gets more columns than it has characters, so that the whole text fits on
        // it however wide it is.
        if (multiLine && width > 0)
            line.setLineWidth(width);
        else
            line.setNumColumns(text.size() + 1);
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
    }
    l.layout.endLayout();
    // Takes off the leading added after the last line. The height never falls below one line of
    // the font, which keeps an empty field from collapsing.
    l.height = qMax<qreal>(y - leading, QFontMetricsF(font).height());
}
} // namespace

// Starts from the base class's hint and fills in the width or height it leaves negative. The
// content height is one line, except for the preferred size of a multi-line field, where the
// wrapped text is measured.
QSizeF MTextEditView::sizeHint(Qt::SizeHint which, const QSizeF &constraint) const
{
    QSizeF s = MWidgetView::sizeHint(which, constraint);
    if (which == Qt::MaximumSize) {
        // Without a maximum from the base class a single line may not grow higher than it prefers.
        // The inner call asks for another kind of hint, so it does not come back to this branch.
        if (model()->line() == MTextEditModel::SingleLine && s.height() >= QWIDGETSIZE_MAX)
            s.setHeight(sizeHint(Qt::PreferredSize, constraint).height());
        return s;
    }
    const QMarginsF m = style()->margins();
    const QMarginsF p = style()->paddings();
    const qreal extraW = m.left() + m.right() + p.left() + p.right();
    const qreal extraH = m.top() + m.bottom() + p.top() + p.bottom();
    const QFontMetricsF fm(style()->font());
    qreal contentH = fm.height();
    if (model()->line() == MTextEditModel::MultiLine && which == Qt::PreferredSize) {
        // The width left for the text: a constraint of 300 with 20 of margins and paddings wraps
        // at 280. Without a constraint the hinted width serves, and without that 20 average
        // characters.
        const qreal w = constraint.width() > 0 ? constraint.width() - extraW
                                               : (s.width() > 0 ? s.width() - extraW : 20 * fm.averageCharWidth());
        Layout l;
        layoutText(l, displayedText(), model()->cursorPosition(), d->preedit, style()->font(), true,
                   qMax<qreal>(1, w), controller->layoutDirection());
        contentH = qMax(contentH, l.height);
    }
    // Room for 4 average characters at the least and 16 otherwise, with margins and paddings
    // added.
    if (s.width() < 0)
        s.setWidth((which == Qt::MinimumSize ? 4 : 16) * fm.averageCharWidth() + extraW);
    if (s.height() < 0)
        s.setHeight(qCeil(contentH) + extraH);
    return s;
}

void MTextEditView::drawBackground(QPainter *painter, const QStyleOptionGraphicsItem *option) const
{
    MWidgetView::drawBackground(painter, option);
    // The focused frame replaces the plain one.
    if (!controller->hasFocus() || style()->borderWidth() <= 0)
        return;
    const QRectF r = controller->contentsRect();
    const qreal bw = style()->borderWidth();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(style()->focusedBorderColor(), bw));
    const qreal radius = style()->borderRadius();
    // The pen is centred on the path, so the rectangle moves in by half its width: a border of 2
    // is inset by 1 and stays inside the contents.
    painter->drawRoundedRect(r.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), radius, radius);
    painter->restore();
}

// Paints the prompt or the text, the selection and the caret, clipped to the contents.
// positionAt() undoes the placement worked out here, so a change to the origin or the scroll
// belongs in both.
void MTextEditView::drawContents(QPainter *painter, const QStyleOptionGraphicsItem *) const
{
    const QRectF r = contentsRect();
    if (r.isEmpty())
        return;
    painter->save();
    painter->setClipRect(r, Qt::IntersectClip);
    const bool multi = model()->line() == MTextEditModel::MultiLine;
    const bool rtl = controller->layoutDirection() == Qt::RightToLeft;
    if (isPromptShown() && !model()->prompt().isEmpty()) {
        painter->setFont(style()->font());
        painter->setPen(style()->promptColor());
        const int flags = (rtl ? Qt::AlignRight : Qt::AlignLeft) | (multi ? Qt::AlignTop | Qt::TextWordWrap : Qt::AlignVCenter);
        const QString prompt = multi ? model()->prompt()
                                     : QFontMetricsF(style()->font()).elidedText(model()->prompt(), Qt::ElideRight, r.width());
        painter->drawText(r, flags, prompt);
    }
    Layout l;
    layoutText(l, displayedText(), model()->cursorPosition(), d->preedit, style()->font(), multi, r.width(),
               controller->layoutDirection());
    QPointF origin = r.topLeft();
    if (!multi) {
        // A single line is centred vertically, while several lines start at the top.
        origin.setY(r.top() + (r.height() - l.height) / 2);
        const qreal textWidth = l.layout.lineCount() ? l.layout.lineAt(0).naturalTextWidth() : 0;
        // Measured in the laid-out text, pre-edit included, so the line also scrolls while a
        // composition grows.
        const qreal caretX = l.layout.lineCount() ? l.layout.lineAt(0).cursorToX(l.cursor) : 0;
        // Keep the caret in view by scrolling the line.
        if (caretX - d->scroll > r.width())
            d->scroll = caretX - r.width() + 2;
        else if (caretX - d->scroll < 0)
            d->scroll = caretX;
        // Takes back scroll that is no longer needed after text was removed. With a width of 200
        // and both text and caret at 250, the scroll becomes 52 and the caret stands at 198,
        // leaving room for its width of 2.
        d->scroll = qBound<qreal>(0, d->scroll, qMax<qreal>(0, textWidth - r.width() + 2));
        // The line was laid out without a width to align in, so a short right-to-left text is
        // moved to the right edge by hand.
        if (rtl && textWidth < r.width())
            origin.setX(r.right() - textWidth);
        origin.rx() -= d->scroll;
    }
    painter->setPen(style()->color());
    QVector<QTextLayout::FormatRange> selections;
    // Selection positions count in the model's text. During a composition the laid-out text has
    // extra characters in it and they would not match, so no selection is drawn then.
    if (controller->hasFocus() && d->preedit.isEmpty() && edit()->hasSelectedText()) {
        QTextLayout::FormatRange sel;
        sel.start = edit()->selectionStart();
        sel.length = qAbs(model()->cursorPosition() - model()->selectionAnchor());
        sel.format.setBackground(style()->selectionColor());
        sel.format.setForeground(style()->selectionTextColor());
        selections << sel;
    }
    l.layout.draw(painter, origin, selections);
    if (controller->hasFocus() && !model()->isReadOnly()) {
        painter->setPen(style()->cursorColor());
        l.layout.drawCursor(painter, origin, l.cursor, 2);
    }
    painter->restore();
}

QRectF MTextEditView::focusFrameRect() const
{
    // No separate focus frame; drawBackground() shows the focus through the border colour if the
    // style has a border.
    return QRectF();
}

// Turns a point in the view into a position in the model's text. The pre-edit is left out of this
// layout, because its characters have no position in the model.
int MTextEditView::positionAt(const QPointF &at) const
{
    const QRectF r = contentsRect();
    const bool multi = model()->line() == MTextEditModel::MultiLine;
    Layout l;
    layoutText(l, displayedText(), model()->cursorPosition(), QString(), style()->font(), multi, r.width(),
               controller->layoutDirection());
    QPointF local = at - r.topLeft();
    int pos = model()->text().size();
    if (!multi) {
        // On a single line the height of the press does not matter; anywhere above or below the
        // text still hits the line.
        local.setY(0);
        // Undoes the scroll of drawContents(): with a scroll of 52, a press 50 from the left edge
        // lies at 102 in the text.
        local.rx() += d->scroll;
        if (controller->layoutDirection() == Qt::RightToLeft && l.layout.lineCount()) {
            const qreal textWidth = l.layout.lineAt(0).naturalTextWidth();
            // Undoes the shift of a short right-to-left text to the right edge.
            if (textWidth < r.width())
                local.rx() -= r.width() - textWidth;
        }
    }
    for (int i = 0; i < l.layout.lineCount(); ++i) {
        const QTextLine line = l.layout.lineAt(i);
        // A point below the text falls to the last line, and one above it to the first.
        if (local.y() < line.y() + line.height() || i == l.layout.lineCount() - 1) {
            pos = line.xToCursor(local.x());
            break;
        }
    }
    return pos;
}

void MTextEditView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    d->selecting = true;
    // A plain press sets both cursor and anchor, where a drag then starts from; with Shift the
    // anchor stays and the selection is extended to the press.
    edit()->moveCursor(positionAt(event->pos()), event->modifiers() & Qt::ShiftModifier);
}

void MTextEditView::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Moves count only after a left press in this field and while that button is held.
    if (!d->selecting || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    event->accept();
    edit()->moveCursor(positionAt(event->pos()), true);
}

void MTextEditView::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends the drag, so that moving the mouse before the release does not change the selection
    // made here.
    d->selecting = false;
    const QString text = model()->text();
    // A hidden text has no words to see: all of it.
    if (model()->echo() != MTextEditModel::Normal) {
        edit()->selectAll();
        return;
    }
    if (text.isEmpty())
        return;
    const auto isWord = [](QChar c) { return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_'); };
    // In "foo bar" a hit at 3 lies on the space just after "foo" and steps back to 2, which
    // selects 0 to 3. A hit at 7, the end, steps back to 6 and selects "bar". The text is not
    // empty here, so the step back stays in range.
    int pos = qBound(0, positionAt(event->pos()), text.size());
    // Just after a word counts as on it.
    if (pos == text.size() || (pos > 0 && !isWord(text.at(pos)) && isWord(text.at(pos - 1))))
        --pos;
    // Whatever kind of character was hit, the run of the same kind around it is selected, so a
    // double click between words takes the whole gap.
    const bool word = isWord(text.at(pos));
    int start = pos;
    while (start > 0 && isWord(text.at(start - 1)) == word)
        --start;
    int end = pos + 1;
    while (end < text.size() && isWord(text.at(end)) == word)
        ++end;
    edit()->setSelection(start, end - start);
}

void MTextEditView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    d->selecting = false;
    // A tap on a focused field brings the keyboard back.
    if (controller->hasFocus() && !model()->isReadOnly())
        MInputMethodState::instance()->requestSoftwareInputPanel();
}

void MTextEditView::keyPressEvent(QKeyEvent *event)
{
    MTextEdit *e = edit();
    const QString text = model()->text();
    const int cursor = qBound(0, model()->cursorPosition(), text.size());
    const bool multi = model()->line() == MTextEditModel::MultiLine;
    // Keys on the number pad act like their ordinary counterparts.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool selection = e->hasSelectedText();
    const int selStart = selection ? e->selectionStart() : cursor;
    const int selEnd = selection ? selStart + qAbs(model()->cursorPosition() - model()->selectionAnchor()) : cursor;
    Layout l;
    // Uses the real text and not the displayed one, so that the positions found are those of the
    // model, even where NoEcho shows nothing. The layout supplies the cursor steps and line bounds
    // used below.
    layoutText(l, text, cursor, QString(), style()->font(), multi, contentsRect().width(), controller->layoutDirection());

    // Clipboard and select all, also as the older Insert and Delete keys.
    const int key = event->key();
    if (ctrl && !shift && (key == Qt::Key_C || key == Qt::Key_Insert)) {
        e->copy();
        event->accept();
        return;
    }
    if ((ctrl && !shift && key == Qt::Key_X) || (shift && !ctrl && key == Qt::Key_Delete)) {
        e->cut();
        event->accept();
        update();
        return;
    }
    if ((ctrl && !shift && key == Qt::Key_V) || (shift && !ctrl && key == Qt::Key_Insert)) {
        e->paste();
        event->accept();
        update();
        return;
    }
    if (ctrl && !shift && key == Qt::Key_A) {
        e->selectAll();
        event->accept();
        return;
    }

    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = key == Qt::Key_Left;
        if (selection && !shift) {
            // An arrow ends a selection at its side.
            const bool towardsStart = left != (controller->layoutDirection() == Qt::RightToLeft);
            // Left goes to the selection's start in left-to-right text and to its end in
            // right-to-left text; Right does the opposite.
            e->moveCursor(towardsStart ? selStart : selEnd, false);
        } else {
            // The layout steps by what is seen, so that Left goes left in mixed-direction text
            // too, and does not stop inside a surrogate pair.
            e->moveCursor(left ? l.layout.leftCursorPosition(cursor) : l.layout.rightCursorPosition(cursor), shift);
        }
        break;
    }
    case Qt::Key_Home:
        // In a multi-line field Home and End work on the visible line, wrapping included, and with
        // Ctrl on the whole text.
        if (multi && !ctrl) {
            const QTextLine line = l.layout.lineForTextPosition(cursor);
            e->moveCursor(line.isValid() ? line.textStart() : 0, shift);
        } else {
            e->moveCursor(0, shift);
        }
        break;
    case Qt::Key_End:
        if (multi && !ctrl) {
            const QTextLine line = l.layout.lineForTextPosition(cursor);
            // In "ab\ncd" the first line is 3 long with its break, so End from there goes to 2.
            // The last line has no break and ends at the text's size.
            int end = line.isValid() ? line.textStart() + line.textLength() : text.size();
            // A wrapped or broken line ends before its break character.
            if (end > line.textStart() && end <= text.size() && end < text.size())
                --end;
            e->moveCursor(end, shift);
        } else {
            e->moveCursor(text.size(), shift);
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // With no line to go to, here and at the first and last line below, the key is left
        // unaccepted for others to use.
        if (!multi) {
            event->ignore();
            return;
        }
        const QTextLine line = l.layout.lineForTextPosition(cursor);
        const int next = line.lineNumber() + (key == Qt::Key_Up ? -1 : 1);
        if (!line.isValid() || next < 0 || next >= l.layout.lineCount()) {
            event->ignore();
            return;
        }
        // Keeps the horizontal place rather than the character count: the caret lands at the
        // character nearest to the same x on the other line.
        e->moveCursor(l.layout.lineAt(next).xToCursor(line.cursorToX(cursor)), shift);
        break;
    }
    case Qt::Key_Backspace:
        // A selection is removed as a whole. Otherwise the layout gives the previous cursor stop,
        // so a character made of several units goes in one stroke. At the start of the text the
        // range is empty and removeText() does nothing.
        if (!e->removeSelection())
            e->removeText(l.layout.previousCursorPosition(cursor), cursor);
        break;
    case Qt::Key_Delete:
        if (!e->removeSelection())
            e->removeText(cursor, l.layout.nextCursorPosition(cursor));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Several lines get a break as well as the signal; a single line just gives the signal.
        if (multi)
            e->insert(QStringLiteral("\n"));
        Q_EMIT e->returnPressed();
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        // Not accepted, so a parent item can act on them, as MSceneWindow does on Escape.
        event->ignore();
        return;
    default: {
        const QString typed = event->text();
        // Combinations with Ctrl or Alt that were not handled above are shortcuts for others, even
        // if they carry text.
        if (typed.isEmpty() || (mods & (Qt::ControlModifier | Qt::AltModifier))) {
            event->ignore();
            return;
        }
        bool printable = false;
        // One printable character is enough. Surrogates are tested apart, because half of a pair
        // is not printable by itself.
        for (const QChar ch : typed)
            printable = printable || ch.isPrint() || ch.isSurrogate();
        if (!printable) {
            event->ignore();
            return;
        }
        e->insert(typed);
        break;
    }
    }
    event->accept();
    update();
}

void MTextEditView::inputMethodEvent(QInputMethodEvent *event)
{
    MTextEdit *e = edit();
    if (model()->isReadOnly()) {
        event->ignore();
        return;
    }
    // New text takes the place of the selection, whether committed or still composed. An event
    // with neither, such as one that ends a composition, leaves the selection alone.
    if (!event->commitString().isEmpty() || !event->preeditString().isEmpty())
        e->removeSelection();
    if (event->replacementLength() > 0 || !event->commitString().isEmpty()) {
        const int cursor = model()->cursorPosition();
        if (event->replacementLength() > 0) {
            // The start is relative to the cursor and usually negative. With the cursor at 5,
            // start -3 and length 3, positions 2 to 5 are removed and the cursor is left at 2,
            // where the commit goes in. The removal therefore has to come first.
            const int from = cursor + event->replacementStart();
            e->removeText(from, from + event->replacementLength());
        }
        if (!event->commitString().isEmpty())
            e->insert(event->commitString());
    }
    // Each event carries the complete pre-edit, so it replaces the former one; an empty string
    // ends the composition.
    d->preedit = event->preeditString();
    event->accept();
    // The pre-edit is measured in the size hint but changes nothing in the model, so the new size
    // has to be asked for here.
    updateGeometry();
    update();
}

QVariant MTextEditView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const bool hidden = model()->echo() != MTextEditModel::Normal;
    switch (query) {
    case Qt::ImEnabled:
        return !model()->isReadOnly();
    case Qt::ImHints:
        return int(controller->inputMethodHints());
    case Qt::ImCursorRectangle: {
        const QRectF r = contentsRect();
        Layout l;
        layoutText(l, displayedText(), model()->cursorPosition(), d->preedit, style()->font(),
                   model()->line() == MTextEditModel::MultiLine, r.width(), controller->layoutDirection());
        // Looked up with the pre-edit laid out, so that the rectangle follows the caret to the end
        // of the composition.
        const QTextLine line = l.layout.lineForTextPosition(l.cursor);
        const qreal x = line.isValid() ? line.cursorToX(l.cursor) : 0;
        const qreal y = line.isValid() ? line.y() : 0;
        const qreal h = line.isValid() ? line.height() : QFontMetricsF(style()->font()).height();
        return QRectF(r.left() + x, r.top() + y, 1, h);
    }
    case Qt::ImFont:
        return style()->font();
    case Qt::ImCursorPosition:
        return model()->cursorPosition();
    case Qt::ImAnchorPosition:
        // For a hidden field the anchor is reported at the cursor, so that no selection shows, in
        // line with the empty surrounding text and selection.
        return hidden ? model()->cursorPosition() : model()->selectionAnchor();
    case Qt::ImSurroundingText:
        // A hidden text is never handed to the input method.
        return hidden ? QString() : model()->text();
    case Qt::ImCurrentSelection:
        return edit()->selectedText();
    case Qt::ImMaximumTextLength:
        return model()->maxLength();
    default:
        return QVariant();
    }
}

void MTextEditView::focusInEvent(QFocusEvent *)
{
    // The border colour, the caret, the selection and the text of PasswordEchoOnEdit all depend on
    // the focus.
    update();
}

void MTextEditView::focusOutEvent(QFocusEvent *)
{
    // An unfinished composition is dropped with the focus.
    d->preedit.clear();
    update();
}

M_REGISTER_WIDGET_NO_CREATE(MTextEdit)
M_REGISTER_STYLE(MTextEditStyle)
M_REGISTER_VIEW_NEW(MTextEditView, MTextEdit)
