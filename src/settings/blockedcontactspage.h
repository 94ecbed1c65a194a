#ifndef BLOCKEDCONTACTSPAGE_H
#define BLOCKEDCONTACTSPAGE_H

#include "mapplicationpage.h"
#include "mlist.h"
#include "mlistitem.h"

#include <QAbstractListModel>
#include <QStringList>

class MButton;

// The identifiers of the blocked contacts, one row each, in the order given.
class BlockedContactsListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit BlockedContactsListModel(const QStringList &contacts, QObject *parent = nullptr);
    ~BlockedContactsListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Removes the rows no longer given and inserts the new ones, so that a
    // selection of the rows that stay is kept. Rows given in another order
    // replace every row.
    void setContacts(const QStringList &contacts);

private:
    QStringList m_contacts;
};

// Single-title rows, titled with the identifier.
class BlockedContactsListItemCreator : public MAbstractCellCreator<MBasicListItem>
{
public:
    BlockedContactsListItemCreator();
    void updateCell(const QModelIndex &index, MWidget *cell) const override;
    QSizeF cellSize() const override;

private:
    QSizeF m_size;
};

// Lists the account's blocked contacts; the user picks some and unblocks them.
class BlockedContactsPage : public MApplicationPage
{
    Q_OBJECT
public:
    explicit BlockedContactsPage(QGraphicsItem *parent = nullptr);
    ~BlockedContactsPage() override;

    void setAccountName(const QString &name);
    void setBlockedContacts(const QStringList &contacts);

    // Null until the page first appeared.
    MList *list() const;
    MButton *unblockButton() const;

Q_SIGNALS:
    // Never empty.
    void selectedContacts(QStringList contacts);

public Q_SLOTS:
    void unblockSelectedContacts();

protected:
    void createContent() override;

private:
    struct Private;
    Private *const d;
};

#endif
