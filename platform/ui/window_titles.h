#pragma once
// Inside the window layer: window titles exactly as the program gives them.

class QWindow;

namespace platform::ui::detail {

// Qt's X11 backend never leaves a title empty: it writes the program's file
// name in its place. Called after Qt has written a top-level window's title
// (window shown, title changed); writes an empty title back as empty.
// Does nothing on other platforms.
void keepEmptyTitleEmpty(QWindow* window);

}  // namespace platform::ui::detail
