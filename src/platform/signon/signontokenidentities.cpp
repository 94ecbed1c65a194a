/*
 * Answers over D-Bus which identity ids belong to an access token. Once publish has registered the
 * object, a call to IdentitiesOf finds the caller's executable, asks the policy whether it holds
 * the token, and only then reads the ids through a short-lived, read-only connection to signond's
 * database. Refusals and read failures go back as D-Bus errors, so an empty list means that the
 * token has no identities.
 */
#include "signontokenidentities.h"

#include "signonaccesscontrol.h"
#include "signondconfig.h"
#include "signonlog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

const char *SignonTokenIdentities::path()
{
    return "/org/quibo/SignOn/TokenIdentities";
}

const char *SignonTokenIdentities::interface()
{
    return "org.quibo.SignOn.TokenIdentities";
}

SignonTokenIdentities::SignonTokenIdentities(const SignonPolicy &policy, QObject *parent)
    : QObject(parent)
    , m_policy(policy)
{
    // Qt can only send a list of this type as a reply once it is registered, hence here, before
    // publish.
    qDBusRegisterMetaType<QList<uint>>();
}

void SignonTokenIdentities::publish()
{
    if (!QDBusConnection::sessionBus().registerObject(QLatin1String(path()), this, QDBusConnection::ExportScriptableSlots))
        qCWarning(lcSignon, "quibo-signon: the identities of a token cannot be offered");
}

bool SignonTokenIdentities::identitiesOf(const QString &databasePath, const QString &token, QList<uint> *ids)
{
    // Never a database of our own making where signond's is not.
    if (!QFileInfo::exists(databasePath))
        return false;
    const QString name = QStringLiteral("quibo-signon-identities-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool read = false;
    {
        // The handle and the query live in this block so that both are gone when removeDatabase is
        // called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        // signond may be writing: a short wait, never a write of ours.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery query(db);
            // UNION drops duplicates: owned ids 3 and 5 with listed ids 5 and 8 give 3, 5, 8.
            query.prepare(QStringLiteral(
                "SELECT identity_id FROM OWNER JOIN TOKENS ON OWNER.token_id = TOKENS.id WHERE TOKENS.token = :t "
                "UNION SELECT identity_id FROM ACL JOIN TOKENS ON ACL.token_id = TOKENS.id WHERE TOKENS.token = :t "
                "ORDER BY 1"));
            query.bindValue(QStringLiteral(":t"), token);
            read = query.exec();
            while (read && query.next())
                ids->append(query.value(0).toUInt());
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return read;
}

QList<uint> SignonTokenIdentities::IdentitiesOf(const QString &token)
{
    const QDBusMessage &request = message();
    const QString executable = SignonAccessControl::peerExecutable(connection(), request);
    // A token no policy names belongs to nobody.
    if (executable.isEmpty() || !m_policy.governs(token) || !m_policy.allows(executable, token)) {
        qCWarning(lcSignon, "quibo-signon: refused the identities of \"%s\" to \"%s\"", qPrintable(token),
                  executable.isEmpty() ? "unknown process" : qPrintable(executable));
        // The error is the whole reply: after sendErrorReply, Qt does not send the returned list.
        sendErrorReply(QStringLiteral("com.google.code.AccountsSSO.SingleSignOn.Error.PermissionDenied"),
                       QStringLiteral("The identities of this token are not the caller's"));
        return {};
    }
    QList<uint> ids;
    const QString database = QDir(SignondConfig::storagePath()).filePath(QStringLiteral("signon.db"));
    if (!identitiesOf(database, token, &ids)) {
        sendErrorReply(QStringLiteral("com.google.code.AccountsSSO.SingleSignOn.Error.InternalServer"),
                       QStringLiteral("The identities cannot be read"));
        return {};
    }
    return ids;
}
