#pragma once
// Chart colours as the settings file keeps them: 32-bit values with red in the low byte
// (0x00BBGGRR). QColor wants red in the high byte, so every conversion goes through here.

#include <QColor>
#include <cstdint>

namespace quellar {

using TColor = uint32_t;

constexpr TColor RgbToColour(int r, int g, int b) {
  return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

inline QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline TColor FromQColor(const QColor &c) { return RgbToColour(c.red(), c.green(), c.blue()); }

namespace colours {
inline constexpr TColor Black = RgbToColour(0, 0, 0);
inline constexpr TColor White = RgbToColour(255, 255, 255);
inline constexpr TColor Red = RgbToColour(255, 0, 0);
inline constexpr TColor Green = RgbToColour(0, 128, 0);
inline constexpr TColor LightYellow = RgbToColour(255, 255, 216);
}  // namespace colours

}  // namespace quellar
