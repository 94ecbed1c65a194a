#ifndef MNAMESPACE_H
#define MNAMESPACE_H

#include <QObject>

namespace M {
enum Orientation { Landscape, Portrait };
// Angle of the window: 0 and 180 are landscape, 90 and 270 portrait.
enum OrientationAngle { Angle0 = 0, Angle90 = 90, Angle180 = 180, Angle270 = 270 };
// What a text field holds; the keyboard picks its layout from it.
enum TextContentType {
    FreeTextContentType = 0,
    NumberContentType = 1,
    PhoneNumberContentType = 2,
    EmailContentType = 3,
    UrlContentType = 4,
    CustomContentType = 5
};
// Buttons a dialog offers by name; the dialog gives them their text and role.
enum StandardButton {
    NoStandardButton = 0x00000000,
    OkButton = 0x00000400,
    SaveButton = 0x00000800,
    YesButton = 0x00004000,
    NoButton = 0x00010000,
    CloseButton = 0x00200000,
    CancelButton = 0x00400000,
    Ok = OkButton,
    Save = SaveButton,
    Yes = YesButton,
    No = NoButton,
    Close = CloseButton,
    Cancel = CancelButton
};
Q_DECLARE_FLAGS(StandardButtons, StandardButton)
// What clicking a dialog button means: accept, reject, or a choice of its own.
enum ButtonRole { InvalidRole = -1, AcceptRole = 0, RejectRole = 1, ActionRole = 3 };
} // namespace M
Q_DECLARE_OPERATORS_FOR_FLAGS(M::StandardButtons)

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
