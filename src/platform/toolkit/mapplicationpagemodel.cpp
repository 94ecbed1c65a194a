/*
 * Stores what a page asks of the window around it: a title, display modes for the home button,
 * escape button and navigation bar, and the escape mode. Getters read the private struct, while
 * setters go through the inherited setMember() with the property's name. The application window
 * listens to the current page model's modified() signal and lays out its bars again from these
 * values.
 */
#include "mapplicationpagemodel.h"

// With these defaults a new page shows everything and is dismissed by back.
struct MApplicationPageModel::Private {
    QString title;
    ComponentDisplayMode homeButtonDisplayMode = Show;
    ComponentDisplayMode escapeButtonDisplayMode = Show;
    ComponentDisplayMode navigationBarDisplayMode = Show;
    PageEscapeMode escapeMode = EscapeAuto;
};

MApplicationPageModel::MApplicationPageModel(QObject *parent)
    : MWidgetModel(parent)
    , d(new Private)
{
}

MApplicationPageModel::~MApplicationPageModel()
{
    delete d;
}

QString MApplicationPageModel::title() const { return d->title; }
// Writing d->title directly would bypass setMember(), which the other setters use too.
void MApplicationPageModel::setTitle(const QString &title) { setMember(d->title, title, "title"); }

MApplicationPageModel::ComponentDisplayMode MApplicationPageModel::homeButtonDisplayMode() const
{
    return d->homeButtonDisplayMode;
}

void MApplicationPageModel::setHomeButtonDisplayMode(ComponentDisplayMode mode)
{
    setMember(d->homeButtonDisplayMode, mode, "homeButtonDisplayMode");
}

MApplicationPageModel::ComponentDisplayMode MApplicationPageModel::escapeButtonDisplayMode() const
{
    return d->escapeButtonDisplayMode;
}

void MApplicationPageModel::setEscapeButtonDisplayMode(ComponentDisplayMode mode)
{
    setMember(d->escapeButtonDisplayMode, mode, "escapeButtonDisplayMode");
}

MApplicationPageModel::ComponentDisplayMode MApplicationPageModel::navigationBarDisplayMode() const
{
    return d->navigationBarDisplayMode;
}

void MApplicationPageModel::setNavigationBarDisplayMode(ComponentDisplayMode mode)
{
    setMember(d->navigationBarDisplayMode, mode, "navigationBarDisplayMode");
}

MApplicationPageModel::PageEscapeMode MApplicationPageModel::escapeMode() const
{
    return d->escapeMode;
}

void MApplicationPageModel::setEscapeMode(PageEscapeMode mode)
{
    setMember(d->escapeMode, mode, "escapeMode");
}
