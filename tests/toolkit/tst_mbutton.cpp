/*
 * Checks how a button answers the mouse, the keyboard and calls from code, by counting its signals
 * with spies and comparing the style mode its view reports. Each test builds its own Fixture,
 * which adds one button to a shown scene. Events are delivered synchronously, so signals and modes
 * are compared right after the input, without waiting.
 */
#include "mbutton.h"
#include "scenefixture.h"

#include <QSignalSpy>
#include <QTest>

class TestMButton : public QObject
{
    Q_OBJECT

    struct Fixture : SceneFixture {
        // The base constructor has already shown the view and waited for it when the button is
        // made.
        Fixture(const QString &viewType = QString())
        {
            button = new MButton(QStringLiteral("Sign in"));
            // An empty type leaves the button with its default view.
            if (!viewType.isEmpty())
                button->setViewType(viewType);
            scene.addItem(button);
            // The centre is at (200, 130) in the scene; that is where the fixture's press, release
            // and click land.
            button->setGeometry(QRectF(100, 100, 200, 60));
        }
        QString mode() const { return button->view()->style().mode(); }
        MButton *button;
    };

private Q_SLOTS:
    void pressShowsPressedAndReleaseClicks()
    {
        Fixture f;
        QSignalSpy clicked(f.button, &MButton::clicked);
        QSignalSpy pressed(f.button, &MButton::pressed);
        QSignalSpy released(f.button, &MButton::released);
        // Press and release are sent apart so that the state between them can be seen.
        f.press(f.button);
        QCOMPARE(pressed.count(), 1);
        QVERIFY(f.button->isDown());
        QCOMPARE(f.mode(), QString("pressed"));
        QCOMPARE(clicked.count(), 0);
        f.release(f.button);
        QCOMPARE(released.count(), 1);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!f.button->isDown());
        QCOMPARE(f.mode(), QString("default"));
    }

    void releaseOutsideDoesNotClick()
    {
        Fixture f;
        QSignalSpy clicked(f.button, &MButton::clicked);
        f.press(f.button);
        // (-40, -40) in the button is (60, 60) in the scene, outside its top left corner at (100,
        // 100).
        const QPoint outside = f.viewportPoint(f.button, QPointF(-40, -40));
        f.moveTo(outside);
        // The button comes up as soon as the pointer leaves it, while the mouse button is still
        // held.
        QVERIFY(!f.button->isDown());
        // Sent by hand, because the fixture's release() aims at the button's centre and would
        // count as a click.
        QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, outside);
        QCOMPARE(clicked.count(), 0);
    }

    void disabledButtonLooksDisabledAndIgnoresInput()
    {
        Fixture f;
        QSignalSpy clicked(f.button, &MButton::clicked);
        QSignalSpy pressed(f.button, &MButton::pressed);
        f.button->setEnabled(false);
        QCOMPARE(f.mode(), QString("disabled"));
        f.click(f.button);
        // A click from code has to be ignored as well, not just the mouse.
        f.button->click();
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(pressed.count(), 0);
        f.button->setEnabled(true);
        QCOMPARE(f.mode(), QString("default"));
        f.click(f.button);
        // The spy has been counting since before the button was disabled, so 1 also confirms that
        // the earlier clicks added nothing.
        QCOMPARE(clicked.count(), 1);
    }

    void keyboardActivationClicks_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("clicks");
        QTest::newRow("space") << int(Qt::Key_Space) << 1;
        QTest::newRow("return") << int(Qt::Key_Return) << 1;
        QTest::newRow("enter") << int(Qt::Key_Enter) << 1;
        // The counter-check: a key that does not activate the button must leave the count at 0.
        QTest::newRow("letter") << int(Qt::Key_A) << 0;
    }

    void keyboardActivationClicks()
    {
        QFETCH(int, key);
        QFETCH(int, clicks);
        Fixture f;
        // In an inactive window the button would not report the focus, so this is ruled out first.
        QVERIFY(f.active);
        f.button->setFocus();
        QVERIFY(f.button->hasFocus());
        QSignalSpy clicked(f.button, &MButton::clicked);
        f.key(Qt::Key(key));
        QCOMPARE(clicked.count(), clicks);
    }

    void tapTakesFocusBeforeClick()
    {
        // A field being edited must hear of its focus loss before the click is handled.
        Fixture f;
        QVERIFY(f.active);
        auto *other = new MButton(QStringLiteral("other"));
        f.scene.addItem(other);
        other->setGeometry(QRectF(400, 100, 100, 60));
        other->setFocus();
        bool focusedAtClick = false;
        // The focus is read inside the handler. Once click() has returned it has moved in either
        // case, and the order could no longer be told.
        connect(f.button, &MButton::clicked, this, [&] { focusedAtClick = !other->hasFocus(); });
        f.click(f.button);
        QVERIFY(focusedAtClick);
    }

    void checkableToggles_data()
    {
        QTest::addColumn<QString>("viewType");
        // The empty type means the default view here, so both views go through the same steps.
        QTest::newRow("push button") << QString();
        QTest::newRow("switch") << MButton::switchType;
    }

    void checkableToggles()
    {
        QFETCH(QString, viewType);
        Fixture f(viewType);
        f.button->setCheckable(true);
        if (!viewType.isEmpty())
            QVERIFY(qobject_cast<const MButtonSwitchView *>(f.button->view()));
        QSignalSpy toggled(f.button, &MButton::toggled);
        QSignalSpy clicked(f.button, &MButton::clicked);
        f.click(f.button);
        QVERIFY(f.button->isChecked());
        QCOMPARE(toggled.count(), 1);
        // The first index picks the emission, the second its argument, which is the new checked
        // state.
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QCOMPARE(clicked.at(0).at(0).toBool(), true);
        QCOMPARE(f.mode(), QString("selected"));
        f.click(f.button);
        QVERIFY(!f.button->isChecked());
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
        // Set from code: toggled, no click.
        f.button->setChecked(true);
        QCOMPARE(toggled.count(), 3);
        // Still the two clicks from the mouse, while toggled has risen to three.
        QCOMPARE(clicked.count(), 2);
    }
};

QTEST_MAIN(TestMButton)
#include "tst_mbutton.moc"
