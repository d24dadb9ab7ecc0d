// The unread badge at the smallest icon sizes, drawn pixel by pixel: below 20 px no font keeps "99+" readable
// (Windows' smallest bold faces and Wine's stand-ins for them run the digits together), so the digits come
// from a 3 x 5 pixel font of our own there. Portable: the Win32 side hands it the picture's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Sizes below this get the pixel font; from it on a bold system font sized to the icon is used.
constexpr int kPixelBadgeBelow = 20;

// Paints the badge into size x size pixels (0xAARRGGBB, rows top to bottom, straight alpha) at the bottom right:
// a filled shape with its corners cut, a one-pixel outline round it and the text's glyphs, all opaque. Only
// digits and "+" are drawn; false (and nothing painted) for any other character, an empty text or one too
// wide for the icon.
bool PaintPixelBadge(std::vector<std::uint32_t>& pixels, int size, const std::string& text, std::uint32_t fill,
                     std::uint32_t outline, std::uint32_t ink);

}  // namespace plat
