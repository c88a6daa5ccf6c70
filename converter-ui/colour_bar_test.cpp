/*
 * Tests ColourBarModel against a stub display. BandColour is checked at fixed points along the
 * blue-to-red run. Classify is then checked for each kind of display: the class it gives, how a
 * 201-pixel strip splits into bands, whether a palette is built and whether palette realisation is
 * possible.
 */
#include "converter-ui/colour_bar.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ui {
namespace {

// Reports fixed capabilities, so each case picks the display kind directly.
class Display : public DisplayCapabilities {
 public:
  Display(bool palette, int colours, int bits)
      : palette_(palette), colours_(colours), bits_(bits) {}
  bool HasPalette() const override { return palette_; }
  int ColourCount() const override { return colours_; }
  int BitsPerPixel() const override { return bits_; }

 private:
  bool palette_;
  int colours_;
  int bits_;
};

TEST(ColourBar, BandColoursRunFromBlueToRed) {
  struct Case {
    int i, n;
    int red, green, blue;
  };
  // Band 0 is pure blue and band n-1 pure red; the middle cases pin the green-heavy steps in
  // between, and the last case checks a different band count.
  for (const Case& c :
       {Case{0, 180, 0, 0, 255}, Case{20, 180, 0, 66, 189}, Case{60, 180, 95, 255, 0},
        Case{100, 180, 255, 250, 0}, Case{150, 180, 255, 86, 0}, Case{179, 180, 255, 0, 0},
        Case{37, 200, 0, 160, 95}}) {
    const uint32_t colour = ColourBarModel::BandColour(c.i, c.n);
    EXPECT_EQ(Red(colour), c.red) << c.i << "/" << c.n;
    EXPECT_EQ(Green(colour), c.green) << c.i << "/" << c.n;
    EXPECT_EQ(Blue(colour), c.blue) << c.i << "/" << c.n;
  }
}

TEST(ColourBar, TheDisplayDecidesBandsAndDrawing) {
  struct Case {
    Display display;
    int displayClass;
    int bands;  // of a 201-pixel strip
    bool palette;
  };
  // A palette display gives class 2 and 180 bands with a 180-entry palette. Displays with 16 or
  // fewer colours give class 0 and 180 bands without a palette. True colour, whether the count is
  // -1 or 65536, gives class 1 and one band per pixel, 201.
  const Case cases[] = {
      {Display(true, 20, 8), 2, 180, true},     // 256-colour palette display
      {Display(false, 16, 4), 0, 180, false},   // 16 colours
      {Display(false, 2, 1), 0, 180, false},    // monochrome
      {Display(false, -1, 24), 1, 201, false},  // true colour
      {Display(false, 65536, 16), 1, 201, false},
  };
  for (const Case& c : cases) {
    ColourBarModel model;
    model.Classify(c.display);
    EXPECT_EQ(model.displayClass(), c.displayClass);
    const auto bands = model.Bands(201);
    ASSERT_EQ(static_cast<int>(bands.size()), c.bands);
    EXPECT_EQ(bands.front().left, 0);
    EXPECT_EQ(bands.back().right, 201);
    EXPECT_EQ(model.BuildPalette().size(), c.palette ? 180u : 0u);
    // With a palette, band 1 uses palette entry 1; without one, its index is -1.
    EXPECT_EQ(bands[1].paletteIndex, c.palette ? 1 : -1);
  }
  // 201 pixels in 180 bands: most one pixel wide, some two.
  ColourBarModel palette;
  palette.Classify(Display(true, 20, 8));
  int twoWide = 0;
  for (const auto& band : palette.Bands(201)) {
    EXPECT_GE(band.right - band.left, 1);
    EXPECT_LE(band.right - band.left, 2);
    twoWide += band.right - band.left == 2;
  }
  // 201 pixels over 180 bands leaves 201 - 180 = 21 pixels over, so exactly 21 bands are two
  // pixels wide.
  EXPECT_EQ(twoWide, 21);
  EXPECT_TRUE(ColourBarModel::CanRealizePalette(Display(true, 20, 8)));
  EXPECT_FALSE(ColourBarModel::CanRealizePalette(Display(false, -1, 32)));
}

}  // namespace
}  // namespace ui
