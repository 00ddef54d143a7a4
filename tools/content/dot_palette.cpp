// The order of the picture's palette for the advert dots: a cost for every
// pair of a palette colour and an index (how badly that colour would read
// where the dots of that index are drawn), and the assignment of colours to
// indices of least total cost (the Hungarian method).
#include "content/dot_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "content/picture.h"

namespace content {

namespace {

constexpr int W = kPictureWidth;
constexpr int H = kPictureHeight;
constexpr int kFirst = kFirstPictureIndex;
constexpr int kEntries = 256 - kFirst;

// The layout of a line: twelve character cells 26 pixels apart, each glyph
// column 3 pixels from the next, each glyph row 3 rows from the next, from row
// 170; the dot's block is drawn 20 columns left of its X.
constexpr int kCells = 12, kCellStep = 26, kGlyphStep = 3, kLayoutRow = 170, kLeftShift = 20;
// A line rises two rows a frame until its trigger dot (glyph row t) is lifted
// below row 110: frames 0 to (60 + 3t) / 2 after its layout.
constexpr int kRise = 2, kLastRow = 110;

// A good contrast ratio, the aim for every dot pixel.
constexpr double kAimedRatio = 4.5;

double linear_luminance(const std::uint8_t* dac) {
  const auto linear = [](std::uint8_t v6) {
    const int v8 = ((v6 & 63) << 2) | ((v6 & 63) >> 4);
    const double v = v8 / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(dac[0]) + 0.7152 * linear(dac[1]) + 0.0722 * linear(dac[2]);
}

// Calls visit(x, y, index) for every pixel of every dot block a line drawn in
// the 8x8 cells puts on the screen over its rise, for every glyph row of the
// dot and of the trigger dot.
template <typename Visit>
void for_each_dot_pixel(Visit visit) {
  for (int trigger_row = 0; trigger_row < 8; ++trigger_row) {
    const int frames = (kLayoutRow + kGlyphStep * trigger_row - kLastRow) / kRise;
    for (int cell = 1; cell <= kCells; ++cell)
      for (int column = 0; column < 8; ++column)
        for (int row = 0; row < 8; ++row)
          for (int frame = 0; frame <= frames; ++frame) {
            const int x = kCellStep * cell + kGlyphStep * column;
            const int y = kLayoutRow + kGlyphStep * row - kRise * frame;
            const int index = (x + y) & 255;
            for (int dy = 0; dy <= 1; ++dy)
              for (int dx = 0; dx <= 1; ++dx) {
                const int px = x - kLeftShift + dx, py = y + dy;
                if (px >= 0 && px < W && py >= 0 && py < H) visit(px, py, index);
              }
          }
  }
}

// The luminance of the picture around each pixel: the mean over the 5x5
// pixels centred on it (those inside the picture).
std::vector<double> surroundings(const std::vector<std::uint8_t>& block) {
  std::array<double, 256> luminance{};
  for (int i = 0; i < 256; ++i) luminance[i] = linear_luminance(&block[kPaletteOffset + 3 * i]);
  std::vector<double> around(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double sum = 0;
      int count = 0;
      for (int py = std::max(0, y - 2); py <= std::min(H - 1, y + 2); ++py)
        for (int px = std::max(0, x - 2); px <= std::min(W - 1, x + 2); ++px) {
          sum += luminance[block[kPixelsOffset + py * W + px]];
          ++count;
        }
      around[y * W + x] = sum / count;
    }
  return around;
}

double ratio_of(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The least-cost assignment of n rows to n columns; cost[row * n + column].
// Returns the column of each row. (Shortest augmenting paths with potentials.)
std::vector<int> assign(const std::vector<double>& cost, int n) {
  const double infinity = std::numeric_limits<double>::infinity();
  std::vector<double> u(n + 1, 0), v(n + 1, 0);
  std::vector<int> row_of(n + 1, 0), way(n + 1, 0);
  for (int row = 1; row <= n; ++row) {
    row_of[0] = row;
    int column = 0;
    std::vector<double> least(n + 1, infinity);
    std::vector<bool> used(n + 1, false);
    do {
      used[column] = true;
      const int r = row_of[column];
      double delta = infinity;
      int next = 0;
      for (int c = 1; c <= n; ++c) {
        if (used[c]) continue;
        const double reduced = cost[(r - 1) * n + (c - 1)] - u[r] - v[c];
        if (reduced < least[c]) {
          least[c] = reduced;
          way[c] = column;
        }
        if (least[c] < delta) {
          delta = least[c];
          next = c;
        }
      }
      for (int c = 0; c <= n; ++c) {
        if (used[c]) {
          u[row_of[c]] += delta;
          v[c] -= delta;
        } else {
          least[c] -= delta;
        }
      }
      column = next;
    } while (row_of[column] != 0);
    do {
      const int previous = way[column];
      row_of[column] = row_of[previous];
      column = previous;
    } while (column != 0);
  }
  std::vector<int> column_of(n, 0);
  for (int c = 1; c <= n; ++c) column_of[row_of[c] - 1] = c - 1;
  return column_of;
}

}  // namespace

double contrast_ratio(const std::uint8_t* dac_a, const std::uint8_t* dac_b) {
  return ratio_of(linear_luminance(dac_a), linear_luminance(dac_b));
}

double dot_readability(const std::vector<std::uint8_t>& block, double min_ratio) {
  if (block.size() != kPictureSize) return 0;
  const std::vector<double> around = surroundings(block);
  double readable = 0, all = 0;
  for_each_dot_pixel([&](int x, int y, int index) {
    if (index == 1) return;  // the bolt's colour, set by the show
    all += 1;
    if (ratio_of(linear_luminance(&block[kPaletteOffset + 3 * index]), around[y * W + x]) >= min_ratio) readable += 1;
  });
  return all > 0 ? readable / all : 0;
}

void arrange_palette_for_dots(std::vector<std::uint8_t>& block) {
  if (block.size() != kPictureSize) return;
  const std::vector<double> around = surroundings(block);

  // For each index, how often its dots are drawn over surroundings of each
  // luminance, in bins of log(luminance + 0.05): the contrast ratio is the
  // difference of two such logarithms.
  constexpr int kBins = 128;
  const double low = std::log(0.05), high = std::log(1.05);
  const auto bin_of = [&](double luminance) {
    const int bin = static_cast<int>((std::log(luminance + 0.05) - low) / (high - low) * kBins);
    return std::clamp(bin, 0, kBins - 1);
  };
  const auto bin_centre = [&](int bin) { return low + (bin + 0.5) * (high - low) / kBins; };
  std::vector<double> drawn_over(256 * kBins, 0.0);
  for_each_dot_pixel([&](int x, int y, int index) { drawn_over[index * kBins + bin_of(around[y * W + x])] += 1; });

  // The cost of a colour at an index: the squared shortfall of the log
  // contrast ratio from the aimed one, over every dot pixel of that index.
  std::array<double, 256> log_luminance{};
  for (int i = 0; i < 256; ++i) log_luminance[i] = std::log(linear_luminance(&block[kPaletteOffset + 3 * i]) + 0.05);
  const double aim = std::log(kAimedRatio);
  const auto cost_of = [&](int colour, int index) {
    double cost = 0;
    for (int bin = 0; bin < kBins; ++bin) {
      const double n = drawn_over[index * kBins + bin];
      if (n == 0) continue;
      const double shortfall = std::max(0.0, aim - std::fabs(log_luminance[colour] - bin_centre(bin)));
      cost += n * shortfall * shortfall;
    }
    return cost;
  };
  std::vector<double> cost(kEntries * kEntries);
  for (int colour = 0; colour < kEntries; ++colour)
    for (int index = 0; index < kEntries; ++index)
      cost[colour * kEntries + index] = cost_of(kFirst + colour, kFirst + index);
  const std::vector<int> index_of = assign(cost, kEntries);

  std::array<std::uint8_t, 768> palette{};
  std::copy_n(block.begin() + kPaletteOffset, 768, palette.begin());
  std::array<std::uint8_t, 256> renumber{};
  for (int i = 0; i < 256; ++i) renumber[i] = static_cast<std::uint8_t>(i);
  for (int colour = 0; colour < kEntries; ++colour) {
    const int from = kFirst + colour, to = kFirst + index_of[colour];
    renumber[from] = static_cast<std::uint8_t>(to);
    std::copy_n(&block[kPaletteOffset + 3 * from], 3, &palette[3 * to]);
  }
  // Entries 2 to 7 are seen only as dots: each takes the colour that reads
  // best there (the first of equals).
  for (int index = 2; index < kFirst; ++index) {
    int best = kFirst;
    double least = std::numeric_limits<double>::infinity();
    for (int colour = kFirst; colour < 256; ++colour) {
      const double c = cost_of(colour, index);
      if (c < least) {
        least = c;
        best = colour;
      }
    }
    std::copy_n(&block[kPaletteOffset + 3 * best], 3, &palette[3 * index]);
  }
  std::copy(palette.begin(), palette.end(), block.begin() + kPaletteOffset);
  for (int i = 0; i < W * H; ++i) block[kPixelsOffset + i] = renumber[block[kPixelsOffset + i]];
}

}  // namespace content
