/*
 * Feeds a text edit with keys, mouse gestures, input method events and clipboard contents, then
 * compares its text, caret, selection, signals and displayed text. A shared fixture puts two
 * fields in one scene, so that focus can move from one to the other. Tests that depend on focus
 * first verify that the fixture is active, then focus a field and send input, because keys go to
 * the view and reach whichever field has focus. Larger input sets live in data tables, with enum
 * values stored as int and cast back.
 */
#include "minputmethodstate.h"
#include "mtextedit.h"
#include "scenefixture.h"
#include "uidriver.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QInputMethodEvent>
#include <QRegExpValidator>
#include <QSignalSpy>
#include <QTest>

// Lets a focus reason be held in a QVariant, which both the data table column and the recorded
// signal arguments need.
Q_DECLARE_METATYPE(Qt::FocusReason)

class TestMTextEdit : public QObject
{
    Q_OBJECT

    struct Fixture : SceneFixture {
        // The scene owns both fields once they are added. The first covers y 20 to 80 and the
        // second y 120 to 180, so a tap meant for one cannot land on the other.
        explicit Fixture(MTextEditModel::LineMode mode = MTextEditModel::SingleLine)
        {
            edit = new MTextEdit(mode);
            scene.addItem(edit);
            edit->setGeometry(QRectF(20, 20, 400, 60));
            other = new MTextEdit(MTextEditModel::SingleLine);
            scene.addItem(other);
            other->setGeometry(QRectF(20, 120, 400, 60));
        }
        // The cast is unchecked: it holds only as long as the edit's view is an MTextEditView or
        // derives from it.
        const MTextEditView *editView() const { return static_cast<const MTextEditView *>(edit->view()); }
        MTextEdit *edit;
        MTextEdit *other;
    };

private Q_SLOTS:
    // Runs once before the first test. QSignalSpy can record a focus reason only when the type is
    // registered at run time.
    void initTestCase()
    {
        qRegisterMetaType<Qt::FocusReason>();
    }

    void typingInserts_data()
    {
        // A maxLength of -1 and an empty pattern mean that the test sets no limit and no
        // validator.
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << -1 << QString() << "hello you" << "hello you";
        QTest::newRow("past the maximum length") << 5 << QString() << "abcdefgh" << "abcde";
        QTest::newRow("exactly the maximum") << 3 << QString() << "abc" << "abc";
        // The call forwarding pattern: a number or a lower-case name.
        QTest::newRow("validator refuses upper case") << -1 << "(\\+?[\\d\\-]+|[a-z\\d\\-\\._]+)" << "abCd" << "abd";
        // A refused character is dropped and typing goes on: the second plus is lost, but the 3
        // after it is kept, giving "+123".
        QTest::newRow("plus only first") << -1 << "(\\+?[\\d\\-]+|[a-z\\d\\-\\._]+)" << "+12+3" << "+123";
        QTest::newRow("no plus in names") << -1 << "(\\+?[\\d\\-]+|[a-z\\d\\-\\._]+)" << "ab+c" << "abc";
    }

    void typingInserts()
    {
        QFETCH(int, maxLength);
        QFETCH(QString, pattern);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Fixture f;
        QVERIFY(f.active);
        QRegExpValidator validator{QRegExp(pattern)};
        if (maxLength >= 0)
            f.edit->setMaxLength(maxLength);
        if (!pattern.isEmpty())
            f.edit->setValidator(&validator);
        f.edit->setFocus();
        // Created after the focus change, so that only typing is counted.
        QSignalSpy changed(f.edit, &MTextEdit::textChanged);
        f.type(typed);
        QCOMPARE(f.edit->text(), expected);
        // One signal per accepted character and none for a refused one: "abCd" gives three signals
        // and leaves the caret at 3.
        QCOMPARE(changed.count(), expected.size());
        QCOMPARE(f.edit->cursorPosition(), expected.size());
    }

    void caretMovesAndDeletes()
    {
        Fixture f;
        QVERIFY(f.active);
        f.edit->setFocus();
        f.type("abcd");
        // The caret stands at 4 after typing; two steps left put it at 2, between b and c.
        f.key(Qt::Key_Left);
        f.key(Qt::Key_Left);
        f.key(Qt::Key_Backspace); // removes b
        QCOMPARE(f.edit->text(), QString("acd"));
        QCOMPARE(f.edit->cursorPosition(), 1);
        // Delete removes the character after the caret, so the caret itself stays at 1.
        f.key(Qt::Key_Delete); // removes c
        QCOMPARE(f.edit->text(), QString("ad"));
        f.key(Qt::Key_Home);
        f.type("X");
        f.key(Qt::Key_End);
        f.type("Y");
        QCOMPARE(f.edit->text(), QString("XadY"));
        // Nothing before the start to delete.
        f.key(Qt::Key_Home);
        f.key(Qt::Key_Backspace);
        QCOMPARE(f.edit->text(), QString("XadY"));
    }

    void clickPlacesCaret()
    {
        Fixture f;
        QVERIFY(f.active);
        f.edit->setText("abcdef");
        // The click point is worked out from the view's own font and left padding, so it follows
        // the style instead of fixed pixels.
        const QFontMetricsF fm(f.editView()->style()->font());
        const QRectF r = f.edit->contentsRect();
        const qreal left = r.left() + f.editView()->style()->paddings().left();
        // One pixel past the width of "ab" lies just inside c, nearest to the boundary at position
        // 2.
        f.click(f.edit, QPointF(left + fm.horizontalAdvance("ab") + 1, r.center().y()));
        QVERIFY(f.edit->hasFocus());
        QCOMPARE(f.edit->cursorPosition(), 2);
    }

    void returnKey_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single line keeps one line") << int(MTextEditModel::SingleLine) << "ab";
        QTest::newRow("multi line breaks it") << int(MTextEditModel::MultiLine) << "a\nb";
    }

    void returnKey()
    {
        QFETCH(int, mode);
        QFETCH(QString, expected);
        Fixture f{MTextEditModel::LineMode(mode)};
        QVERIFY(f.active);
        f.edit->setFocus();
        QSignalSpy returned(f.edit, &MTextEdit::returnPressed);
        f.type("a");
        f.key(Qt::Key_Return);
        f.type("b");
        // The signal comes once in both modes, also when the key inserts a line break.
        QCOMPARE(returned.count(), 1);
        QCOMPARE(f.edit->text(), expected);
    }

    void hiddenEchoShowsNoText_data()
    {
        QTest::addColumn<int>("echo");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("shown");
        // One dot for each of the six letters of "secret".
        const QString dots(6, QChar(0x25CF));
        QTest::newRow("normal") << int(MTextEditModel::Normal) << true << "secret";
        QTest::newRow("password") << int(MTextEditModel::Password) << true << dots;
        QTest::newRow("no echo") << int(MTextEditModel::NoEcho) << true << QString();
        // This mode shows the text while the field has focus and dots once it has lost it, hence
        // two rows that differ only in focus.
        QTest::newRow("echo on edit, editing") << int(MTextEditModel::PasswordEchoOnEdit) << true << "secret";
        QTest::newRow("echo on edit, left") << int(MTextEditModel::PasswordEchoOnEdit) << false << dots;
    }

    void hiddenEchoShowsNoText()
    {
        QFETCH(int, echo);
        QFETCH(bool, focused);
        QFETCH(QString, shown);
        Fixture f;
        QVERIFY(f.active);
        f.edit->setEchoMode(MTextEditModel::EchoMode(echo));
        f.edit->setFocus();
        f.type("secret");
        // Typing needs focus, so the field is left only after the text is in.
        if (!focused)
            f.other->setFocus();
        // Echo modes change what is displayed, never the stored text.
        QCOMPARE(f.edit->text(), QString("secret"));
        QCOMPARE(f.editView()->displayedText(), shown);
        // The input method never gets a hidden text to look at.
        const QString surrounding = f.editView()->inputMethodQuery(Qt::ImSurroundingText).toString();
        // Empty for every mode but Normal, including echo on edit while the text is readable on
        // screen.
        QCOMPARE(surrounding, echo == MTextEditModel::Normal ? QString("secret") : QString());
        if (echo != MTextEditModel::Normal)
            QVERIFY(f.edit->inputMethodHints() & Qt::ImhHiddenText);
    }

    void promptShownWhileEmpty()
    {
        Fixture f;
        // Nothing is typed here, so the prompt must depend on the text alone and the test needs no
        // active window or focus.
        f.edit->setPrompt("at least 6 characters");
        QVERIFY(f.editView()->isPromptShown());
        f.edit->setText("x");
        QVERIFY(!f.editView()->isPromptShown());
        f.edit->clear();
        QVERIFY(f.editView()->isPromptShown());
    }

    void setTextHonoursLimits()
    {
        MTextEdit edit(MTextEditModel::SingleLine);
        edit.setMaxLength(4);
        // False here means that the text was not taken as given: it was cut to the four characters
        // that fit, and the caret went to their end.
        QVERIFY(!edit.setText("abcdef"));
        QCOMPARE(edit.text(), QString("abcd"));
        QCOMPARE(edit.cursorPosition(), 4);
        QRegExpValidator digits(QRegExp("\\d*"));
        // Setting the validator does not recheck the text already present: "abcd" has no digits,
        // yet it is still there below.
        edit.setValidator(&digits);
        // Unlike the length limit, a validator refuses the whole text. No "12" is kept and the
        // former text stays.
        QVERIFY(!edit.setText("12a"));
        QCOMPARE(edit.text(), QString("abcd"));
        QVERIFY(edit.setText("12"));
        // A single-line field never holds a line break.
        MTextEdit line(MTextEditModel::SingleLine);
        line.setText("a\nb");
        QCOMPARE(line.text(), QString("a b"));
        // Lowering the limit cuts the text.
        line.setMaxLength(1);
        QCOMPARE(line.text(), QString("a"));
    }

    void focusSignalsCarryReasons_data()
    {
        // The number picks the way focus is given: 0 taps the field, 1 and 2 call setFocus with
        // the reason in the next column.
        QTest::addColumn<int>("how");
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::newRow("tap") << 0 << Qt::MouseFocusReason;
        QTest::newRow("code, other") << 1 << Qt::OtherFocusReason;
        QTest::newRow("code, active window") << 2 << Qt::ActiveWindowFocusReason;
    }

    void focusSignalsCarryReasons()
    {
        QFETCH(int, how);
        QFETCH(Qt::FocusReason, reason);
        Fixture f;
        QVERIFY(f.active);
        // Both spies exist before focus is given, so the first gain is caught and a stray loss
        // would show up.
        QSignalSpy gained(f.edit, &MTextEdit::gainedFocus);
        QSignalSpy lost(f.edit, &MTextEdit::lostFocus);
        if (how == 0)
            f.click(f.edit);
        else
            f.edit->setFocus(how == 1 ? Qt::OtherFocusReason : Qt::ActiveWindowFocusReason);
        QCOMPARE(gained.count(), 1);
        QCOMPARE(gained.at(0).at(0).value<Qt::FocusReason>(), reason);
        QCOMPARE(lost.count(), 0);
        f.edit->clearFocus();
        QCOMPARE(lost.count(), 1);
        QVERIFY(!f.edit->hasFocus());
        // Focus moving to another field: this one loses it, the other gains it.
        f.edit->setFocus();
        // Spied on only from here, so that the count covers just the move between the fields.
        QSignalSpy otherGained(f.other, &MTextEdit::gainedFocus);
        f.click(f.other);
        // The first loss came from clearFocus, so the one caused by the tap is the entry at index
        // 1.
        QCOMPARE(lost.count(), 2);
        QCOMPARE(lost.at(1).at(0).value<Qt::FocusReason>(), Qt::MouseFocusReason);
        QCOMPARE(otherGained.count(), 1);
    }

    void keyboardFollowsFocus()
    {
        Fixture f;
        QVERIFY(f.active);
        MInputMethodState *state = MInputMethodState::instance();
        // The state is one shared instance, so a panel left open by an earlier test is closed
        // first.
        state->closeSoftwareInputPanel();
        f.click(f.edit);
        QVERIFY(state->isSoftwareInputPanelVisible());
        // Moving between fields keeps it up.
        f.click(f.other);
        // Runs pending events, so that a close queued while focus moved would take effect before
        // the check.
        QCoreApplication::processEvents();
        QVERIFY(state->isSoftwareInputPanelVisible());
        // Leaving the fields closes it.
        f.other->clearFocus();
        UI_TRY_VERIFY(!state->isSoftwareInputPanelVisible());
    }

    void inputMethodCommitInserts()
    {
        Fixture f;
        QVERIFY(f.active);
        f.edit->setMaxLength(6);
        f.edit->setFocus();
        f.type("ab");
        // Text still being composed is shown as preedit and stays out of text() until it is
        // committed.
        QInputMethodEvent preedit("xy", {});
        QCoreApplication::sendEvent(&f.view, &preedit);
        QCOMPARE(f.editView()->preeditText(), QString("xy"));
        QCOMPARE(f.edit->text(), QString("ab"));
        QInputMethodEvent commit;
        // "ab" and these six characters would make eight; the limit of 6 leaves room for "cdef"
        // only. The commit event carries no preedit text, which ends the composition.
        commit.setCommitString("cdefgh");
        QCoreApplication::sendEvent(&f.view, &commit);
        // Cut at the maximum length, as typing would be.
        QCOMPARE(f.edit->text(), QString("abcdef"));
        QVERIFY(f.editView()->preeditText().isEmpty());
    }

    void readOnlyRefusesInput()
    {
        Fixture f;
        QVERIFY(f.active);
        // The text is set before the field becomes read-only. The keys sent below cover both an
        // insertion and a removal.
        f.edit->setText("keep");
        f.edit->setReadOnly(true);
        f.edit->setFocus();
        f.type("x");
        f.key(Qt::Key_Backspace);
        QCOMPARE(f.edit->text(), QString("keep"));
    }
    // Keys as a script: "S+Left" is Shift+Left, "C+a" Ctrl+A, "type:xyz" types.
    void selectionAndClipboard_data()
    {
        // The expected texts, selections and clipboard contents describe the state after the whole
        // key script has run.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("echo");
        QTest::addColumn<QString>("clipboardBefore");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("expectedSelection");
        QTest::addColumn<QString>("expectedClipboard");
        const int normal = MTextEditModel::Normal;
        const int password = MTextEditModel::Password;
        // The caret starts at the end of the text, position 5, so two steps left select "lo".
        QTest::newRow("Shift+Left twice") << "hello" << normal << "" << "S+Left S+Left" << "hello" << "lo" << "";
        // Left first moves the caret to 10, which leaves the final d outside the selection.
        QTest::newRow("Shift+Home") << "hello world" << normal << "" << "Left S+Home" << "hello world" << "hello worl" << "";
        QTest::newRow("Shift+End") << "hello world" << normal << "" << "Home Right S+End" << "hello world"
                                   << "ello world" << "";
        // The selection keeps its anchor at 0 while the caret goes to 2 and back to 1, so only "a"
        // remains.
        QTest::newRow("Shift+Right, then Shift+Left shrinks") << "abc" << normal << "" << "Home S+Right S+Right S+Left"
                                                              << "abc" << "a" << "";
        QTest::newRow("Ctrl+A, Ctrl+C") << "abc" << normal << "old" << "C+a C+c" << "abc" << "abc" << "abc";
        // Copying with nothing selected must not empty the clipboard.
        QTest::newRow("Ctrl+C without a selection") << "abc" << normal << "old" << "C+c" << "abc" << "" << "old";
        QTest::newRow("Ctrl+X") << "hello world" << normal << "" << "S+Home C+x" << "" << "" << "hello world";
        QTest::newRow("Ctrl+V replaces the selection") << "hello world" << normal << "there"
                                                       << "S+Left S+Left S+Left S+Left S+Left C+v" << "hello there" << ""
                                                       << "there";
        // The line break becomes a space in the single-line field, while the clipboard keeps both
        // lines.
        QTest::newRow("Ctrl+V of two lines joins them") << "" << normal << "one\ntwo" << "C+v" << "one two" << ""
                                                        << "one\ntwo";
        QTest::newRow("typing replaces the selection") << "abc" << normal << "" << "C+a type:x" << "x" << "" << "";
        QTest::newRow("Backspace removes the selection") << "abcdef" << normal << "" << "S+Left S+Left Bksp" << "abcd"
                                                         << "" << "";
        QTest::newRow("Delete removes the selection") << "abcdef" << normal << "" << "Home S+Right Del" << "bcdef"
                                                      << "" << "";
        // The selection spans 4 to 6 with the caret already at 4. Left only drops the selection
        // and does not step on to 3, so X lands before e.
        QTest::newRow("Left ends a selection at its start") << "abcdef" << normal << "" << "S+Left S+Left Left type:X"
                                                            << "abcdXef" << "" << "";
        // Likewise Right stays at 2, the end of the selection, and does not step on to 3.
        QTest::newRow("Right ends a selection at its end") << "abcdef" << normal << "" << "Home S+Right S+Right Right type:X"
                                                           << "abXcdef" << "" << "";
        // End drops the selection before pasting; without it the paste would replace "abc" instead
        // of appending to it.
        QTest::newRow("Ctrl+Insert, Shift+Insert") << "abc" << normal << "" << "C+a C+Ins End S+Ins" << "abcabc" << ""
                                                   << "abc";
        QTest::newRow("Shift+Delete cuts") << "abc" << normal << "" << "C+a S+Del" << "" << "" << "abc";
        // A hidden text never leaves the field; pasting into it works.
        QTest::newRow("password: no copy") << "secret" << password << "before" << "C+a C+c" << "secret" << ""
                                           << "before";
        // The expected selection is empty although Ctrl+A did select: selectedText() gives nothing
        // for a hidden text. The row that types over all shows that the selection exists.
        QTest::newRow("password: no cut") << "secret" << password << "before" << "C+a C+x" << "secret" << ""
                                          << "before";
        QTest::newRow("password: no Shift+Delete") << "secret" << password << "before" << "C+a S+Del" << "secret"
                                                   << "" << "before";
        QTest::newRow("password: paste") << "" << password << "Pa55-word" << "C+v" << "Pa55-word" << ""
                                         << "Pa55-word";
        QTest::newRow("password: typing over all") << "secret" << password << "" << "C+a type:new" << "new" << ""
                                                   << "";
    }

    // Sets up one field and the clipboard, plays the key script token by token, then compares all
    // three results.
    void selectionAndClipboard()
    {
        QFETCH(QString, text);
        QFETCH(int, echo);
        QFETCH(QString, clipboardBefore);
        QFETCH(QString, keys);
        QFETCH(QString, expectedText);
        QFETCH(QString, expectedSelection);
        QFETCH(QString, expectedClipboard);
        Fixture f;
        QVERIFY(f.active);
        f.edit->setEchoMode(MTextEditModel::EchoMode(echo));
        f.edit->setText(text);
        f.edit->setFocus();
        // The clipboard outlives the fixture, so each row sets it anew; otherwise a copy from an
        // earlier row would still be there.
        QGuiApplication::clipboard()->setText(clipboardBefore);
        const QHash<QString, Qt::Key> names{{"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"Home", Qt::Key_Home},
                                            {"End", Qt::Key_End},   {"Ins", Qt::Key_Insert},  {"Del", Qt::Key_Delete},
                                            {"Bksp", Qt::Key_Backspace}};
        // Tokens are separated by spaces, so text after "type:" cannot contain one. The token is a
        // copy because its prefix is cut off below.
        for (QString token : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Handled before the modifiers, since the rest of such a token is plain text and not a
            // key name.
            if (token.startsWith(QLatin1String("type:"))) {
                f.type(token.mid(5));
                continue;
            }
            Qt::KeyboardModifiers mods;
            if (token.startsWith(QLatin1String("S+")))
                mods = Qt::ShiftModifier;
            else if (token.startsWith(QLatin1String("C+")))
                mods = Qt::ControlModifier;
            // Both prefixes are two characters long: "S+Left" becomes "Left" with Shift held. A
            // token carries one modifier at most.
            if (mods)
                token = token.mid(2);
            // A name missing from the table counts as a character key, of which only the first
            // character is sent: "C+a" presses a with Ctrl.
            if (names.contains(token))
                QTest::keyClick(f.view.viewport(), names.value(token), mods);
            else
                QTest::keyClick(f.view.viewport(), token.at(0).toLatin1(), mods);
        }
        QCOMPARE(f.edit->text(), expectedText);
        QCOMPARE(f.edit->selectedText(), expectedSelection);
        QCOMPARE(QGuiApplication::clipboard()->text(), expectedClipboard);
    }

    void mouseSelects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("echo");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("from"); // character positions the gesture starts and ends at
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionLength");
        QTest::newRow("drag right") << "hello world" << 0 << "drag" << 1 << 8 << 1 << 7;
        // Dragging leftwards gives the same kind of range: the start is the lower position, 2, and
        // the length is 9 - 2 = 7.
        QTest::newRow("drag left") << "hello world" << 0 << "drag" << 9 << 2 << 2 << 7;
        QTest::newRow("Shift+click extends") << "hello world" << 0 << "shift click" << 2 << 5 << 2 << 3;
        // The dot separates words, so "anna" spans 0 to 4 and "berg" 5 to 9.
        QTest::newRow("double click on a word") << "anna.berg" << 0 << "double click" << 2 << 2 << 0 << 4;
        QTest::newRow("double click on the second word") << "anna.berg" << 0 << "double click" << 7 << 7 << 5 << 4;
        // Position 9 lies past the last character; the word before it is taken.
        QTest::newRow("double click at the end") << "anna.berg" << 0 << "double click" << 9 << 9 << 5 << 4;
        // With dots on display, the whole text of nine characters is selected, so the place of the
        // word break is not given away.
        QTest::newRow("double click in a password selects all") << "anna.berg" << int(MTextEditModel::Password)
                                                               << "double click" << 2 << 2 << 0 << 9;
    }

    void mouseSelects()
    {
        QFETCH(QString, text);
        QFETCH(int, echo);
        QFETCH(QString, gesture);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        Fixture f;
        QVERIFY(f.active);
        f.edit->setEchoMode(MTextEditModel::EchoMode(echo));
        f.edit->setText(text);
        // Positions are measured on the displayed text, since the dots of a password differ in
        // width from its letters.
        const QString shown = f.editView()->displayedText();
        const QFontMetricsF fm(f.editView()->style()->font());
        const QRectF r = f.edit->contentsRect();
        const qreal left = r.left() + f.editView()->style()->paddings().left();
        // Inside the character after the position, near its start.
        const auto at = [&](int pos) {
            // Example: position 2 is the width of the first two shown characters plus one pixel,
            // at mid height, turned into viewport coordinates for QTest.
            return f.viewportPoint(f.edit, QPointF(left + fm.horizontalAdvance(shown.left(pos)) + 1, r.center().y()));
        };
        if (gesture == QLatin1String("drag")) {
            QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, at(from));
            // A stop halfway makes the drag a series of moves, with the button held from the press
            // to the release.
            f.moveTo(at((from + to) / 2));
            f.moveTo(at(to));
            QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, at(to));
        } else if (gesture == QLatin1String("shift click")) {
            QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, at(from));
            QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(to));
        } else {
            // Double clicks use only the starting position; their rows give the same value for
            // both ends.
            QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, at(from));
            QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, at(from));
        }
        QVERIFY(f.edit->hasFocus());
        QCOMPARE(f.edit->selectionStart(), selectionStart);
        // Measured from anchor to caret rather than by selectedText(), which is empty for a
        // password. The absolute value covers a caret left of the anchor, as in the drag from 9 to
        // 2.
        QCOMPARE(qAbs(f.edit->cursorPosition() - f.edit->model()->selectionAnchor()), selectionLength);
        // The selection is painted: the picture differs from the unselected one.
        const QImage selected = f.view.grab().toImage();
        f.edit->deselect();
        QVERIFY(selected != f.view.grab().toImage());
    }
};

// Supplies this program's main function, as the list tests do for theirs, so the two files cannot
// be linked into one executable. The moc include below is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(TestMTextEdit)
#include "tst_mtextedit.moc"
