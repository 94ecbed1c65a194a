#ifndef TERMSOFSERVICEPAGE_H
#define TERMSOFSERVICEPAGE_H

#include "mapplicationpage.h"

// First step of creating an account: the emergency call notice, the legal
// documents (opened in the browser, in the system language) and the choice to
// accept or decline. Either choice dismisses the page.
class TermsOfServicePage : public MApplicationPage
{
    Q_OBJECT
public:
    explicit TermsOfServicePage(QGraphicsItem *parent = nullptr);
    ~TermsOfServicePage() override;

Q_SIGNALS:
    void acceptClicked();

public Q_SLOTS:
    void licenseAgreementButtonClicked();
    void termsOfServiceButtonClicked();
    void privacyStatementButtonClicked();
    void declineButtonClicked();
    void acceptButtonClicked();

protected:
    void createContent() override;

private:
    void openDocument(const QString &path);
    struct Private;
    Private *const d;
};

#endif
