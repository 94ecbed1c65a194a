/*
 * Tests the input method state shared by the whole process and the bar that shows its action key.
 * Attributes are stored by extension id; a text edit is tied to an id with attachToolbar(), and
 * the bar shows the attributes belonging to the edit that has the focus. Because the state
 * outlives each test, tests that register an extension unregister it at the end, and what is
 * written to id 0 is cleared by hand. Signal spies are created after the setup, so that their
 * counts cover only the calls under test.
 */
#include "mbutton.h"
#include "minputmethodstate.h"
#include "minputpanelbar.h"
#include "mtextedit.h"
#include "mtheme.h"
#include "scenefixture.h"

#include <QSignalSpy>
#include <QTest>

class TestMInputMethodState : public QObject
{
    Q_OBJECT

    static void setKey(int id, const char *attribute, const QVariant &value)
    {
        // All the tests write to this one item; extendedAttributes() lists its values under the
        // joined name, such as "/keys/actionKey/enabled".
        MInputMethodState::instance()->setExtendedAttribute(id, "/keys", "actionKey", QLatin1String(attribute), value);
    }
    static QVariant key(int id, const char *attribute)
    {
        return MInputMethodState::instance()->extendedAttribute(id, "/keys", "actionKey", QLatin1String(attribute));
    }

private Q_SLOTS:
    void extensionsKeepTheirOwnAttributes()
    {
        MInputMethodState *state = MInputMethodState::instance();
        // Registering twice with the same argument must still give two separate ids. Both are
        // above 0, since 0 is the default tool bar's.
        const int a = state->registerAttributeExtension(QString());
        const int b = state->registerAttributeExtension(QString());
        QVERIFY(a > 0);
        QVERIFY(b > 0);
        QVERIFY(a != b);
        setKey(a, "label", "Next");
        setKey(b, "label", "OK");
        setKey(b, "enabled", false);
        QCOMPARE(key(a, "label").toString(), QString("Next"));
        QCOMPARE(key(b, "label").toString(), QString("OK"));
        // Only b was given this attribute; an invalid QVariant means that a has none, which
        // differs from having the value false.
        QVERIFY(!key(a, "enabled").isValid());
        QCOMPARE(state->extendedAttributes(b).value("/keys/actionKey/enabled"), QVariant(false));
        // Gone with its registration; ids are never reused.
        state->unregisterAttributeExtension(b);
        QVERIFY(!state->isAttributeExtensionRegistered(b));
        QVERIFY(state->extendedAttributes(b).isEmpty());
        // Registered after b has gone, so handing out b's number again would show up here.
        const int c = state->registerAttributeExtension(QString());
        QVERIFY(c != a && c != b);
        state->unregisterAttributeExtension(a);
        state->unregisterAttributeExtension(c);
    }

    void attributeChangedOnlyOnChange()
    {
        MInputMethodState *state = MInputMethodState::instance();
        const int id = state->registerAttributeExtension(QString());
        QSignalSpy changed(state, &MInputMethodState::attributeChanged);
        setKey(id, "highlighted", true);
        // Writing the same value again must stay silent: two calls, one signal.
        setKey(id, "highlighted", true);
        QCOMPARE(changed.count(), 1);
        // The signal's arguments come in the order id, target, item, attribute, value.
        QCOMPARE(changed.at(0).at(0).toInt(), id);
        QCOMPARE(changed.at(0).at(1).toString(), QString("/keys"));
        QCOMPARE(changed.at(0).at(2).toString(), QString("actionKey"));
        QCOMPARE(changed.at(0).at(3).toString(), QString("highlighted"));
        QCOMPARE(changed.at(0).at(4), QVariant(true));
        state->unregisterAttributeExtension(id);
    }

    void defaultToolbarNeedsNoRegistration()
    {
        MInputMethodState *state = MInputMethodState::instance();
        setKey(0, "label", "OK");
        QCOMPARE(key(0, "label").toString(), QString("OK"));
        // Unregistering id 0 has no effect: it still counts as registered afterwards.
        state->unregisterAttributeExtension(0);
        QVERIFY(state->isAttributeExtensionRegistered(0));
        // Unknown ids are refused, not created.
        QTest::ignoreMessage(QtWarningMsg, "MInputMethodState: no attribute extension 9999");
        // The expected warning is announced before this call because QtTest matches only messages
        // that come later; the test also fails if the warning never comes.
        setKey(9999, "label", "x");
        QVERIFY(!state->isAttributeExtensionRegistered(9999));
        // Writes an invalid value over the label, since id 0 stays registered and later tests
        // would otherwise find "OK" there.
        setKey(0, "label", QVariant());
    }

    void panelVisibilitySignals()
    {
        MInputMethodState *state = MInputMethodState::instance();
        // Starts from a closed panel whatever ran before, and does so ahead of the spy so that
        // this call is not counted.
        state->closeSoftwareInputPanel();
        QSignalSpy visible(state, &MInputMethodState::inputPanelVisibilityChanged);
        state->requestSoftwareInputPanel();
        state->requestSoftwareInputPanel();
        QVERIFY(state->isSoftwareInputPanelVisible());
        state->closeSoftwareInputPanel();
        // Three calls but two changes: the second request finds the panel already visible and
        // signals nothing.
        QCOMPARE(visible.count(), 2);
        QCOMPARE(visible.at(0).at(0).toBool(), true);
        QCOMPARE(visible.at(1).at(0).toBool(), false);
    }

    void panelBarShowsFocusedFieldsActionKey()
    {
        SceneFixture f;
        // Focus and key events need an active window, so stop here instead of failing later with a
        // misleading message.
        QVERIFY(f.active);
        MInputMethodState *state = MInputMethodState::instance();
        const int id = state->registerAttributeExtension(QString());
        auto *name = new MTextEdit(MTextEditModel::SingleLine);
        auto *plain = new MTextEdit(MTextEditModel::SingleLine);
        auto *bar = new MInputPanelBar;
        f.scene.addItem(name);
        f.scene.addItem(plain);
        f.scene.addItem(bar);
        name->setGeometry(QRectF(10, 10, 300, 60));
        plain->setGeometry(QRectF(10, 100, 300, 60));
        bar->setGeometry(QRectF(0, 416, 854, 64));
        name->attachToolbar(id);
        QVERIFY(!bar->isVisible());

        f.click(name);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->targetEdit(), name);
        // Set while the field already has the focus, so the bar has to follow changes as they come
        // and not just read them on focus.
        setKey(id, "label", "Next");
        setKey(id, "enabled", false);
        QCOMPARE(bar->actionKey()->text(), QString("Next"));
        // Told apart from a page's button of the same text by the keyboard's Return arrow.
        QVERIFY(MTheme::hasImage(bar->actionKey()->iconID()));
        QVERIFY(!bar->actionKey()->isEnabled());
        setKey(id, "enabled", true);
        setKey(id, "highlighted", true);
        QVERIFY(bar->actionKey()->isEnabled());
        // The highlight shows only as a different style name on the button.
        QCOMPARE(bar->actionKey()->styleName(), QString("MInputPanelActionKeyHighlighted"));

        // Tapping the key keeps the focus in the field and sends it Return.
        QSignalSpy returned(name, &MTextEdit::returnPressed);
        f.click(bar->actionKey());
        QCOMPARE(returned.count(), 1);
        QVERIFY(name->hasFocus());

        // A field on no tool bar shows the plain Return key.
        f.click(plain);
        QCOMPARE(bar->targetEdit(), plain);
        // This field is not attached yet, so the label stored for the other field's id must not
        // remain on the key.
        QVERIFY(bar->actionKey()->text() != QString("Next"));
        QVERIFY(bar->actionKey()->isEnabled());
        // Attached while focused: the strip follows at once.
        plain->attachToolbar(id);
        QCOMPARE(bar->actionKey()->text(), QString("Next"));

        // Closing the keyboard hides the strip; the field keeps its focus.
        state->closeSoftwareInputPanel();
        QVERIFY(!bar->isVisible());
        QVERIFY(plain->hasFocus());
        state->unregisterAttributeExtension(id);
    }

    void disabledActionKeySendsNothing()
    {
        SceneFixture f;
        QVERIFY(f.active);
        const int id = MInputMethodState::instance()->registerAttributeExtension(QString());
        auto *edit = new MTextEdit(MTextEditModel::SingleLine);
        auto *bar = new MInputPanelBar;
        f.scene.addItem(edit);
        f.scene.addItem(bar);
        edit->setGeometry(QRectF(10, 10, 300, 60));
        bar->setGeometry(QRectF(0, 416, 854, 64));
        edit->attachToolbar(id);
        // Set before the field gets the focus, the reverse of the test above: the bar has to pick
        // up a state that already exists.
        setKey(id, "enabled", false);
        f.click(edit);
        // Created after the click that gives the focus, so it records nothing but the tap on the
        // key.
        QSignalSpy returned(edit, &MTextEdit::returnPressed);
        f.click(bar->actionKey());
        QCOMPARE(returned.count(), 0);
        MInputMethodState::instance()->unregisterAttributeExtension(id);
    }
};

QTEST_MAIN(TestMInputMethodState)
#include "tst_minputmethodstate.moc"
