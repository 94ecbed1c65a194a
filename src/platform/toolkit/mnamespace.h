#ifndef MNAMESPACE_H
#define MNAMESPACE_H

#include <QObject>

namespace M {
enum Orientation { Landscape, Portrait };
// Angle of the window: 0 and 180 are landscape, 90 and 270 portrait.
enum OrientationAngle { Angle0 = 0, Angle90 = 90, Angle180 = 180, Angle270 = 270 };
} // namespace M

// The window's current orientation, for layouts that change with it.
class MOrientationTracker : public QObject
{
    Q_OBJECT
public:
    static MOrientationTracker *instance();
    M::Orientation orientation() const;
    void setOrientation(M::Orientation orientation);

Q_SIGNALS:
    void orientationChanged(M::Orientation orientation);

private:
    MOrientationTracker();
    M::Orientation m_orientation = M::Landscape;
};

#endif
