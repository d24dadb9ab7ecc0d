#include "PlatBadge.h"

#include <cstddef>

namespace plat {

namespace {

constexpr int kGlyphWidth = 3, kGlyphHeight = 5;

// Rows top to bottom, the high bit of three on the left.
const std::uint8_t* Glyph(char c) {
    static const std::uint8_t digits[10][kGlyphHeight] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
        {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    };
    static const std::uint8_t plus[kGlyphHeight] = {0, 2, 7, 2, 0};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    if (c == '+') return plus;
    return nullptr;
}

}  // namespace

bool PaintPixelBadge(std::vector<std::uint32_t>& pixels, int size, const std::string& text, std::uint32_t fill,
                     std::uint32_t outline, std::uint32_t ink) {
    if (text.empty() || size <= 0 || pixels.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size))
        return false;
    for (char c : text)
        if (!Glyph(c)) return false;
    const int n = static_cast<int>(text.size());
    const int textWidth = n * kGlyphWidth + (n - 1);  // a pixel between glyphs
    // One pixel of fill round the text, one of outline round the fill.
    const int height = kGlyphHeight + 4;
    const int width = textWidth + 4 < height ? height : textWidth + 4;
    if (width > size || height > size) return false;
    const int left = size - width, top = size - height;
    const auto put = [&](int x, int y, std::uint32_t colour) {
        pixels[static_cast<std::size_t>(y * size + x)] = colour | 0xFF000000u;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edgeX = x == 0 || x == width - 1, edgeY = y == 0 || y == height - 1;
            // The outline's corners stay the picture's, so the shape reads as rounded.
            if (edgeX && edgeY) continue;
            const bool nearCornerX = x <= 1 || x >= width - 2, nearCornerY = y <= 1 || y >= height - 2;
            put(left + x, top + y, edgeX || edgeY || (nearCornerX && nearCornerY) ? outline : fill);
        }
    int x0 = left + (width - textWidth) / 2;
    for (char c : text) {
        const std::uint8_t* rows = Glyph(c);
        for (int y = 0; y < kGlyphHeight; ++y)
            for (int x = 0; x < kGlyphWidth; ++x)
                if (rows[y] & (4 >> x)) put(x0 + x, top + 2 + y, ink);
        x0 += kGlyphWidth + 1;
    }
    return true;
}

}  // namespace plat
