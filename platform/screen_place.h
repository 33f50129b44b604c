// Where a window goes on the screen.
#pragma once

class QWidget;

namespace platform {

// Moves `window` so that its frame (as far as it is known yet) is centred
// in the primary screen's available area.
void CentreOnScreen(QWidget* window);

}  // namespace platform
