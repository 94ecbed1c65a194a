#ifndef MINFOBANNER_H
#define MINFOBANNER_H

#include "mscenewindow.h"

// A short note at the top of the window, above everything else. It goes by
// itself after its time-out, or when tapped. Banners shown together stack,
// the newest at the top.
class MInfoBanner : public MSceneWindow
{
    Q_OBJECT
public:
    enum BannerType { Event = 0, Information = 1 };
    Q_ENUM(BannerType)

    explicit MInfoBanner(BannerType type = Information);
    ~MInfoBanner() override;

    BannerType bannerType() const;

    QString bodyText() const;
    void setBodyText(const QString &text);
    QString iconID() const;
    void setIconID(const QString &id);

    // Milliseconds from appearing to disappearing; 0 keeps it until tapped.
    int timeout() const;
    void setTimeout(int milliseconds);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    struct Private;
    Private *const d;
};

#endif
