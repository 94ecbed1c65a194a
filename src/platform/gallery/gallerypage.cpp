/*
 * Stacks an optional text bar over the page's content and puts the page into a sheet on demand.
 * sheet() builds that sheet on the first call and makes the page its central widget. Page and
 * sheet then point at each other, and each destructor clears the other's pointer, so either may be
 * deleted first. Dismissing the sheet is handed to the page's sheetDismissed(), which leaves the
 * subclass to decide what happens.
 */
#include "gallerypage.h"

#include "mbasicsheetheader.h"
#include "mlabel.h"
#include "msheet.h"

#include <QGraphicsLinearLayout>

// The sheet a gallery page lives in: the back key means the page's own cancel.
class GallerySheet : public MSheet
{
public:
    explicit GallerySheet(GalleryPage *page)
        : page(page)
    {
    }
    ~GallerySheet() override;
    void dismiss() override
    {
        if (page)
            page->sheetDismissed();
        else
            MSheet::dismiss();
    }
    GalleryPage *page;
};

struct GalleryPage::Private {
    GalleryModel *model = nullptr;
    QGraphicsLinearLayout *layout = nullptr;
    MLabel *topBar = nullptr;
    QGraphicsWidget *content = nullptr;
    GallerySheet *sheet = nullptr;
};

GallerySheet::~GallerySheet()
{
    // The page goes with us as our child; it must not delete us again.
    if (page)
        page->d->sheet = nullptr;
}

GalleryPage::GalleryPage(GalleryModel &model, QGraphicsItem *parent)
    : MStylableWidget(parent)
    , d(new Private)
{
    d->model = &model;
    setStyleName(QStringLiteral("GalleryPage"));
    d->layout = new QGraphicsLinearLayout(Qt::Vertical, this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->layout->setSpacing(0);
    d->topBar = new MLabel(this);
    d->topBar->setStyleName(QStringLiteral("GalleryTopBar"));
    d->topBar->setAlignment(Qt::AlignCenter);
    d->topBar->hide();
    // The sheet's viewport gives the page its whole height: the content scrolls itself.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

GalleryPage::~GalleryPage()
{
    // Both pointers are cleared before the sheet is deleted, so its destructor leaves this page
    // alone. Leaving the item tree keeps the sheet from deleting the page a second time as its
    // child.
    if (GallerySheet *sheet = d->sheet) {
        d->sheet = nullptr;
        sheet->page = nullptr;
        setParentItem(nullptr);
        delete sheet;
    }
    delete d;
}

GalleryModel &GalleryPage::model() const
{
    return *d->model;
}

void GalleryPage::setTopBarText(const QString &text)
{
    d->topBar->setText(text);
}

QString GalleryPage::topBarText() const
{
    return d->topBar->text();
}

void GalleryPage::setTopBarShown(bool shown)
{
    if (shown == isTopBarShown())
        return;
    if (shown) {
        // Index 0 puts the bar above the content, which setContent() appends.
        d->layout->insertItem(0, d->topBar);
        d->topBar->show();
    } else {
        d->layout->removeItem(d->topBar);
        d->topBar->hide();
    }
}

bool GalleryPage::isTopBarShown() const
{
    return d->topBar->isVisible();
}

void GalleryPage::setContent(QGraphicsWidget *content)
{
    d->content = content;
    content->setParentItem(this);
    d->layout->addItem(content);
    d->layout->setStretchFactor(content, 1);
}

MSheet *GalleryPage::sheet()
{
    if (!d->sheet) {
        // Stored before the hook runs, so a subclass that calls sheet() inside setupSheetHeader()
        // gets this one and not a second.
        d->sheet = new GallerySheet(this);
        auto *header = new MBasicSheetHeader;
        d->sheet->setHeaderWidget(header);
        setupSheetHeader(header);
        d->sheet->setCentralWidget(this);
    }
    return d->sheet;
}
