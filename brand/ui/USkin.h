#pragma once

#include <QString>

// The program's look is one application style sheet: the design skin built into the program, or the
// brand's "mainskin.dat" in its place.
// The design skin's frame colour is worked out from the application's palette; applied, it follows the
// palette when the desktop's changes.
QString DesignSkin();
void ApplyDesignSkin();
// Applies the skin file when it holds a style sheet; otherwise the current skin stays. True when applied.
bool ApplySkinFile(const QString& path);
