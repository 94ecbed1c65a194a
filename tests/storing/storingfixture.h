#ifndef STORINGFIXTURE_H
#define STORINGFIXTURE_H

// Shared pieces of the validation and storing tests: what a user types, every
// message the process logs, a service template of the test's choosing, and a
// look at the local service.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "eventlog.h"
#include "logcapture.h"
#include <QtGlobal>

#include "zephraclient.h"

#include <functional>
#include <memory>

class QuiboAccountPlugin;
class QuiboAccountSetupContext;
class QuiboAccountValidator;
class QuiboAccountWidget;
namespace Accounts {
class Account;
}

struct Credentials {
    bool registration = false;
    QString name;
    QString password;
    QString fullName;
    QString email;

    static Credentials signIn(const QString &name, const QString &password);
    static Credentials registering(const QString &name, const QString &password, const QString &fullName,
                                   const QString &email);
};
Q_DECLARE_METATYPE(Credentials)

// Puts the credentials into the sign-in model and sets the registration flag,
// as the sign-in view does before it calls checkAndValidate().
void enterCredentials(QuiboAccountWidget *widget, const Credentials &credentials);

// A new account's setup context with its sign-in widget, outside the
// framework, and what it tells the framework and the views, in order:
// "validating", "validated", "failed:<name>", "error0:<message>".
class Validation : public EventLog
{
    Q_OBJECT
public:
    Validation();
    ~Validation() override;

    void start(const Credentials &credentials);
    // Until the attempt was reported as proved or as failed.
    bool waitForOutcome(int timeout = 20000);
    QuiboAccountValidator *validator() const;

    std::unique_ptr<Accounts::Account> account;
    std::unique_ptr<QuiboAccountSetupContext> context;
    std::unique_ptr<QuiboAccountWidget> widget;
};

// The events of a refused validation.
QStringList failure(const QString &errorName);

// The next `count` sign-in round trips of the local service (-1: all) wait
// `delayMs`, then fail with `errorName` unless it is empty.
bool setConnectFault(const QString &errorName, uint delayMs = 0, int count = 1);

// A new account opened by the framework as "quiboplugin --create quibo"
// does, without the command line and exec()'s event loop; what the setup
// context and the framework report, in order.
class FrameworkRun : public EventLog
{
    Q_OBJECT
public:
    FrameworkRun(int &argc, char **argv);
    ~FrameworkRun() override;

    // Opens the account and finds the sign-in widget on the framework's page.
    bool open();
    void signIn(const Credentials &credentials);
    // Clicks the button `text` of the message box on the framework's window.
    bool answerBox(const QString &text);
    // Until the framework saved the account, ended without saving it, or the
    // context reported an error.
    bool waitUntilDone(int timeout = 30000);

    Accounts::Account *account;
    std::unique_ptr<QuiboAccountPlugin> plugin;
    QuiboAccountSetupContext *context = nullptr;
    QuiboAccountWidget *widget = nullptr;

private:
    QuiboAccountWidget *findWidget() const;
};

// Makes the service template lookup find `content` as quibo.service (or a
// directory, or nothing) while it lives. Only the validator's name lookup is
// meant to see it: make libaccounts load its files before.
class ServiceTemplateOverride
{
public:
    enum Kind { File, Directory, Missing };
    explicit ServiceTemplateOverride(const QByteArray &content, Kind kind = File);
    ~ServiceTemplateOverride();
    bool isValid() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_valid = false;
};

// A complete service file whose template names `manager`.
QByteArray serviceTemplateNaming(const QString &manager);

// Object paths of the connections the local service has open.
QStringList serviceConnections();
// Until the local service has none open; looked at again whenever a
// connection's status changes.
bool waitForNoServiceConnections(int timeout = 10000);

using ZephraTest::finishes;
// Until `done()` holds, looked at again whenever a connection's status changes.
bool waitOnConnectionStatus(const std::function<bool()> &done, int timeout = 10000);

// 1: the signond identity `id` answers this program, 0: it does not, -1: no answer.
int identityAnswers(quint32 id);
// Stores a credential-less identity owned by `token`; its id, 0 when it fails.
quint32 storeIdentity(const QString &token);

#endif
