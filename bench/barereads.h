#ifndef BAREREADS_H
#define BAREREADS_H

// The settings store's reads made bare with QtDBus, as a plain client would
// make them: every call sent as soon as what it needs is known (the account's
// properties give the connection, the connection its self handle, the forwarding
// handle its contact), none
// waiting on another otherwise, each answer turned into its Telepathy type.
#include <TelepathyQt/Types>

#include <QMap>
#include <QtGlobal>
#include <QString>
#include <QStringList>

class QGraphicsItem;

namespace BareReads {

struct Result {
    bool ok = false;
    qint64 wall = 0;
    // When each answer came in, in ms from the start.
    QMap<QString, qint64> answered;
    QString screenName;
    Tp::CurrencyAmount balance;
    uint chatAccessPolicy = 0;
    uint callAccessPolicy = 0;
    uint forwardingHandle = 0;
    // The identifier of the forwarding handle.
    QString forwardingContact;
    Tp::ContactAttributesMap roster;
    Tp::HandleIdentifierMap blocked;
    Tp::ContactInfoFieldList profile;
    QByteArray avatar;
};

// The values on a first screen of plain graphics items under `page`, `width`
// wide: a line each for the name, the balance, the policies, the forwarding,
// the number blocked and as many profile fields as fit, and the avatar
// decoded. False when the avatar cannot be decoded.
bool fillPage(const Result &result, QGraphicsItem *page, qreal width);

// Runs the reads for the Mission Control account at `accountPath` in this
// thread's event loop; gives up after `limitMs`.
Result run(const QString &accountPath, int limitMs = 120000);

} // namespace BareReads

#endif
