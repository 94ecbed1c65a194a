#ifndef MAPPLICATIONPAGEMODEL_H
#define MAPPLICATIONPAGEMODEL_H

#include <QString>

#include "mwidgetmodel.h"

// What the window shows around a page and how the page goes back.
class MApplicationPageModel : public MWidgetModel
{
    Q_OBJECT
public:
    enum ComponentDisplayMode { Show = 0, AutoHide = 1, Hide = 2 };
    // EscapeAuto: back dismisses the page. EscapeManualBack: back only emits
    // backButtonClicked(). EscapeCloseWindow: the escape button closes the window.
    enum PageEscapeMode { EscapeAuto = 0, EscapeManualBack = 1, EscapeCloseWindow = 2 };
    Q_ENUM(ComponentDisplayMode)
    Q_ENUM(PageEscapeMode)

    explicit MApplicationPageModel(QObject *parent = nullptr);
    ~MApplicationPageModel() override;

    QString title() const;
    void setTitle(const QString &title);
    ComponentDisplayMode homeButtonDisplayMode() const;
    void setHomeButtonDisplayMode(ComponentDisplayMode mode);
    ComponentDisplayMode escapeButtonDisplayMode() const;
    void setEscapeButtonDisplayMode(ComponentDisplayMode mode);
    ComponentDisplayMode navigationBarDisplayMode() const;
    void setNavigationBarDisplayMode(ComponentDisplayMode mode);
    PageEscapeMode escapeMode() const;
    void setEscapeMode(PageEscapeMode mode);

private:
    struct Private;
    Private *const d;
};

#endif
