// How well the advert dots read over the picture, measured on captured frames:
//
//   bbstro-capture --out DIR --frames A-B
//   bench/dot_contrast DIR/frames
//
// Every frame shown with the full palette (not a fade step) is compared with
// the picture the program carries. A dot pixel is a pixel that differs from
// the picture and holds the colour of the index a dot drawn there has: a
// dot's colour is the low byte of X + Y and its 2x2 block covers columns
// X - 20 and X - 19 of rows Y and Y + 1, so at column x of row y it is index
// (x + y + 18), (x + y + 19) or (x + y + 20). Index 1, the bolt's colour, is
// left out, so the bolt is not taken for dots. Each dot pixel is set against
// the mean of the picture, in linear light, over the 5x5 pixels around it:
// the luminance contrast ratio (L1 + 0.05) / (L2 + 0.05) and the CIE76
// colour difference. The figures are printed for all dot pixels and for
// bands of 16 rows.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "media/media.h"

namespace {

constexpr int W = 320, H = 200;

double linear(int v8) {
  const double v = v8 / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

struct Linear {
  double r = 0, g = 0, b = 0;
};

double luminance(const Linear& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

std::array<double, 3> lab(const Linear& c) {
  const double x = (0.4124 * c.r + 0.3576 * c.g + 0.1805 * c.b) / 0.95047;
  const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  const double z = (0.0193 * c.r + 0.1192 * c.g + 0.9505 * c.b) / 1.08883;
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double delta_e(const Linear& a, const Linear& b) {
  const auto la = lab(a), lb = lab(b);
  return std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) +
                   (la[2] - lb[2]) * (la[2] - lb[2]));
}

struct Tally {
  std::vector<double> ratios, deltas;
  void add(double ratio, double delta) {
    ratios.push_back(ratio);
    deltas.push_back(delta);
  }
};

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * (v.size() - 1))];
}

double share(const std::vector<double>& v, bool (*test)(double)) {
  if (v.empty()) return 0;
  return 100.0 * static_cast<double>(std::count_if(v.begin(), v.end(), test)) / static_cast<double>(v.size());
}

void print(const char* name, const Tally& t) {
  std::printf("%-10s %8zu  %6.2f %6.2f  %6.1f%% %6.1f%%  %6.1f %6.1f  %6.1f%%\n", name, t.ratios.size(),
              quantile(t.ratios, 0.5), quantile(t.ratios, 0.1), share(t.ratios, [](double r) { return r >= 3.0; }),
              share(t.ratios, [](double r) { return r < 1.5; }), quantile(t.deltas, 0.5), quantile(t.deltas, 0.1),
              share(t.deltas, [](double d) { return d < 20.0; }));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dot_contrast FRAMES_DIR\n");
    return 2;
  }
  // The picture in 8-bit RGB, and its 5x5 means in linear light.
  std::array<std::array<int, 3>, 256> palette{};
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) {
      const int v = Picture[kPicturePaletteOffset + 3 * i + c] & 63;
      palette[i][c] = (v << 2) | (v >> 4);
    }
  std::vector<Linear> around(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      Linear sum;
      int n = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int px = x + dx, py = y + dy;
          if (px < 0 || px >= W || py < 0 || py >= H) continue;
          const auto& p = palette[Picture[kPicturePixelsOffset + py * W + px]];
          sum.r += linear(p[0]), sum.g += linear(p[1]), sum.b += linear(p[2]);
          ++n;
        }
      around[y * W + x] = {sum.r / n, sum.g / n, sum.b / n};
    }

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  constexpr int kBand = 16;
  Tally all;
  std::vector<Tally> bands(H / kBand + 1);
  int measured = 0;
  for (const auto& file : files) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::string error;
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!media::read_png_rgb_memory(bytes.data(), bytes.size(), width, height, rgb, &error, 720 * 400)) {
      std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
      return 1;
    }
    if (width != W || height != H) continue;  // text mode
    const auto same_as_picture = [&](int at) {
      const auto& p = palette[Picture[kPicturePixelsOffset + at]];
      return rgb[3 * at] == p[0] && rgb[3 * at + 1] == p[1] && rgb[3 * at + 2] == p[2];
    };
    int same = 0;
    for (int at = 0; at < W * H; ++at) same += same_as_picture(at);
    if (same < W * H * 9 / 10) continue;  // a fade step
    ++measured;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int at = y * W + x;
        if (same_as_picture(at)) continue;
        for (int d = 18; d <= 20; ++d) {
          const int index = (x + y + d) & 255;
          const auto& p = palette[index];
          if (index == 1 || rgb[3 * at] != p[0] || rgb[3 * at + 1] != p[1] || rgb[3 * at + 2] != p[2]) continue;
          const Linear dot{linear(p[0]), linear(p[1]), linear(p[2])};
          const double l1 = luminance(dot), l2 = luminance(around[at]);
          const double ratio = (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
          const double delta = delta_e(dot, around[at]);
          all.add(ratio, delta);
          bands[y / kBand].add(ratio, delta);
          break;
        }
      }
  }
  std::printf("frames measured: %d of %zu\n", measured, files.size());
  std::printf("%-10s %8s  %6s %6s  %7s %7s  %6s %6s  %7s\n", "rows", "pixels", "ratio", "p10", ">=3", "<1.5", "dE",
              "p10", "dE<20");
  print("all", all);
  for (std::size_t b = 0; b < bands.size(); ++b) {
    if (bands[b].ratios.empty()) continue;
    const std::string name = std::to_string(b * kBand) + "-" +
                             std::to_string(std::min<std::size_t>(H, (b + 1) * kBand) - 1);
    print(name.c_str(), bands[b]);
  }
  return 0;
}
