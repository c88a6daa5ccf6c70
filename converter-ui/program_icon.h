// The program's icon (resource 128), drawn rather than loaded, so it is sharp
// at every size and on scaled screens. Needs a QGuiApplication.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace ui {

// The icon at `size` logical pixels for a screen of `devicePixelRatio`.
QPixmap ProgramIcon(int size, qreal devicePixelRatio = 1.0);
// The icon in every size a desktop asks for.
QIcon ProgramIconSet();

}  // namespace ui
