// Windows kept wholly on a screen: a window restored at a size or place of
// another, larger screen (a saved size, a floating page put down near an
// edge) is fitted to the work area of the screen it opens on.
#pragma once
#include <QPoint>

class QWidget;

namespace screenfit {

// Keeps Window wholly on the work area (screen::WorkAreaAt) of the screen that
// holds Point: as large as it is where that fits, shrunk to the area (never
// below its least size) where not, and moved in from any edge it passes. Its
// frame (title bar, borders) counts once the window system has given it.
void KeepOnScreen(QWidget* Window, QPoint Point);

// The same on the screen that holds the middle of the window's frame.
void KeepOnItsScreen(QWidget* Window);

}  // namespace screenfit
