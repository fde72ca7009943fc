#pragma once
// Process-wide settings of the screens, applied once before the first QML
// engine: the controls' "Basic" style and the fonts "Noto Sans" with
// "Noto Sans Arabic" for the letters it lacks.

namespace torvel {

void applyUiDefaults();

} // namespace torvel
