// The night scene: a sky that deepens to magenta at the edges, a branching
// discharge of light in its upper middle, and a snow-capped plateau with
// mossy, brown cliffs. It is painted in floating-point colour, then reduced to
// 248 palette entries (k-means) and dithered into them (Floyd-Steinberg).
#include "content/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace content {

namespace {

constexpr int W = kPictureWidth;
constexpr int H = kPictureHeight;
constexpr int kPaletteColours = 256 - kFirstPictureIndex;
constexpr float kPi = 3.14159265f;

struct Rgb {
  float r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float smoothstep(float a, float b, float v) {
  const float t = clamp01((v - a) / (b - a));
  return t * t * (3 - 2 * t);
}

// A small deterministic generator (xorshift32), so the picture is the same on
// every machine and build.
struct Random {
  std::uint32_t state;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float uniform() { return static_cast<float>(next() >> 8) / 16777216.0f; }
  float range(float a, float b) { return a + (b - a) * uniform(); }
};

// Value noise over a lattice hashed with the seed, and its fractal sum.
struct Noise {
  std::uint32_t seed;
  float lattice(int x, int y) const {
    std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 374761393u) ^ (static_cast<std::uint32_t>(y) * 668265263u);
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
  }
  float value(float x, float y) const {
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * sx;
    const float bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
  }
  float fbm(float x, float y, int octaves = 5) const {
    float sum = 0, amplitude = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
      sum += value(x, y) * amplitude;
      norm += amplitude;
      x = x * 2.03f + 17.1f;
      y = y * 2.03f + 5.7f;
      amplitude *= 0.5f;
    }
    return sum / norm;
  }
  float ridged(float x, float y, int octaves = 4) const {
    float sum = 0, amplitude = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
      sum += (1 - std::fabs(value(x, y) * 2 - 1)) * amplitude;
      norm += amplitude;
      x = x * 2.1f + 3.3f;
      y = y * 2.1f + 9.1f;
      amplitude *= 0.5f;
    }
    return sum / norm;
  }
};

using Field = std::vector<float>;

// Adds an anti-aliased line of the given intensity into the field.
void stroke(Field& field, float x0, float y0, float x1, float y1, float intensity) {
  const float length = std::hypot(x1 - x0, y1 - y0);
  const int steps = std::max(1, static_cast<int>(length * 3));
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / steps;
    const float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    for (int dy = 0; dy <= 1; ++dy)
      for (int dx = 0; dx <= 1; ++dx) {
        const int px = ix + dx, py = iy + dy;
        if (px < 0 || px >= W || py < 0 || py >= H) continue;
        const float weight = (1 - std::fabs(x - px)) * (1 - std::fabs(y - py));
        float& cell = field[py * W + px];
        cell = std::max(cell, intensity * weight * 1.4f);
      }
  }
}

// One jagged branch of the discharge, forking as it goes.
void grow_branch(Field& field, Random& random, float x, float y, float angle, float length, float intensity,
                 int depth) {
  float travelled = 0;
  while (travelled < length && intensity > 0.05f) {
    const float step = random.range(2.0f, 4.5f);
    angle += random.range(-0.55f, 0.55f);
    const float nx = x + std::cos(angle) * step, ny = y + std::sin(angle) * step;
    stroke(field, x, y, nx, ny, intensity);
    x = nx;
    y = ny;
    travelled += step;
    intensity *= 0.985f;
    if (depth < 3 && random.uniform() < 0.07f + 0.03f * depth) {
      const float side = random.uniform() < 0.5f ? -1.0f : 1.0f;
      grow_branch(field, random, x, y, angle + side * random.range(0.4f, 1.0f), (length - travelled) * random.range(0.4f, 0.8f),
                  intensity * 0.7f, depth + 1);
    }
  }
}

// A separable box blur applied three times: close to a Gaussian.
Field blur(const Field& source, int radius) {
  Field a = source, b(source.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        float sum = 0;
        for (int k = -radius; k <= radius; ++k) sum += a[y * W + std::clamp(x + k, 0, W - 1)];
        b[y * W + x] = sum / (2 * radius + 1);
      }
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        float sum = 0;
        for (int k = -radius; k <= radius; ++k) sum += b[std::clamp(y + k, 0, H - 1) * W + x];
        a[y * W + x] = sum / (2 * radius + 1);
      }
  }
  return a;
}

constexpr float kGlowX = 160, kGlowY = 50;  // the centre of the discharge

std::vector<Rgb> paint_scene(std::uint32_t seed) {
  Random random{seed * 2654435761u + 1};
  const Noise noise{seed};
  const Noise rock{seed ^ 0x9E3779B9u};
  std::vector<Rgb> image(W * H);

  // The discharge: a bright knot with branches in every direction, longer
  // ones sideways and down, and halos of two widths around them.
  Field bolts(W * H, 0.0f);
  const int branches = 9;
  for (int i = 0; i < branches; ++i) {
    const float angle = 2 * kPi * (i + random.range(-0.3f, 0.3f)) / branches;
    const float downward = std::sin(angle) > 0 ? 1.3f : 0.8f;
    grow_branch(bolts, random, kGlowX, kGlowY, angle, random.range(38, 78) * downward, 1.0f, 0);
  }
  const Field halo_near = blur(bolts, 2);
  const Field halo_far = blur(bolts, 7);

  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float fy = static_cast<float>(y), fx = static_cast<float>(x);
      const float height = fy / 140.0f;
      Rgb sky = mix({0.015f, 0.012f, 0.06f}, {0.07f, 0.04f, 0.17f}, clamp01(height));
      const float edge = std::pow(std::fabs(fx - 160) / 160.0f, 2.0f);
      sky = mix(sky, {0.58f, 0.07f, 0.46f}, clamp01(edge * (0.35f + 0.65f * clamp01(height)) * 1.1f));
      const float cloud = noise.fbm(fx * 0.012f, fy * 0.035f);
      sky = sky * (0.75f + 0.55f * cloud);
      const float r = std::hypot(fx - kGlowX, (fy - kGlowY) * 1.15f);
      const float glow = 0.85f * std::exp(-r / 9.0f) + 0.32f * std::exp(-r / 30.0f) + 0.12f * std::exp(-r / 80.0f);
      sky = sky + Rgb{0.62f, 0.6f, 0.95f} * glow;
      const float b = bolts[y * W + x], hn = halo_near[y * W + x], hf = halo_far[y * W + x];
      sky = sky + Rgb{0.55f, 0.5f, 1.0f} * (hf * 2.2f) + Rgb{0.75f, 0.75f, 1.0f} * (hn * 1.6f) + Rgb{1, 1, 1} * b;
      image[y * W + x] = sky;
    }

  // Stars, fewer and fainter near the discharge.
  for (int i = 0; i < 160; ++i) {
    const int x = static_cast<int>(random.range(0, W - 1)), y = static_cast<int>(random.range(0, 150));
    const float r = std::hypot(x - kGlowX, y - kGlowY);
    const float brightness = random.range(0.15f, 0.65f) * smoothstep(40, 110, r);
    image[y * W + x] = image[y * W + x] + Rgb{0.9f, 0.9f, 1.0f} * brightness;
  }

  // Distant ridges left and right, hazy magenta far, dark violet near.
  for (int x = 0; x < W; ++x) {
    const float fx = static_cast<float>(x);
    const float far_top = 138 + 16 * noise.fbm(fx * 0.018f, 3.5f) + 6 * noise.fbm(fx * 0.08f, 7.1f);
    const float near_top = 163 + 14 * noise.fbm(fx * 0.02f, 11.0f) + 4 * noise.fbm(fx * 0.1f, 2.0f);
    for (int y = 0; y < H; ++y) {
      const float fy = static_cast<float>(y);
      Rgb& p = image[y * W + x];
      if (fy >= far_top) {
        const float edge = std::pow(std::fabs(fx - 160) / 160.0f, 1.5f);
        p = mix({0.09f, 0.05f, 0.15f}, {0.28f, 0.06f, 0.25f}, edge) * (1.0f - 0.5f * clamp01((fy - far_top) / 30));
      }
      if (fy >= near_top) p = Rgb{0.035f, 0.02f, 0.06f} * (0.8f + 0.4f * noise.fbm(fx * 0.1f, fy * 0.1f));
    }
  }

  // The plateau: a flat top under snow, steep cliffs that lean out a little
  // and end in talus slopes, with ledges that hold snow.
  const float top_y = 116;
  const float cliff_height = 52;  // from the rim to the head of the talus
  for (int y = 0; y < H; ++y) {
    const float fy = static_cast<float>(y);
    const float below = std::max(0.0f, fy - top_y);
    const float talus = std::max(0.0f, below - cliff_height);
    const float spread = below * 0.12f + talus * 1.5f;
    const float jag_left = 10 * (noise.fbm(fy * 0.07f, 1.3f) - 0.5f) + 3 * (noise.value(fy * 0.4f, 2.0f) - 0.5f);
    const float jag_right = 10 * (noise.fbm(fy * 0.07f, 8.9f) - 0.5f) + 3 * (noise.value(fy * 0.4f, 9.0f) - 0.5f);
    const float left = 64 - spread + jag_left;
    const float right = 256 + spread + jag_right;
    for (int x = 0; x < W; ++x) {
      const float fx = static_cast<float>(x);
      const float rim = top_y + 2.0f * (noise.fbm(fx * 0.05f, 4.4f) - 0.5f);
      if (fy < rim || fx < left || fx > right) continue;
      const float depth = fy - rim;
      const float drip = std::pow(std::max(0.0f, noise.fbm(fx * 0.23f, 6.6f) - 0.52f) * 2.4f, 1.3f);
      const float snow_depth = 7 + 6 * noise.fbm(fx * 0.06f, 2.2f) + 16 * drip;
      const float lit = 0.45f + 0.55f * std::exp(-std::fabs(fx - kGlowX) / 80.0f);
      const float side = std::min(fx - left, right - fx);
      const float rim_light = smoothstep(0, 6, side);
      Rgb p;
      if (depth < snow_depth) {
        // The snow: its top surface catches the glow, its front face falls
        // into blue shade towards the lip and the plateau's ends.
        const float grain = 0.92f + 0.16f * noise.fbm(fx * 0.5f, fy * 0.5f, 3);
        const float face = depth < 3 ? 1.05f - 0.05f * depth : 0.85f - 0.35f * (depth - 3) / (snow_depth + 1);
        p = mix({0.22f, 0.26f, 0.5f}, {0.97f, 0.98f, 1.0f}, clamp01(lit * face * grain * (0.6f + 0.4f * rim_light)));
      } else {
        // Rock: vertical grooves and gullies, strata, cracks, bump-lit from
        // above the middle where the discharge hangs; moss greens the cliffs
        // and the talus is rubble.
        const auto height_at = [&](float hx, float hy) {
          return 0.5f * rock.fbm(hx * 0.16f, hy * 0.03f) + 0.3f * rock.ridged(hx * 0.06f, hy * 0.05f) +
                 0.2f * rock.fbm(hx * 0.7f, hy * 0.5f, 3);
        };
        const float h = height_at(fx, fy);
        const float toward = fx < kGlowX ? 1.0f : -1.0f;
        const float slope = (h - height_at(fx - toward, fy - 1.0f)) * 10.0f;
        const float strata = 0.5f + 0.5f * std::sin(fy * 0.7f + 5 * rock.fbm(fx * 0.02f, fy * 0.02f));
        const float moss = smoothstep(0.45f, 0.72f, rock.fbm(fx * 0.03f, fy * 0.05f) + 0.12f * (1 - smoothstep(10, 40, depth)));
        // Buttresses: broad vertical bands that stand out or fall back.
        const float buttress = 0.7f + 0.6f * smoothstep(0.3f, 0.7f, rock.fbm(fx * 0.035f, 0.5f, 3));
        const float in_talus = smoothstep(-4, 6, fy - (top_y + cliff_height));
        Rgb base = mix({0.34f, 0.21f, 0.1f}, {0.55f, 0.39f, 0.22f}, strata * 0.7f * h);
        base = mix(base, {0.1f, 0.28f, 0.08f}, moss * 0.7f * (1 - 0.5f * in_talus));
        float light = ((0.25f + 0.65f * lit * std::exp(-depth / 60.0f)) * (0.65f + 0.6f * h) + slope) * buttress;
        if (in_talus > 0) {
          const float rubble = rock.fbm(fx * 0.45f, fy * 0.45f, 3);
          light = light * (1 - 0.4f * in_talus) + in_talus * (rubble - 0.5f) * 0.5f;
        }
        light *= 0.45f + 0.55f * rim_light;
        const float crack = smoothstep(0.86f, 0.95f, rock.ridged(fx * 0.09f, fy * 0.025f, 3));
        light *= 1 - 0.65f * crack;
        if (depth < snow_depth + 3) light *= 0.5f + 0.15f * (depth - snow_depth);  // shade under the snow's lip
        p = base * std::max(0.03f, light);
      }
      image[y * W + x] = p;
    }
  }
  return image;
}

float distance2(const Rgb& a, const Rgb& b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// k-means colour reduction, started from luminance quantiles so it is stable.
std::vector<Rgb> reduce_colours(const std::vector<Rgb>& image) {
  std::vector<int> order(image.size());
  std::iota(order.begin(), order.end(), 0);
  const auto luma = [&](int i) { return image[i].r * 0.3f + image[i].g * 0.59f + image[i].b * 0.11f; };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return luma(a) < luma(b); });
  std::vector<Rgb> centres(kPaletteColours);
  for (int k = 0; k < kPaletteColours; ++k) centres[k] = image[order[(order.size() - 1) * k / (kPaletteColours - 1)]];
  std::vector<int> owner(image.size());
  for (int iteration = 0; iteration < 12; ++iteration) {
    for (std::size_t i = 0; i < image.size(); ++i) {
      float best = 1e9f;
      for (int k = 0; k < kPaletteColours; ++k) {
        const float d = distance2(image[i], centres[k]);
        if (d < best) {
          best = d;
          owner[i] = k;
        }
      }
    }
    std::vector<Rgb> sum(kPaletteColours);
    std::vector<int> count(kPaletteColours, 0);
    for (std::size_t i = 0; i < image.size(); ++i) {
      sum[owner[i]] = sum[owner[i]] + image[i];
      ++count[owner[i]];
    }
    for (int k = 0; k < kPaletteColours; ++k)
      if (count[k] > 0) centres[k] = sum[k] * (1.0f / count[k]);
  }
  return centres;
}

}  // namespace

std::vector<std::uint8_t> generate_picture(std::uint32_t seed) {
  std::vector<Rgb> image = paint_scene(seed);
  for (auto& p : image) p = {clamp01(p.r), clamp01(p.g), clamp01(p.b)};
  const std::vector<Rgb> centres = reduce_colours(image);

  std::vector<std::uint8_t> block(kPictureSize, 0);
  const std::uint8_t header[10] = {'R', 'I', 'X', '3', W & 0xFF, W >> 8, H & 0xFF, H >> 8, 0xAF, 0x00};
  std::copy(std::begin(header), std::end(header), block.begin());
  // The palette the pixels are dithered against is the 6-bit one the show gets.
  std::array<Rgb, 256> palette{};
  for (int k = 0; k < kPaletteColours; ++k) {
    const int index = kFirstPictureIndex + k;
    const float components[3] = {centres[k].r, centres[k].g, centres[k].b};
    float six_bit[3];
    for (int c = 0; c < 3; ++c) {
      const int v = static_cast<int>(std::lround(clamp01(components[c]) * 63));
      block[kPaletteOffset + index * 3 + c] = static_cast<std::uint8_t>(v);
      six_bit[c] = v / 63.0f;
    }
    palette[index] = {six_bit[0], six_bit[1], six_bit[2]};
  }
  const auto nearest = [&](const Rgb& colour) {
    int best_index = 0;
    float best = distance2(colour, palette[0]);
    for (int index = kFirstPictureIndex; index < 256; ++index) {
      const float d = distance2(colour, palette[index]);
      if (d < best) {
        best = d;
        best_index = index;
      }
    }
    return best_index;
  };
  // Serpentine Floyd-Steinberg; the error is damped a little so that flat
  // areas do not crawl.
  constexpr float kDamping = 0.85f;
  for (int y = 0; y < H; ++y) {
    const bool rightward = (y % 2) == 0;
    for (int step = 0; step < W; ++step) {
      const int x = rightward ? step : W - 1 - step;
      const int dir = rightward ? 1 : -1;
      Rgb& pixel = image[y * W + x];
      pixel = {clamp01(pixel.r), clamp01(pixel.g), clamp01(pixel.b)};
      const int index = nearest(pixel);
      block[kPixelsOffset + y * W + x] = static_cast<std::uint8_t>(index);
      const Rgb error = (pixel - palette[index]) * kDamping;
      const auto spread = [&](int dx, int dy, float weight) {
        const int px = x + dx * dir, py = y + dy;
        if (px < 0 || px >= W || py >= H) return;
        image[py * W + px] = image[py * W + px] + error * weight;
      };
      spread(1, 0, 7 / 16.0f);
      spread(-1, 1, 3 / 16.0f);
      spread(0, 1, 5 / 16.0f);
      spread(1, 1, 1 / 16.0f);
    }
  }
  return block;
}

std::vector<std::string> check_picture(const std::vector<std::uint8_t>& block) {
  std::vector<std::string> faults;
  if (block.size() != kPictureSize) {
    faults.push_back("picture is " + std::to_string(block.size()) + " bytes, not " + std::to_string(kPictureSize));
    return faults;
  }
  const auto word = [&](std::size_t at) { return block[at] | (block[at + 1] << 8); };
  if (block[0] != 'R' || block[1] != 'I' || block[2] != 'X' || block[3] != '3') faults.push_back("magic is not RIX3");
  if (word(4) != W || word(6) != H) faults.push_back("size in the header is not 320 x 200");
  if (block[8] != 0xAF || block[9] != 0x00) faults.push_back("palette or storage type is not AFh, 00h");
  for (std::size_t i = 0; i < 768; ++i)
    if (block[kPaletteOffset + i] > 63) {
      faults.push_back("palette entry " + std::to_string(i / 3) + " has a component above 63");
      break;
    }
  if (block[kPaletteOffset] != 0 || block[kPaletteOffset + 1] != 0 || block[kPaletteOffset + 2] != 0)
    faults.push_back("palette entry 0 is not black");
  for (std::size_t i = 0; i < static_cast<std::size_t>(W * H); ++i) {
    const std::uint8_t index = block[kPixelsOffset + i];
    if (index >= 1 && index < kFirstPictureIndex) {
      faults.push_back("pixel (" + std::to_string(i % W) + ", " + std::to_string(i / W) + ") uses index " +
                       std::to_string(index));
      break;
    }
  }
  return faults;
}

std::vector<std::uint8_t> picture_palette_rgb(const std::vector<std::uint8_t>& block) {
  std::vector<std::uint8_t> rgb(768, 0);
  for (std::size_t i = 0; i < 768 && kPaletteOffset + i < block.size(); ++i) {
    const std::uint8_t v = block[kPaletteOffset + i] & 63;
    rgb[i] = static_cast<std::uint8_t>((v << 2) | (v >> 4));
  }
  return rgb;
}

}  // namespace content
