/*
 * Runs a whole sign-in the way a user would, on the real plugin process and its window. open() or
 * openNew() comes first: both end in onPage(), which fetches the context and window, records the
 * context's signals as notes in order of arrival, and waits until the page's fields can be found.
 * The other methods of SignInRun work through the UI driver made there, so they need that call to
 * have succeeded. The small classes at the end change something global, such as a translator, the
 * URL handlers or a settings file, and undo it in their destructors.
 */
#include "signinfixture.h"

#include "accountsfixture.h"
#include "uidriver.h"

#include "quiboaccountplugin.h"
#include "quiboaccountsetupcontext.h"
#include "quiboaccountwidget.h"
#include "quibowebaddresses.h"

#include "abstractsetupcontext.h"
#include "infobanner.h"
#include "providerpluginprocess.h"

#include "mapplicationpage.h"
#include "mapplicationwindow.h"
#include "mscenemanager.h"
#include "mbutton.h"
#include "minputmethodstate.h"
#include "mlabel.h"
#include "mlocale.h"
#include "mtextedit.h"

#include <Accounts/Manager>

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QTest>

SignInRun::SignInRun(int &argc, char **argv)
    : account(AccountsFixture::manager()->createAccount(QStringLiteral("quibo")))
    , plugin(new QuiboAccountPlugin(argc, argv))
{
}

// The driver works on the plugin's window, so it has to go before the plugin does.
SignInRun::~SignInRun()
{
    ui.reset();
    plugin.reset();
}

bool SignInRun::open()
{
    return plugin->open(account, AccountsUI::CreateNew) && onPage();
}

bool SignInRun::openNew()
{
    // The fixture's account is not the one the process makes.
    account = nullptr;
    return plugin->openNew(QStringLiteral("quibo")) && onPage();
}

bool SignInRun::onPage()
{
    context = qobject_cast<QuiboAccountSetupContext *>(plugin->setupContext());
    window = plugin->applicationWindow();
    if (!context || !window)
        return false;
    // Passing `this` as the context object ends these connections when the run is destroyed, so no
    // lambda can write a note into a dead object.
    connect(context, &AccountsUI::AbstractSetupContext::validating, this, [this] { note("validating"); });
    connect(context, &AccountsUI::AbstractSetupContext::validated, this, [this] { note("validated"); });
    connect(context, &AccountsUI::AbstractSetupContext::stored, this, [this] { note("stored"); });
    connect(context, &QuiboAccountSetupContext::authenticationFailed, this,
            [this](const QString &name) { note(QStringLiteral("failed:") + name); });
    connect(context, &AccountsUI::AbstractSetupContext::error, this,
            [this](AccountsUI::ErrorCode code, const QString &message) {
                // Code and message are joined into one note: code 0 with the message "Network
                // Error" becomes "error0:Network Error", and a cancel with no message ends in the
                // colon.
                note(QStringLiteral("error%1:%2").arg(int(code)).arg(message));
            });
    connect(plugin.get(), &AccountsUI::ProviderPluginProcess::accountSaved, this, [this] { note("saved"); });
    ui.reset(new UiDriver(window));
    if (!ui->showWindow())
        return false;
    // The page need not be complete when the window shows, so the search is repeated until it
    // finds everything or five seconds have passed.
    return waitForUi([this] { return findPage(); }, 5000);
}

bool SignInRun::waitForQuit(int timeoutMs)
{
    return waitUntil(plugin.get(), &AccountsUI::ProviderPluginProcess::quitRequested,
                     [this] { return plugin->hasQuit(); }, timeoutMs);
}


// Looks up the page's widgets afresh on every call and succeeds only when the name field, password
// field and button are all there. A false result can simply mean too early.
bool SignInRun::findPage()
{
    const QList<QuiboAccountWidget *> found = ui->findAll<QuiboAccountWidget>();
    widget = found.isEmpty() ? nullptr : found.first();
    if (!widget)
        return false;
    m_nameEdit = qobject_cast<MTextEdit *>(ui->findByStyleName(QStringLiteral("CommonSingleInputFieldLabeled")));
    // Other fields in the scene may share this style, so only one that lies inside the sign-in
    // widget is taken as the password field.
    for (QGraphicsWidget *w : ui->findAllByStyleName(QStringLiteral("CommonSingleInputFieldLabeledInverted"))) {
        if (widget->isAncestorOf(w))
            m_passwordEdit = qobject_cast<MTextEdit *>(w);
    }
    m_signInButton = ui->find<MButton>(qtTrId("qtn_acc_auth_dial_button"));
    return m_nameEdit && m_passwordEdit && m_signInButton;
}

MLabel *SignInRun::label(const QString &text) const
{
    return ui->find<MLabel>(text);
}

QVariant SignInRun::actionKey(const QString &attribute) const
{
    const MTextEdit *edit = nameEdit();
    if (!edit)
        return QVariant();
    return MInputMethodState::instance()->extendedAttribute(edit->attachedToolbarId(), QStringLiteral("/keys"),
                                                            QStringLiteral("actionKey"), attribute);
}

// Clears the field by key presses, as a user would, and not through setText(). End puts the cursor
// behind the last character, then one Backspace is sent for each character counted at the start:
// four for "anna". The final check catches a key that had no effect.
bool SignInRun::erase(MTextEdit *edit)
{
    if (!edit || !reveal(edit) || !ui->click(edit) || !ui->pressKey(Qt::Key_End))
        return false;
    for (int i = edit->text().size(); i > 0; --i) {
        if (!ui->pressKey(Qt::Key_Backspace))
            return false;
    }
    return edit->text().isEmpty();
}

bool SignInRun::reveal(QGraphicsItem *item)
{
    return revealOnPage(*ui, item);
}

// Drags the page until the item lies within the visible area. The position is measured again
// before each drag, since the page may not move by exactly the distance asked for. Returns false
// for a null item, a failed drag, or an item still not confirmed in view after five attempts.
bool revealOnPage(UiDriver &ui, QGraphicsItem *item)
{
    if (!item)
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // With the area ending at 800 and the item at 900, dy is 800 - 900 - 8 = -108: the page
        // moves up and the item ends 8 above the edge. That margin also covers the fraction lost
        // when dy is cut to whole pixels.
        const QRectF area = ui.sceneManager()->pageArea();
        const QRectF rect = item->sceneBoundingRect();
        qreal dy = 0;
        if (rect.bottom() > area.bottom())
            dy = area.bottom() - rect.bottom() - 8;
        else if (rect.top() < area.top())
            dy = area.top() - rect.top() + 8;
        if (dy == 0)
            return true;
        // A short move stays under the distance that starts a pan: a little
        // further, as far as the item still fits.
        const qreal spare = area.height() - rect.height() - 16;
        // An item 5 below the edge gives dy = -13, which is raised to -30, so it ends 25 above the
        // edge. The test of `spare` keeps this longer move from pushing a tall item out at the
        // opposite side.
        if (qAbs(dy) < 30 && spare > 30)
            dy = dy < 0 ? -30 : 30;
        // A finger on the page, dragged the way the page should move.
        if (!ui.drag(ui.currentPage(), QPoint(0, int(dy))))
            return false;
    }
    return false;
}

bool SignInRun::fillRegistration(QGraphicsItem *page, const QStringList &texts)
{
    QList<MTextEdit *> edits = itemsBelow<MTextEdit>(page);
    // The texts are matched to the fields from top to bottom, and the order in which the items are
    // found need not be the order on screen.
    std::sort(edits.begin(), edits.end(),
              [](MTextEdit *a, MTextEdit *b) { return a->scenePos().y() < b->scenePos().y(); });
    if (edits.size() != texts.size()) {
        qWarning() << "registration page has" << edits.size() << "fields";
        return false;
    }
    for (int i = 0; i < edits.size(); ++i) {
        // An empty text leaves its field untouched but still takes up a place in the list, so the
        // later texts stay in line with their fields.
        if (texts.at(i).isEmpty())
            continue;
        if (!reveal(edits.at(i)) || !ui->type(edits.at(i), texts.at(i))) {
            qWarning() << "typing into field" << i << "failed:" << ui->lastError();
            return false;
        }
    }
    return true;
}

// Buttons overlap while the bars are still being rearranged, so the layout counts as settled when
// no two buttons outside the page area intersect. Each one is compared with those already
// accepted; with no such buttons the answer is true.
bool SignInRun::toolBarSettled() const
{
    QList<QRectF> placed;
    const QRectF area = ui->sceneManager()->pageArea();
    for (MButton *b : ui->findAll<MButton>()) {
        const QRectF r = b->sceneBoundingRect();
        if (r.top() < area.bottom())
            continue; // not in the bars below the page
        for (const QRectF &other : qAsConst(placed)) {
            if (other.intersects(r))
                return false;
        }
        placed << r;
    }
    return true;
}

QStringList SignInRun::bannerTexts() const
{
    QStringList texts;
    for (const AccountsUI::ShownBanner &b : AccountsUI::shownInfoBanners())
        texts << b.text;
    return texts;
}

TestCatalogue::TestCatalogue(const QHash<QString, QString> &texts)
    : m_texts(texts)
{
    // Qt asks the translator installed last first, so these texts take precedence over the
    // catalogues already loaded.
    QCoreApplication::installTranslator(this);
}

TestCatalogue::~TestCatalogue()
{
    QCoreApplication::removeTranslator(this);
}

QString TestCatalogue::translate(const char *, const char *sourceText, const char *, int) const
{
    // With qtTrId() the source text is the id. An id that is not in the table gives a null string,
    // which makes Qt go on to the next translator.
    return m_texts.value(QString::fromUtf8(sourceText));
}

OpenedUrls::OpenedUrls()
{
    // Sends web addresses to open() here in place of a browser. Qt finds the method by its name,
    // so renaming it means changing these strings as well.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

OpenedUrls::~OpenedUrls()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void OpenedUrls::open(const QUrl &url)
{
    urls << url;
    Q_EMIT opened(url);
}

UserWebSettings::UserWebSettings(const QByteArray &content)
{
    const QString path = QuiboWebAddresses::userFile();
    // The directory may not exist on a fresh test account, and opening the file for writing would
    // not create it.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

UserWebSettings::~UserWebSettings()
{
    // Removed so that the settings of one test do not reach the next.
    QFile::remove(QuiboWebAddresses::userFile());
}

void installEnglish()
{
    MLocale locale(QStringLiteral("en"));
    locale.installTrCatalog(QStringLiteral("quibo"));
    locale.installTrCatalog(QStringLiteral("common"));
    // Comes last, so that the locale made default already carries both catalogues.
    MLocale::setDefault(locale);
}
