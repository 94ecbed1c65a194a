/*
 * Checks that widget models report a changed member by name exactly once, and that a button and
 * its model stay in step. A table pairs each member with a factory and a setter, both hidden
 * behind the base model type, so a single data-driven test covers every model class. The data
 * function turns the table's keys into rows, and the test uses the row's tag to find its entry
 * again. Two further tests drive a real button and count its toggled signals.
 */
#include "mbutton.h"
#include "mcombobox.h"
#include "mimagewidget.h"
#include "mlabel.h"
#include "mprogressindicator.h"
#include "mseparator.h"
#include "mtextedit.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

namespace {
struct Case {
    // Returns a new model that the caller owns; the test puts it in a unique_ptr.
    std::function<MWidgetModel *()> make;
    // Sets the member to a value other than its default.
    std::function<void(MWidgetModel *)> set;
};

// Erases the model type M so that cases of different classes fit in one map. The optional prepare
// step runs inside the factory, before the test connects to the model, so the changes it makes are
// not recorded.
template <class M>
Case make(std::function<void(M *)> set, std::function<void(M *)> prepare = nullptr)
{
    return Case{[prepare] {
                    auto *m = new M;
                    if (prepare)
                        prepare(m);
                    // The setter casts this base pointer back to M unchecked, so a case's set must
                    // only be given a model from the same case's make.
                    return static_cast<MWidgetModel *>(m);
                },
                [set](MWidgetModel *m) { set(static_cast<M *>(m)); }};
}

// Keys have the form "group member". The part after the space must equal the name the model
// reports through modified, so "button checked" expects "checked".
const QMap<QString, Case> &cases()
{
    static const QMap<QString, Case> c = {
        {"label text", make<MLabelModel>([](MLabelModel *m) { m->setText("hello"); })},
        {"label wordWrap", make<MLabelModel>([](MLabelModel *m) { m->setWordWrap(true); })},
        {"label wrapMode", make<MLabelModel>([](MLabelModel *m) { m->setWrapMode(QTextOption::WordWrap); })},
        {"label alignment", make<MLabelModel>([](MLabelModel *m) { m->setAlignment(Qt::AlignCenter); })},
        {"label textElide", make<MLabelModel>([](MLabelModel *m) { m->setTextElide(true); })},
        {"button text", make<MButtonModel>([](MButtonModel *m) { m->setText("OK"); })},
        {"button iconID", make<MButtonModel>([](MButtonModel *m) { m->setIconID("icon-m-service-quibo"); })},
        {"button checkable", make<MButtonModel>([](MButtonModel *m) { m->setCheckable(true); })},
        {"button checked", make<MButtonModel>([](MButtonModel *m) { m->setChecked(true); },
                                              [](MButtonModel *m) { m->setCheckable(true); })},
        {"button down", make<MButtonModel>([](MButtonModel *m) { m->setDown(true); })},
        {"edit text", make<MTextEditModel>([](MTextEditModel *m) { m->setText("abc"); })},
        {"edit echo", make<MTextEditModel>([](MTextEditModel *m) { m->setEcho(MTextEditModel::Password); })},
        {"edit prompt", make<MTextEditModel>([](MTextEditModel *m) { m->setPrompt("hint"); })},
        {"edit maxLength", make<MTextEditModel>([](MTextEditModel *m) { m->setMaxLength(32); })},
        {"edit inputContentType", make<MTextEditModel>([](MTextEditModel *m) { m->setInputContentType(M::EmailContentType); })},
        {"edit cursorPosition", make<MTextEditModel>([](MTextEditModel *m) { m->setCursorPosition(2); })},
        {"edit toolbarId", make<MTextEditModel>([](MTextEditModel *m) { m->setToolbarId(3); })},
        {"image imageId", make<MImageWidgetModel>([](MImageWidgetModel *m) { m->setImageId("icon-m-service-quibo"); })},
        {"image zoomFactor", make<MImageWidgetModel>([](MImageWidgetModel *m) { m->setZoomFactor(2); })},
        {"progress value", make<MProgressIndicatorModel>([](MProgressIndicatorModel *m) { m->setValue(40); })},
        {"progress unknownDuration", make<MProgressIndicatorModel>([](MProgressIndicatorModel *m) { m->setUnknownDuration(true); })},
        {"combo title", make<MComboBoxModel>([](MComboBoxModel *m) { m->setTitle("Gender"); })},
        {"combo items", make<MComboBoxModel>([](MComboBoxModel *m) { m->setItems({"a", "b"}); })},
        {"combo currentIndex", make<MComboBoxModel>([](MComboBoxModel *m) { m->setCurrentIndex(1); })},
        {"separator orientation", make<MSeparatorModel>([](MSeparatorModel *m) { m->setOrientation(Qt::Vertical); })},
    };
    return c;
}
} // namespace

class TestWidgetModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void notifiesOnlyOnChange_data()
    {
        QTest::addColumn<QString>("member");
        // section(' ', 1) keeps everything after the first space: "label wordWrap" gives
        // "wordWrap".
        for (auto it = cases().constBegin(); it != cases().constEnd(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key().section(' ', 1);
    }

    void notifiesOnlyOnChange()
    {
        QFETCH(QString, member);
        const Case c = cases().value(QString::fromLatin1(QTest::currentDataTag()));
        std::unique_ptr<MWidgetModel> model(c.make());
        QStringList seen;
        // Names are copied into strings, so the comparisons below go by content and not by
        // pointer.
        connect(model.get(), &MWidgetModel::modified, this, [&seen](const QList<const char *> &members) {
            for (const char *m : members)
                seen << QString::fromLatin1(m);
        });
        c.set(model.get());
        // Comparing the whole list also fails when the setter reports a second member or the same
        // one twice.
        QCOMPARE(seen, QStringList() << member);
        // The same value again is no change.
        c.set(model.get());
        QCOMPARE(seen, QStringList() << member);
    }

    void uncheckableButtonStaysUnchecked()
    {
        MButton button;
        // The spy exists before the first setChecked, so a toggle sent by the refused call would
        // raise the final count.
        QSignalSpy toggled(&button, &MButton::toggled);
        button.setChecked(true);
        QVERIFY(!button.isChecked());
        button.setCheckable(true);
        button.setChecked(true);
        QVERIFY(button.isChecked());
        // Losing checkability clears the state, and says so.
        button.setCheckable(false);
        QVERIFY(!button.isChecked());
        // One signal for checking and one for losing checkability.
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(toggled.last().at(0).toBool(), false);
    }

    void buttonOnSharedModelFollowsIt()
    {
        auto *model = new MButtonModel;
        model->setText("Yes");
        MButton button(nullptr, model);
        QCOMPARE(button.text(), QString("Yes"));
        QCOMPARE(button.model(), model);
        model->setCheckable(true);
        // Created after setCheckable, so just the change of the checked state is counted.
        QSignalSpy toggled(&button, &MButton::toggled);
        model->setChecked(true);
        QCOMPARE(toggled.count(), 1);
    }
};

// Buttons are created here, so this main has to set up more than a core application.
QTEST_MAIN(TestWidgetModels)
#include "tst_widgetmodels.moc"
