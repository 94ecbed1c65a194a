#ifndef SIGNINFIXTURE_H
#define SIGNINFIXTURE_H

// The sign-in page as the framework shows it for a new account
// ("quiboplugin --create quibo" without exec()), with the UI driver on its
// window and the pieces a user sees found by their texts and looks.
#include <QGraphicsItem>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTranslator>
#include <QUrl>

#include <functional>
#include <memory>

#include "eventlog.h"
#include "mbutton.h"
#include "mtextedit.h"

class MLabel;
class MApplicationWindow;
class QuiboAccountPlugin;
class QuiboAccountSetupContext;
class QuiboAccountWidget;
class UiDriver;
namespace Accounts {
class Account;
}

class SignInRun : public EventLog
{
    Q_OBJECT
public:
    SignInRun(int &argc, char **argv);
    ~SignInRun() override;

    // Opens the account, shows the window and waits for the sign-in page.
    bool open();
    // As the program opens it: the page first, the process's own account once
    // the page is on screen (`account` follows plugin->account()).
    bool openNew();

    // Found when the page opened; kept while other pages cover it.
    MTextEdit *nameEdit() const { return m_nameEdit; }
    MTextEdit *passwordEdit() const { return m_passwordEdit; }
    MButton *signInButton() const { return m_signInButton; }
    // The label reading `text`, on screen.
    MLabel *label(const QString &text) const;
    // The action key's attribute on the view's tool bar ("label", "enabled", ...).
    QVariant actionKey(const QString &attribute) const;
    QStringList bannerTexts() const;
    // The buttons shown in the tool bar lie side by side.
    bool toolBarSettled() const;
    // Empties a field with the keyboard.
    bool erase(MTextEdit *edit);
    // Pans the page until all of `item` is in the page area.
    bool reveal(QGraphicsItem *item);
    // Types into the registration page's fields from the top: full name, Quibo
    // name, password, retype, e-mail; an empty text leaves a field alone.
    bool fillRegistration(QGraphicsItem *page, const QStringList &texts);

    Accounts::Account *account = nullptr;
    std::unique_ptr<QuiboAccountPlugin> plugin;
    QuiboAccountSetupContext *context = nullptr;
    QuiboAccountWidget *widget = nullptr;
    MApplicationWindow *window = nullptr;
    std::unique_ptr<UiDriver> ui;
    // Until the plugin asked to quit.
    bool waitForQuit(int timeoutMs = 10000);

private:
    bool onPage();
    bool findPage();
    QPointer<MTextEdit> m_nameEdit;
    QPointer<MTextEdit> m_passwordEdit;
    QPointer<MButton> m_signInButton;
};

// Text IDs of its own for a test, searched before the installed catalogues.
class TestCatalogue : public QTranslator
{
public:
    explicit TestCatalogue(const QHash<QString, QString> &texts);
    ~TestCatalogue() override;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;

private:
    QHash<QString, QString> m_texts;
};

// Catches the addresses the program hands to the browser, for http and https.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url);
Q_SIGNALS:
    void opened(const QUrl &url);
};

// Writes the user's own web address settings while it lives.
class UserWebSettings
{
public:
    explicit UserWebSettings(const QByteArray &content);
    ~UserWebSettings();
};

// Every T among the items below `root`, shown or not.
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

// Pans the current page until all of `item` is in the page area.
bool revealOnPage(UiDriver &ui, QGraphicsItem *item);

// Installs the English catalogues as the program does.
void installEnglish();

#endif
