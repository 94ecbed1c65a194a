// The terms of service page: the legal documents in the system language on
// the configured web site, and accepting or declining, each of which closes
// (and so destroys) the page.
#include "signinfixture.h"
#include "uidriver.h"

#include "termsofservicepage.h"

#include "mapplicationwindow.h"
#include "mbutton.h"
#include "mlabel.h"
#include "mlocale.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestTermsOfServicePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void documentsInSystemLanguage_data();
    void documentsInSystemLanguage();
    void languageTakenOnce();
    void webSiteSetting_data();
    void webSiteSetting();
    void acceptOrDecline_data();
    void acceptOrDecline();

private:
    // Makes a page and waits until it is up; returns null if another page or none came up. The
    // window destroys the page once it is done, so callers must not delete it. LC_ALL has to be
    // set before the call, because the page doesn't follow later changes.
    TermsOfServicePage *showPage();

    std::unique_ptr<MApplicationWindow> m_window;
    std::unique_ptr<UiDriver> m_ui;
    // The LC_ALL the program was started with, put back after each test.
    QByteArray m_lcAll;
};

void TestTermsOfServicePage::initTestCase()
{
    qputenv("M_NO_ANIMATIONS", "1");
    // Read before any test changes it. If the variable wasn't set, this is empty, and an empty
    // LC_ALL counts as unset in the POSIX locale rules.
    m_lcAll = qgetenv("LC_ALL");
    installEnglish();
}

void TestTermsOfServicePage::init()
{
    m_window.reset(new MApplicationWindow);
    m_ui.reset(new UiDriver(m_window.get()));
    QVERIFY(m_ui->showWindow());
}

void TestTermsOfServicePage::cleanup()
{
    m_ui.reset();
    m_window.reset();
    // QTest runs cleanup() after a failed test too, so one test's language doesn't reach the next.
    qputenv("LC_ALL", m_lcAll);
}

TermsOfServicePage *TestTermsOfServicePage::showPage()
{
    auto *page = new TermsOfServicePage(nullptr);
    page->appear(m_window.get(), MSceneWindow::DestroyWhenDone);
    return m_ui->waitForWindow<TermsOfServicePage>() == page ? page : nullptr;
}

// Only the language part of the locale goes into the address: "fi_FI.UTF-8" gives "fi" and "pt_BR"
// gives "pt". "C" and "POSIX" name no language and fall back to "en". Buttons are given by text id
// and looked up in the test.
void TestTermsOfServicePage::documentsInSystemLanguage_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("opened");
    QTest::newRow("fi, licence") << QByteArray("fi_FI.UTF-8") << "qtn_quib_eula"
                                 << "https://www.quibo.example/intl/fi/legal/eula/";
    QTest::newRow("de, terms") << QByteArray("de_DE") << "qtn_quib_tos"
                               << "https://www.quibo.example/intl/de/legal/terms/voip/";
    QTest::newRow("pt_BR, privacy") << QByteArray("pt_BR") << "qtn_quib_privacy_statement"
                                    << "https://www.quibo.example/intl/pt/legal/privacy/general/";
    QTest::newRow("no language, licence") << QByteArray("C") << "qtn_quib_eula"
                                          << "https://www.quibo.example/intl/en/legal/eula/";
    QTest::newRow("no language, privacy") << QByteArray("POSIX") << "qtn_quib_privacy_statement"
                                          << "https://www.quibo.example/intl/en/legal/privacy/general/";
}

void TestTermsOfServicePage::documentsInSystemLanguage()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, button);
    QFETCH(QString, opened);
    // Must come before showPage(), where the page takes its language.
    qputenv("LC_ALL", locale);
    OpenedUrls urls;
    TermsOfServicePage *page = showPage();
    QVERIFY(page);
    QSignalSpy accepted(page, &TermsOfServicePage::acceptClicked);
    UI_VERIFY(*m_ui, click(qtTrId(button.toLatin1().constData())));
    // Comparing the whole list also checks that the click opened one address and no more.
    QCOMPARE(urls.urls, QList<QUrl>{QUrl(opened)});
    // Reading a document leaves the page as it was.
    QCOMPARE(m_ui->currentPage(), page);
    QCOMPARE(accepted.count(), 0);
}

// The language changes from Finnish to Swedish while the page is up. The address must still
// contain "fi", so the page can't be reading the language at the click.
void TestTermsOfServicePage::languageTakenOnce()
{
    qputenv("LC_ALL", "fi_FI");
    OpenedUrls urls;
    TermsOfServicePage *page = showPage();
    QVERIFY(page);
    qputenv("LC_ALL", "sv_SE");
    UI_VERIFY(*m_ui, click(qtTrId("qtn_quib_tos")));
    QCOMPARE(urls.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.quibo.example/intl/fi/legal/terms/voip/"))});
}

// An empty address means that nothing may be opened. The first two rows give the site with and
// without a final slash, and in both a single slash comes before "intl". A file that lacks WebSite
// leaves the default site in force.
void TestTermsOfServicePage::webSiteSetting_data()
{
    QTest::addColumn<QByteArray>("userSettings");
    QTest::addColumn<QString>("opened");
    QTest::newRow("user's own site") << QByteArray("[Web]\nWebSite=https://legal.quibo.example/\n")
                                     << "https://legal.quibo.example/intl/en/legal/eula/";
    QTest::newRow("plain http is allowed for public pages")
        << QByteArray("[Web]\nWebSite=http://www.quibo.example\n") << "http://www.quibo.example/intl/en/legal/eula/";
    QTest::newRow("other keys only") << QByteArray("[Web]\nLoginSite=https://x.quibo.example\n")
                                     << "https://www.quibo.example/intl/en/legal/eula/";
    QTest::newRow("no host") << QByteArray("[Web]\nWebSite=https://\n") << "";
    QTest::newRow("other scheme") << QByteArray("[Web]\nWebSite=file:///etc\n") << "";
}

void TestTermsOfServicePage::webSiteSetting()
{
    QFETCH(QByteArray, userSettings);
    QFETCH(QString, opened);
    qputenv("LC_ALL", "C");
    // Made before the page and kept until the end of the test, so the settings hold both when the
    // page is built and when the button is clicked.
    UserWebSettings settings(userSettings);
    OpenedUrls urls;
    QVERIFY(showPage());
    // Registered after the page is up, so the warning has to come from the click and not from
    // building the page. The test fails if it doesn't come.
    if (opened.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no usable address for \"WebSite\"")));
    UI_VERIFY(*m_ui, click(qtTrId("qtn_quib_eula")));
    QCOMPARE(urls.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
}

void TestTermsOfServicePage::acceptOrDecline_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("acceptances");
    QTest::newRow("accept") << "qtn_quib_tos_accept" << 1;
    QTest::newRow("decline") << "qtn_quib_tos_decline" << 0;
}

// Both buttons close the page, but only accepting sends the signal. The QPointer lets the test see
// the page go without touching a deleted object.
void TestTermsOfServicePage::acceptOrDecline()
{
    QFETCH(QString, button);
    QFETCH(int, acceptances);
    QPointer<TermsOfServicePage> page = showPage();
    QVERIFY(page);
    QVERIFY(!m_window->isNavigationBarVisible());
    QVERIFY(m_window->isToolBarVisible());
    MButton *accept = m_ui->find<MButton>(qtTrId("qtn_quib_tos_accept"));
    MButton *decline = m_ui->find<MButton>(qtTrId("qtn_quib_tos_decline"));
    QVERIFY(accept && decline);
    QVERIFY(accept->sceneBoundingRect().right() <= decline->sceneBoundingRect().left());

    QSignalSpy accepted(page.data(), &TermsOfServicePage::acceptClicked);
    // Accepting is announced while the page is still there.
    bool pageUpOnAccept = false;
    // Runs during the click, as a direct call from the signal, and so catches the page's state at
    // that moment; afterwards the page may already be closing.
    connect(page.data(), &TermsOfServicePage::acceptClicked, this,
            [&] { pageUpOnAccept = page && page->sceneWindowState() == MSceneWindow::Appeared; });
    UI_VERIFY(*m_ui, click(qtTrId(button.toLatin1().constData())));
    QCOMPARE(accepted.count(), acceptances);
    // For accept, 1 > 0 expects true. For decline, 0 > 0 expects false, since the lambda never
    // ran.
    QCOMPARE(pageUpOnAccept, acceptances > 0);
    QVERIFY(waitForDestroyed(page));
    // Counted again once the page is destroyed, so closing it must not send another acceptance.
    // The spy keeps its count after its sender is gone.
    QCOMPARE(accepted.count(), acceptances);
}

QTEST_MAIN(TestTermsOfServicePage)
#include "tst_termsofservicepage.moc"
