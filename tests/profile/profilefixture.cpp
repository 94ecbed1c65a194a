/*
 * Works the profile page by touch and keys and finds its fields by their place on the page.
 * ProfilePageRun owns the window, the driver and the page, and open() has to succeed before the
 * other methods are of use. The finders search the item tree anew on each call, so no list of
 * fields can go stale. The methods that work on a field call reveal() first, because it may lie
 * outside the page area, and then act through the driver. tapAt() and pickDate() stand apart from
 * the page and work on rectangles given in an item's own coordinates.
 */
#include "profilefixture.h"

#include "uidriver.h"

#include "datepicker.h"
#include "datepickersheet.h"
#include "editprofilepage.h"

#include "mapplicationwindow.h"
#include "mcombobox.h"
#include "mlabel.h"
#include "mlistitem.h"
#include "mlocale.h"
#include "mscenemanager.h"
#include "mtextedit.h"

#include <QGraphicsView>
#include <QTest>
#include <QtDebug>

#include <algorithm>

namespace {

// Collects the items of type T below `root`, depth first and without `root` itself. The search
// goes on below a match too. Plain graphics items give a null object and are passed over, but
// their children are still searched.
template <typename T>
QList<T *> itemsBelow(const QGraphicsItem *root)
{
    QList<T *> found;
    for (QGraphicsItem *child : root->childItems()) {
        if (T *t = qobject_cast<T *>(child->toGraphicsObject()))
            found << t;
        found << itemsBelow<T>(child);
    }
    return found;
}

// Top to bottom, as the page lays them out.
template <typename T>
QList<T *> onPage(const QGraphicsItem *page)
{
    QList<T *> items = itemsBelow<T>(page);
    // Only the height counts. Items at the same height keep their order in the item tree, which is
    // why the sort has to be stable.
    std::stable_sort(items.begin(), items.end(), [](T *a, T *b) { return a->scenePos().y() < b->scenePos().y(); });
    return items;
}

} // namespace

void installCatalogues(const QString &localeName)
{
    MLocale locale(localeName);
    for (const char *catalogue : {"quibo", "common", "countries", "dtpickers"})
        locale.installTrCatalog(QLatin1String(catalogue));
    MLocale::setDefault(locale);
}

ProfilePageRun::ProfilePageRun()
    : window(new MApplicationWindow)
    , ui(new UiDriver(window.get()))
    , page(new EditProfilePage(nullptr))
{
    page->setAccountName(QStringLiteral("demo.user"));
}

// The driver goes first, as it was built on the window. The page has no parent and is deleted
// here, before the window: a graphics scene deletes the items still in it, and the page would then
// be deleted twice.
ProfilePageRun::~ProfilePageRun()
{
    ui.reset();
    delete page;
    window.reset();
}

bool ProfilePageRun::open(const QVariantMap &details)
{
    if (!window->isVisible() && !ui->showWindow())
        return false;
    page->setProfileDetails(details);
    page->appear(window.get(), MSceneWindow::KeepWhenDone);
    return ui->waitForWindow<EditProfilePage>() == page && ui->waitForIdle();
}

QList<MTextEdit *> ProfilePageRun::edits() const
{
    return onPage<MTextEdit>(page);
}

MComboBox *ProfilePageRun::countryBox() const
{
    // The fields are told apart by order alone: the upper combo box is the country, the next one
    // the gender. value() gives null when there are fewer, so moving a field on the page means
    // changing these numbers.
    return onPage<MComboBox>(page).value(0);
}

MComboBox *ProfilePageRun::genderBox() const
{
    return onPage<MComboBox>(page).value(1);
}

MListItem *ProfilePageRun::birthdayItem() const
{
    return onPage<MListItem>(page).value(0);
}

MLabel *ProfilePageRun::birthdayValue() const
{
    MListItem *item = birthdayItem();
    return item ? onPage<MLabel>(item).value(1) : nullptr;
}

bool ProfilePageRun::reveal(QGraphicsItem *item)
{
    if (!item)
        return false;
    // Each round measures again and drags once, since one drag may not bring the item all the way.
    // An item whose bottom is at 600 in an area ending at 480 gives dy = 480 - 600 - 8 = -128, a
    // drag upwards that leaves a margin of 8. After eight rounds it gives up.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QRectF area = ui->sceneManager()->pageArea();
        const QRectF rect = item->sceneBoundingRect();
        qreal dy = 0;
        if (rect.bottom() > area.bottom())
            dy = area.bottom() - rect.bottom() - 8;
        else if (rect.top() < area.top())
            dy = area.top() - rect.top() + 8;
        if (dy == 0)
            return true;
        // A finger on a label (a press on a field would focus it), dragged the way
        // the page should move, no further than the page's edge.
        MLabel *handle = nullptr;
        for (MLabel *label : onPage<MLabel>(page)) {
            // Field labels only: one inside a row would press the row.
            if (label->parentItem() != page->centralWidget())
                continue;
            // Takes the label nearest the middle of the area, which leaves the finger the most
            // room either way.
            const QRectF r = label->sceneBoundingRect();
            if (area.contains(r) && (!handle || qAbs(r.center().y() - area.center().y())
                                                    < qAbs(handle->sceneBoundingRect().center().y() - area.center().y())))
                handle = label;
        }
        if (!handle) {
            qWarning() << "reveal: no label to drag in" << area << rect;
            return false;
        }
        // Short drags are taken for taps.
        if (qAbs(dy) < 40)
            dy = dy < 0 ? -40 : 40;
        const qreal y = handle->sceneBoundingRect().center().y();
        // Keeps the end of the drag 8 inside the area. With an area from 0 to 400 and the label at
        // 200, a wanted -250 becomes -192, and the next round does the rest.
        dy = qBound(area.top() + 8 - y, dy, area.bottom() - 8 - y);
        if (!ui->drag(handle, QPoint(0, int(dy)))) {
            qWarning() << "reveal:" << ui->lastError();
            return false;
        }
    }
    return false;
}

bool ProfilePageRun::typeInto(MTextEdit *edit, const QString &text)
{
    return reveal(edit) && ui->type(edit, text);
}

bool ProfilePageRun::replaceText(MTextEdit *edit, const QString &text)
{
    if (!reveal(edit) || !ui->type(edit, QString()))
        return false;
    // The tap may have put the cursor anywhere in the text, and Backspace only deletes to its
    // left.
    ui->pressKey(Qt::Key_End);
    for (int i = edit->text().size(); i > 0; --i)
        ui->pressKey(Qt::Key_Backspace);
    return edit->text().isEmpty() && ui->type(edit, text);
}

bool ProfilePageRun::choose(MComboBox *box, int index)
{
    if (!reveal(box) || !ui->click(box)) {
        qWarning() << "choose: cannot open the list:" << ui->lastError();
        return false;
    }
    if (!waitForUi([box] { return box->popup() != nullptr; }, 2000)) {
        qWarning() << "choose: no list opened";
        return false;
    }
    MComboBoxPopup *popup = box->popup();
    // The limit ends the search for an entry that never comes into sight.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const QRectF shown = popup->entrySceneRect(index);
        // Fully in sight: as tall as an entry that is not cut.
        if (!shown.isEmpty() && shown.height() >= 60)
            return tapAt(*ui, popup, popup->mapRectFromScene(shown));
        // Finds the first entry in sight, to know which way to drag. If that is entry 12, entry 40
        // lies below and the finger moves up by 300; entry 3 lies above and it moves down.
        int firstShown = 0;
        while (firstShown < box->count() && popup->entrySceneRect(firstShown).isEmpty())
            ++firstShown;
        // A cut entry lies at the edge it is cut by.
        const bool below = shown.isEmpty() ? index >= firstShown
                                           : shown.center().y() > popup->sceneBoundingRect().center().y();
        if (!ui->drag(popup, QPoint(0, below ? -300 : 300))) {
            qWarning() << "choose:" << ui->lastError();
            return false;
        }
    }
    return false;
}

DatePickerSheet *ProfilePageRun::openBirthday()
{
    MListItem *item = birthdayItem();
    if (!reveal(item) || !ui->click(item))
        return nullptr;
    return ui->waitForWindow<DatePickerSheet>();
}

bool ProfilePageRun::tapToolBar(const QString &text)
{
    return ui->click(text);
}

bool tapAt(UiDriver &ui, QGraphicsItem *item, const QRectF &rect)
{
    if (!item || rect.isEmpty() || !item->isVisible() || !item->isEnabled() || !ui.waitForIdle()) {
        qWarning() << "tapAt: nothing to tap at" << rect << item;
        return false;
    }
    QGraphicsView *view = ui.view();
    const QPointF scenePoint = item->mapToScene(rect.center());
    const QPoint at = view->mapFromScene(scenePoint);
    if (!view->viewport()->rect().contains(at)) {
        qWarning() << "tapAt: off screen" << at;
        return false;
    }
    // items() lists the topmost first. Items that do not take the left button are passed over, as
    // the press would pass them too. The first one that does take it must be `item` or something
    // inside it, or the tap would go elsewhere.
    for (QGraphicsItem *top : view->items(at)) {
        if (!(top->acceptedMouseButtons() & Qt::LeftButton))
            continue;
        if (top != item && !item->isAncestorOf(top)) {
            qWarning() << "tapAt: covered by" << top;
            return false;
        }
        break;
    }
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

bool pickDate(UiDriver &ui, DatePicker *picker, const QDate &date, int *taps)
{
    int count = 0;
    const auto tap = [&](const QRectF &rect) {
        ++count;
        return tapAt(ui, picker, rect);
    };
    bool ok = tap(picker->titleRect());
    for (int page = 0; ok && picker->yearRect(date.year()).isEmpty() && page < 20; ++page) {
        // yearPage() is the first year on the page. With a page starting in 1990, the year 1985 is
        // further back and 2015 further on.
        const bool back = picker->model()->yearPage() > date.year();
        ok = tap(back ? picker->previousButtonRect() : picker->nextButtonRect());
    }
    // The order matters: each rectangle is asked for only after the tap before it has switched the
    // view, and the first failing tap stops the chain.
    ok = ok && tap(picker->yearRect(date.year())) && tap(picker->monthRect(date.month()))
         && tap(picker->dayRect(date));
    if (taps)
        *taps = count;
    // A tap on a refused day still counts as a tap that worked, so the selected date is checked as
    // well.
    return ok && picker->selectedDate() == date;
}
