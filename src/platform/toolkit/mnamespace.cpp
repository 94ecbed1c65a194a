/*
 * Holds one orientation for the whole process, landscape until set, and signals real changes only.
 */
#include "mnamespace.h"

MOrientationTracker::MOrientationTracker() = default;

MOrientationTracker *MOrientationTracker::instance()
{
    static MOrientationTracker tracker;
    return &tracker;
}

M::Orientation MOrientationTracker::orientation() const
{
    return m_orientation;
}

void MOrientationTracker::setOrientation(M::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    // Stored before the signal, so that a slot calling orientation() reads the new value.
    m_orientation = orientation;
    Q_EMIT orientationChanged(orientation);
}
