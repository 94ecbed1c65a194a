// Makes sure the kept demo session holds an account of the local service's
// demo user, signing in through the sign-in page as a user would when it does
// not, and prints the account's id (scripts/run.sh --edit demo runs it).
#include "signinfixture.h"
#include "uidriver.h"

#include "accountsmanager.h"

#include <Accounts/Account>
#include <Accounts/Manager>
#include <Accounts/Service>

#include <TelepathyQt/Types>

#include <QApplication>
#include <QTest>

#include <cstdio>

namespace {
const QString demoName = QStringLiteral("demo.user");
const QString demoPassword = QStringLiteral("Quibo-Demo-1");

// An account of the demo user that is linked to Telepathy already.
Accounts::AccountId existingDemoAccount()
{
    Accounts::Manager *manager = AccountsUI::AccountsManager::instance();
    for (Accounts::AccountId id : manager->accountList(QStringLiteral("IM"))) {
        Accounts::Account *account = manager->account(id);
        if (!account || account->providerName() != QLatin1String("quibo"))
            continue;
        account->selectService(Accounts::Service());
        if (account->valueAsString(QStringLiteral("username")) != demoName)
            continue;
        const Accounts::ServiceList services = account->services(QString());
        if (services.isEmpty())
            continue;
        account->selectService(services.first());
        const bool linked = !account->valueAsString(QStringLiteral("tmc-uid")).isEmpty();
        account->selectService(Accounts::Service());
        if (linked)
            return id;
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("M_NO_ANIMATIONS", "1");
    QApplication app(argc, argv);
    Tp::registerTypes();
    installEnglish();

    Accounts::AccountId id = existingDemoAccount();
    if (!id) {
        std::fprintf(stderr, "signing in %s for the demo...\n", qPrintable(demoName));
        int pluginArgc = 1;
        char name[] = "quiboplugin";
        char *pluginArgv[] = {name, nullptr};
        SignInRun run(pluginArgc, pluginArgv);
        const bool signedIn = run.open() && run.ui->type(run.nameEdit(), demoName)
            && run.ui->type(run.passwordEdit(), demoPassword) && run.reveal(run.signInButton())
            && run.ui->click(run.signInButton())
            && run.waitForEvents([&run] { return run.events.contains(QStringLiteral("saved")); }, 60000);
        if (!signedIn) {
            std::fprintf(stderr, "the demo sign-in did not finish: %s %s\n", qPrintable(run.ui ? run.ui->lastError() : QString()),
                         qPrintable(run.events.join(QLatin1Char(' '))));
            return 1;
        }
        id = run.account->id();
    }
    std::printf("%u\n", id);
    return 0;
}
