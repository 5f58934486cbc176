#pragma once
// The colours of the windows' artwork (assets/art/forms/README.md), for the
// controls that are drawn here rather than taken from a picture: the list
// box, the progress bar, the main window's mode switch and its strings'
// tags. Kept in one place so that they sit on the dark wood-and-brass
// pictures as if they were part of them.

#include <QColor>

namespace platform::ui::look {

inline constexpr QRgb kWell = qRgb(18, 14, 10);          // inside a list or a meter, darker than the cards
inline constexpr QRgb kText = qRgb(240, 230, 210);       // ivory, as the pictures' lettering
inline constexpr QRgb kBrassLight = qRgb(246, 224, 168);
inline constexpr QRgb kBrass = qRgb(199, 157, 85);
inline constexpr QRgb kBrassDark = qRgb(138, 100, 48);
inline constexpr QRgb kAccent = qRgb(33, 100, 173);      // the buttons' blue: selection, a meter's low part
inline constexpr QRgb kAccentLight = qRgb(77, 148, 220);  // the tuning fork's sound waves
inline constexpr QRgb kWarning = qRgb(205, 80, 45);      // the top of a meter: too loud
inline constexpr QRgb kTuned = qRgb(96, 224, 96);        // a reading within a cent: in tune

}  // namespace platform::ui::look
