#ifndef MMESSAGEBOX_H
#define MMESSAGEBOX_H

#include "mdialog.h"

// A dialog that tells the user something in a title and a text and asks for
// one of its buttons.
class MMessageBox : public MDialog
{
    Q_OBJECT
public:
    explicit MMessageBox(const QString &title = QString(), const QString &text = QString(),
                         M::StandardButtons buttons = M::Ok);
    ~MMessageBox() override;

    QString text() const;
    void setText(const QString &text);

private:
    struct Private;
    Private *const d;
};

#endif
