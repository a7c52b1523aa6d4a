/*
 * Fits a window into the work area of the screen under a point. The client size is first clamped
 * to the area minus the frame, but never below the window's minimum size. Then the frame's
 * top-left corner is clamped so that the outer rectangle lies inside the area.
 */
#include "KZNScreenFit.h"

#include <algorithm>

#include <QRect>
#include <QWidget>

#include "ScreenMetrics.h"

namespace screenfit {

void KeepOnScreen(QWidget* Window, QPoint Point) {
    const screen::TScreenRect a = screen::WorkAreaAt(Point.x(), Point.y());
    if (!Window || a.Width <= 0 || a.Height <= 0) return;
    const QRect area(a.Left, a.Top, a.Width, a.Height);
    // the title bar and borders, once the window system has given them
    const QSize frame = Window->frameGeometry().size() - Window->size();
    const QSize size = Window->size().boundedTo(area.size() - frame).expandedTo(Window->minimumSize());
    if (size != Window->size()) Window->resize(size);
    const QSize outer = size + frame;
    const QPoint at = Window->frameGeometry().topLeft();
    // right() + 1 is the area's exclusive edge: for an area from 0 to 1919 and an outer width of
    // 800, x is at most 1120.
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != at) Window->move(x, y);
}

void KeepOnItsScreen(QWidget* Window) {
    if (Window) KeepOnScreen(Window, Window->frameGeometry().center());
}

}  // namespace screenfit
