/*
 * Shows the blocked identifiers in a list with multiple selection and reports the ones picked for
 * unblocking. Name and contacts may be set before the page has content: they are kept in the
 * private record, createContent() reads them from there, and later calls also update the live
 * header and model. The page removes no row itself when the user unblocks; it emits the
 * identifiers, and rows change only through setBlockedContacts().
 */
#include "blockedcontactspage.h"

#include "pageparts.h"
#include "quiboheaderitem.h"

#include "infobanner.h"
#include "outsidetext.h"

#include "maccessible.h"
#include "maction.h"
#include "mbutton.h"
#include "mlabel.h"
#include "mlayout.h"
#include "mlistitem.h"
#include "mpannableviewport.h"
#include "mseparator.h"

#include <QItemSelectionModel>
#include <QSet>

BlockedContactsListModel::BlockedContactsListModel(const QStringList &contacts, QObject *parent)
    : QAbstractListModel(parent)
    , m_contacts(contacts)
{
}

BlockedContactsListModel::~BlockedContactsListModel() = default;

int BlockedContactsListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_contacts.size();
}

QVariant BlockedContactsListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_contacts.size())
        return QVariant();
    return m_contacts.at(index.row());
}

void BlockedContactsListModel::setContacts(const QStringList &contacts)
{
    // A set drops duplicates, so a smaller size means that an identifier is repeated: A, A, B
    // gives 2 against 3. The steps below find rows by their text and could not tell such rows
    // apart, so the whole model is reset.
    const QSet<QString> wanted(contacts.cbegin(), contacts.cend());
    if (wanted.size() != contacts.size()) {
        beginResetModel();
        m_contacts = contacts;
        endResetModel();
        return;
    }
    // Runs of rows that go, from the end so that the rows before keep their numbers.
    for (int row = m_contacts.size() - 1; row >= 0;) {
        if (wanted.contains(m_contacts.at(row))) {
            --row;
            continue;
        }
        const int last = row;
        while (row >= 0 && !wanted.contains(m_contacts.at(row)))
            --row;
        // Here row is the last one kept before the run, or -1. Going from A, B, C, D to A, D, E,
        // the run B, C ends with row 0 and last 2, so rows 1 to 2 are removed in one step.
        beginRemoveRows(QModelIndex(), row + 1, last);
        m_contacts.erase(m_contacts.begin() + row + 1, m_contacts.begin() + last + 1);
        endRemoveRows();
    }
    // Taken after the removal, so it holds just the old identifiers that stay. The loop below
    // walks the new list with i and the model with at, side by side.
    const QSet<QString> kept(m_contacts.cbegin(), m_contacts.cend());
    int at = 0;
    for (int i = 0; i < contacts.size();) {
        if (at < m_contacts.size() && m_contacts.at(at) == contacts.at(i)) {
            ++at;
            ++i;
            continue;
        }
        // The identifier has a row, but not at this position: from A, B to B, A this is already so
        // at the first entry.
        if (kept.contains(contacts.at(i))) {
            // Reordered: no selection can follow that.
            beginResetModel();
            m_contacts = contacts;
            endResetModel();
            return;
        }
        const int first = i;
        while (i < contacts.size() && !kept.contains(contacts.at(i)))
            ++i;
        // The last row number is inclusive: two new contacts at position 1 are announced as rows 1
        // to 2. The announcement must come before the inserts, so that views and selections can
        // shift the rows behind them.
        beginInsertRows(QModelIndex(), at, at + (i - first) - 1);
        for (int k = first; k < i; ++k)
            m_contacts.insert(at++, contacts.at(k));
        endInsertRows();
    }
}

BlockedContactsListItemCreator::BlockedContactsListItemCreator()
{
    // Measures one throwaway row in the style the real rows use, so cellSize() can answer with a
    // stored value. A change of style in updateCell() has to be made here too, or the rows get the
    // wrong size.
    MBasicListItem sample(MBasicListItem::SingleTitle);
    sample.setStyleName(QStringLiteral("CommonBasicListItemInverted"));
    m_size = sample.effectiveSizeHint(Qt::PreferredSize, QSizeF(-1, -1));
}

void BlockedContactsListItemCreator::updateCell(const QModelIndex &index, MWidget *cell) const
{
    auto *item = qobject_cast<MBasicListItem *>(cell);
    if (!item)
        return;
    // Shown as plain text without control characters; the model keeps the
    // identifier as the service gave it, for unblocking.
    item->titleLabelWidget()->setTextFormat(Qt::PlainText);
    item->setTitle(OutsideText::cleaned(index.data(Qt::DisplayRole).toString()));
    item->setStyleName(QStringLiteral("CommonBasicListItemInverted"));
}

QSizeF BlockedContactsListItemCreator::cellSize() const
{
    return m_size;
}

struct BlockedContactsPage::Private {
    QString accountName;
    QStringList contacts;
    // These pointers stay null until createContent() has run, and the setters test them for that
    // reason.
    MList *list = nullptr;
    BlockedContactsListModel *model = nullptr;
    MButton *unblockButton = nullptr;
    QuiboHeaderItemWithSubtitle *header = nullptr;
};

BlockedContactsPage::BlockedContactsPage(QGraphicsItem *parent)
    : MApplicationPage(parent)
    , d(new Private)
{
    setStyleName(QStringLiteral("QuiboInvertedPage"));
    pannableViewport()->positionIndicator()->setStyleName(QStringLiteral("CommonPositionIndicatorInverted"));
}

BlockedContactsPage::~BlockedContactsPage()
{
    // The model was created without a parent, so the page deletes it. The list lives on until the
    // base class destructor and must let go of the model first.
    if (d->list)
        d->list->setItemModel(nullptr);
    delete d->model;
    delete d;
}

void BlockedContactsPage::setAccountName(const QString &name)
{
    d->accountName = name;
    if (d->header)
        d->header->setSubtitle(name);
}

void BlockedContactsPage::setBlockedContacts(const QStringList &contacts)
{
    d->contacts = contacts;
    if (d->model)
        d->model->setContacts(contacts);
}

MList *BlockedContactsPage::list() const
{
    return d->list;
}

MButton *BlockedContactsPage::unblockButton() const
{
    return d->unblockButton;
}

void BlockedContactsPage::createContent()
{
    QGraphicsWidget *central = centralWidget();
    auto *layout = new MLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *policy = new MLinearLayoutPolicy(layout, Qt::Vertical);
    policy->setSpacing(0);

    d->header = new QuiboHeaderItemWithSubtitle;
    d->header->setTitle(qtTrId("qtn_quib_blocked_contacts_title"));
    // The page has no title of its own in the bar: a screen reader names
    // it, and its list, by the header's.
    MAccessible::setName(this, qtTrId("qtn_quib_blocked_contacts_title"));
    // Brings in a name that was set while there was no header yet.
    d->header->setSubtitle(d->accountName);
    policy->addItem(d->header);
    policy->addItem(PageParts::separator(QStringLiteral("CommonGroupHeaderDividerInverted")));

    d->list = new MList;
    d->list->setCellCreator(new BlockedContactsListItemCreator);
    // Starts from the contacts stored so far; after this, setBlockedContacts() updates this same
    // model.
    d->model = new BlockedContactsListModel(d->contacts);
    d->list->setItemModel(d->model);
    d->list->setSelectionMode(MList::MultiSelection);
    MAccessible::setName(d->list, qtTrId("qtn_quib_blocked_contacts_title"));
    policy->addItem(d->list, Qt::AlignTop);
    policy->addStretch(20);

    d->unblockButton = PageParts::button(qtTrId("qtn_quib_unblock"), QStringLiteral("CommonSingleButtonInverted"));
    auto *action = new MWidgetAction(central);
    action->setWidget(d->unblockButton);
    action->setLocation(MAction::ToolBarLocation);
    connect(d->unblockButton, &MButton::clicked, this, &BlockedContactsPage::unblockSelectedContacts);
    addAction(action);
}

void BlockedContactsPage::unblockSelectedContacts()
{
    // Before the content exists there is no list, which is treated like an empty selection.
    QItemSelectionModel *selection = d->list ? d->list->selectionModel() : nullptr;
    const QModelIndexList indexes = selection ? selection->selectedIndexes() : QModelIndexList();
    if (indexes.isEmpty()) {
        AccountsUI::showInfoBanner(qtTrId("qtn_comm_banner_select_first"), MInfoBanner::BannerType(0), 3000,
                                   QStringLiteral("warning_snd"));
        // Returning here keeps the promise that selectedContacts() is never sent with an empty
        // list.
        return;
    }
    QStringList contacts;
    // Reads the identifiers from the model, not from the row titles: those have been cleaned for
    // display and may differ from what the service knows.
    for (const QModelIndex &index : indexes)
        contacts << index.data(Qt::DisplayRole).toString();
    Q_EMIT selectedContacts(contacts);
}
