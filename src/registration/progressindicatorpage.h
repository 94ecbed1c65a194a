#ifndef PROGRESSINDICATORPAGE_H
#define PROGRESSINDICATORPAGE_H

#include "mapplicationpage.h"

// The full-screen "connecting" page with a spinner and a stop button, shown
// while credentials are checked or an account is registered. Its user shows
// and hides it and reacts to stopClicked(); the page never hides itself.
class ProgressIndicatorPage : public MApplicationPage
{
    Q_OBJECT
public:
    explicit ProgressIndicatorPage(QGraphicsItem *parent = nullptr);
    ~ProgressIndicatorPage() override;

    // Sets the spinner turning; the content exists once the page has appeared.
    void startSpinner();

Q_SIGNALS:
    void stopClicked();

protected:
    void createContent() override;

private:
    struct Private;
    Private *const d;
};

#endif
