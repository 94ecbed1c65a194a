#include "minputmethodstate.h"
#include "mtextedit.h"
#include "scenefixture.h"

#include <QInputMethodEvent>
#include <QRegExpValidator>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(Qt::FocusReason)

class TestMTextEdit : public QObject
{
    Q_OBJECT

    struct Fixture : SceneFixture {
        explicit Fixture(MTextEditModel::LineMode mode = MTextEditModel::SingleLine)
        {
            edit = new MTextEdit(mode);
            scene.addItem(edit);
            edit->setGeometry(QRectF(20, 20, 400, 60));
            other = new MTextEdit(MTextEditModel::SingleLine);
            scene.addItem(other);
            other->setGeometry(QRectF(20, 120, 400, 60));
        }
        const MTextEditView *editView() const { return static_cast<const MTextEditView *>(edit->view()); }
        MTextEdit *edit;
        MTextEdit *other;
    };

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<Qt::FocusReason>();
    }

    void typingInserts_data()
    {
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << -1 << QString() << "hello you" << "hello you";
        QTest::newRow("past the maximum length") << 5 << QString() << "abcdefgh" << "abcde";
        QTest::newRow("exactly the maximum") << 3 << QString() << "abc" << "abc";
        // The call forwarding pattern: a number or a lower-case name.
        QTest::newRow("validator refuses upper case") << -1 << "(\\+?[\\d\\-]+|[a-z\\d\\-\\._]+)" << "abCd" << "abd";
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
        QSignalSpy changed(f.edit, &MTextEdit::textChanged);
        f.type(typed);
        QCOMPARE(f.edit->text(), expected);
        QCOMPARE(changed.count(), expected.size());
        QCOMPARE(f.edit->cursorPosition(), expected.size());
    }

    void caretMovesAndDeletes()
    {
        Fixture f;
        QVERIFY(f.active);
        f.edit->setFocus();
        f.type("abcd");
        f.key(Qt::Key_Left);
        f.key(Qt::Key_Left);
        f.key(Qt::Key_Backspace); // removes b
        QCOMPARE(f.edit->text(), QString("acd"));
        QCOMPARE(f.edit->cursorPosition(), 1);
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
        const QFontMetricsF fm(f.editView()->style()->font());
        const QRectF r = f.edit->contentsRect();
        const qreal left = r.left() + f.editView()->style()->paddings().left();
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
        QCOMPARE(returned.count(), 1);
        QCOMPARE(f.edit->text(), expected);
    }

    void hiddenEchoShowsNoText_data()
    {
        QTest::addColumn<int>("echo");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("shown");
        const QString dots(6, QChar(0x25CF));
        QTest::newRow("normal") << int(MTextEditModel::Normal) << true << "secret";
        QTest::newRow("password") << int(MTextEditModel::Password) << true << dots;
        QTest::newRow("no echo") << int(MTextEditModel::NoEcho) << true << QString();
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
        if (!focused)
            f.other->setFocus();
        QCOMPARE(f.edit->text(), QString("secret"));
        QCOMPARE(f.editView()->displayedText(), shown);
        // The input method never gets a hidden text to look at.
        const QString surrounding = f.editView()->inputMethodQuery(Qt::ImSurroundingText).toString();
        QCOMPARE(surrounding, echo == MTextEditModel::Normal ? QString("secret") : QString());
        if (echo != MTextEditModel::Normal)
            QVERIFY(f.edit->inputMethodHints() & Qt::ImhHiddenText);
    }

    void promptShownWhileEmpty()
    {
        Fixture f;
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
        QVERIFY(!edit.setText("abcdef"));
        QCOMPARE(edit.text(), QString("abcd"));
        QCOMPARE(edit.cursorPosition(), 4);
        QRegExpValidator digits(QRegExp("\\d*"));
        edit.setValidator(&digits);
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
        QSignalSpy otherGained(f.other, &MTextEdit::gainedFocus);
        f.click(f.other);
        QCOMPARE(lost.count(), 2);
        QCOMPARE(lost.at(1).at(0).value<Qt::FocusReason>(), Qt::MouseFocusReason);
        QCOMPARE(otherGained.count(), 1);
    }

    void keyboardFollowsFocus()
    {
        Fixture f;
        QVERIFY(f.active);
        MInputMethodState *state = MInputMethodState::instance();
        state->closeSoftwareInputPanel();
        f.click(f.edit);
        QVERIFY(state->isSoftwareInputPanelVisible());
        // Moving between fields keeps it up.
        f.click(f.other);
        QCoreApplication::processEvents();
        QVERIFY(state->isSoftwareInputPanelVisible());
        // Leaving the fields closes it.
        f.other->clearFocus();
        QTRY_VERIFY(!state->isSoftwareInputPanelVisible());
    }

    void inputMethodCommitInserts()
    {
        Fixture f;
        QVERIFY(f.active);
        f.edit->setMaxLength(6);
        f.edit->setFocus();
        f.type("ab");
        QInputMethodEvent preedit("xy", {});
        QCoreApplication::sendEvent(&f.view, &preedit);
        QCOMPARE(f.editView()->preeditText(), QString("xy"));
        QCOMPARE(f.edit->text(), QString("ab"));
        QInputMethodEvent commit;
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
        f.edit->setText("keep");
        f.edit->setReadOnly(true);
        f.edit->setFocus();
        f.type("x");
        f.key(Qt::Key_Backspace);
        QCOMPARE(f.edit->text(), QString("keep"));
    }
};

QTEST_MAIN(TestMTextEdit)
#include "tst_mtextedit.moc"
