// The night scene: a sky that deepens to magenta at the edges, a branching
// discharge of light in its upper middle, and a snow-capped plateau with
// mossy, brown cliffs. It is painted in floating-point colour, then reduced to
// 248 palette entries (k-means) and dithered into them (Floyd-Steinberg).
// Another board's picture goes through the same reduction.
#include "content/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>

#include "content/dot_palette.h"

namespace content {

namespace {

constexpr int W = kPictureWidth;
constexpr int H = kPictureHeight;
constexpr int kPaletteColours = 256 - kFirstPictureIndex;
constexpr float kVividLuma = 0.3f;          // a colour this light reads over the night sky and the cliffs
constexpr int kDarkSpacing = 4;             // at most one palette entry in four is dark
constexpr int kBrightFormShare = 5;         // a fifth of the vivid entries are bright forms of dark hues
constexpr float kBrightFormsApart = 0.02f;  // how far apart (distance2) the bright forms are kept

// How a palette is shared out: at most one entry in dark_spacing is dark, and
// one vivid entry in bright_form_share is a bright form of a dark hue.
struct PaletteShares {
  int dark_spacing = kDarkSpacing;
  int bright_form_share = kBrightFormShare;
};
// The night scene is mostly dark, so its dots would be too: it makes do with
// half as many dark entries (one in twelve, dithered) and gives half of its
// vivid entries to bright forms, which no pixel may need but every dot shows.
constexpr PaletteShares kNightSceneShares{12, 2};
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
    std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 374761393u) ^
                      (static_cast<std::uint32_t>(y) * 668265263u);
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
      // Drawn one after the other, in this order, so that every compiler
      // paints the same picture (the order of a call's arguments is not fixed).
      const float share = random.range(0.4f, 0.8f);
      const float turn = random.range(0.4f, 1.0f);
      grow_branch(field, random, x, y, angle + side * turn, (length - travelled) * share, intensity * 0.7f, depth + 1);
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
        const float moss =
            smoothstep(0.45f, 0.72f, rock.fbm(fx * 0.03f, fy * 0.05f) + 0.12f * (1 - smoothstep(10, 40, depth)));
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

float luma(const Rgb& c) { return c.r * 0.3f + c.g * 0.59f + c.b * 0.11f; }
float largest(const Rgb& c) { return std::max({c.r, c.g, c.b}); }
float saturation(const Rgb& c) {
  const float high = largest(c), low = std::min({c.r, c.g, c.b});
  return high > 0 ? (high - low) / high : 0;
}
// A colour that stands out over the dark sky and the cliffs: light, or
// strongly coloured and not dim.
bool vivid(const Rgb& c) { return luma(c) >= kVividLuma || (saturation(c) >= 0.5f && largest(c) >= 0.4f); }

// k-means colour reduction, started from the luminance quantiles of the
// pixels' distinct 6-bit colours, so that it is stable and no two centres
// start on the same colour.
std::vector<Rgb> k_means(const std::vector<Rgb>& pixels, int colours, int iterations) {
  if (pixels.empty() || colours <= 0) return {};
  std::vector<std::uint32_t> keys(pixels.size());
  const auto six = [](float v) { return static_cast<std::uint32_t>(std::lround(clamp01(v) * 63)); };
  for (std::size_t i = 0; i < pixels.size(); ++i)
    keys[i] = six(pixels[i].r) << 12 | six(pixels[i].g) << 6 | six(pixels[i].b);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<Rgb> distinct;
  for (std::uint32_t key : keys)
    distinct.push_back({(key >> 12) / 63.0f, (key >> 6 & 63) / 63.0f, (key & 63) / 63.0f});
  std::stable_sort(distinct.begin(), distinct.end(), [](const Rgb& a, const Rgb& b) { return luma(a) < luma(b); });
  colours = std::min<int>(colours, static_cast<int>(distinct.size()));
  std::vector<Rgb> centres(colours);
  for (int k = 0; k < colours; ++k)
    centres[k] = distinct[colours == 1 ? distinct.size() / 2 : (distinct.size() - 1) * k / (colours - 1)];
  std::vector<int> owner(pixels.size());
  for (int iteration = 0; iteration < iterations; ++iteration) {
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      float best = 1e9f;
      for (int k = 0; k < colours; ++k) {
        const float d = distance2(pixels[i], centres[k]);
        if (d < best) {
          best = d;
          owner[i] = k;
        }
      }
    }
    std::vector<Rgb> sum(colours);
    std::vector<int> count(colours, 0);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      sum[owner[i]] = sum[owner[i]] + pixels[i];
      ++count[owner[i]];
    }
    for (int k = 0; k < colours; ++k)
      if (count[k] > 0) centres[k] = sum[k] * (1.0f / count[k]);
  }
  return centres;
}

// A colour as the DAC holds it: 6-bit components.
struct Dac {
  std::uint8_t r = 0, g = 0, b = 0;
  auto operator<=>(const Dac&) const = default;
  Rgb rgb() const { return {r / 63.0f, g / 63.0f, b / 63.0f}; }
};
Dac to_dac(const Rgb& c) {
  const auto six = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 63)); };
  return {six(c.r), six(c.g), six(c.b)};
}

// Adds the colours to the list until it holds limit entries, skipping black
// and any colour closer than apart to one already there (6-bit duplicates at
// the least).
void add_distinct(std::vector<Dac>& list, const std::vector<Rgb>& colours, std::size_t limit, float apart = 0) {
  for (const Rgb& c : colours) {
    if (list.size() >= limit) return;
    const Dac dac = to_dac(c);
    const auto near = [&](const Dac& other) { return other == dac || distance2(other.rgb(), dac.rgb()) < apart; };
    if (dac == Dac{} || std::any_of(list.begin(), list.end(), near)) continue;
    list.push_back(dac);
  }
}

float hue(const Rgb& c) {
  const float high = largest(c), low = std::min({c.r, c.g, c.b}), span = high - low;
  if (span <= 0) return -1;  // greys before the colours
  float h = c.r == high ? (c.g - c.b) / span : c.g == high ? 2 + (c.b - c.r) / span : 4 + (c.r - c.g) / span;
  return h < 0 ? h + 6 : h;
}

// The palette of a picture: entries 8 to 255 in two groups. The dark group
// keeps the shadows and the night sky (dithering makes up for its few
// entries); the vivid group, most of the palette, holds the picture's light
// and strong colours and bright forms of its darker hues. The advert dots take
// their colour from the index, so every index is a dot colour: the dark
// entries are spread thinly over the indices (at most one in four) so that
// every letter of a line is mostly drawn in vivid colours, and the vivid ones
// follow one another by hue so that a letter shades smoothly.
// A picture's distinct 6-bit colours other than black, when they number
// kPaletteColours or fewer; nullopt when there are more.
std::optional<std::vector<Rgb>> few_colours(const std::vector<Rgb>& image) {
  std::vector<Dac> seen;
  for (const Rgb& p : image) {
    const Dac dac = to_dac(p);
    if (dac == Dac{}) continue;
    const auto at = std::lower_bound(seen.begin(), seen.end(), dac);
    if (at != seen.end() && *at == dac) continue;
    if (seen.size() == kPaletteColours) return std::nullopt;
    seen.insert(at, dac);
  }
  std::vector<Rgb> colours;
  for (const Dac& dac : seen) colours.push_back(dac.rgb());
  return colours;
}

std::array<Dac, 256> choose_palette(const std::vector<Rgb>& image, int iterations, const PaletteShares& shares) {
  std::vector<Dac> dark, vivid_entries;
  std::vector<Rgb> dark_centres;
  std::size_t vivid_limit = kPaletteColours;
  if (const auto exact = few_colours(image)) {
    // Few enough colours to keep every one as it is.
    for (const Rgb& c : *exact) (vivid(c) ? vivid_entries : dark).push_back(to_dac(c));
    for (const Dac& d : dark) dark_centres.push_back(d.rgb());
    vivid_limit = kPaletteColours - dark.size();
  } else {
    std::vector<Rgb> dark_pixels, vivid_pixels;
    for (const Rgb& p : image)
      if (largest(p) > 0.5f / 63) (vivid(p) ? vivid_pixels : dark_pixels).push_back(p);
    const std::size_t dark_share =
        image.empty() ? 0 : (dark_pixels.size() * kPaletteColours + image.size() - 1) / image.size();
    const std::size_t dark_limit = std::min<std::size_t>(kPaletteColours / shares.dark_spacing, dark_share);
    dark_centres = k_means(dark_pixels, static_cast<int>(dark_limit), iterations);
    add_distinct(dark, dark_centres, dark_limit);

    vivid_limit = kPaletteColours - dark.size();
    const int from_picture = static_cast<int>(vivid_limit - vivid_limit / shares.bright_form_share);
    add_distinct(vivid_entries, k_means(vivid_pixels, from_picture, iterations), vivid_limit);
  }
  // Bright forms of the darker hues, the most strongly coloured first.
  std::vector<Rgb> bright;
  for (const Rgb& c : dark_centres)
    if (largest(c) > 0.02f) bright.push_back(c * (0.95f / largest(c)));
  std::stable_sort(bright.begin(), bright.end(),
                   [](const Rgb& a, const Rgb& b) { return saturation(a) > saturation(b); });
  add_distinct(vivid_entries, bright, vivid_limit, kBrightFormsApart);
  // Whatever is left: a bright ring of hues.
  for (int k = 0; vivid_entries.size() < vivid_limit && k < 4 * kPaletteColours; ++k) {
    const float h = static_cast<float>(k % kPaletteColours) / kPaletteColours * 6 +
                    static_cast<float>(k / kPaletteColours) * 0.37f;
    const auto channel = [&](float offset) {
      return 0.35f + 0.6f * clamp01(std::fabs(std::fmod(h + offset, 6.0f) - 3) - 1);
    };
    add_distinct(vivid_entries, {Rgb{channel(0), channel(4), channel(2)}}, vivid_limit,
                 k < kPaletteColours ? kBrightFormsApart : 0);
  }

  std::stable_sort(dark.begin(), dark.end(), [](const Dac& a, const Dac& b) { return luma(a.rgb()) < luma(b.rgb()); });
  std::stable_sort(vivid_entries.begin(), vivid_entries.end(), [](const Dac& a, const Dac& b) {
    const float ha = hue(a.rgb()), hb = hue(b.rgb());
    return ha != hb ? ha < hb : luma(a.rgb()) < luma(b.rgb());
  });
  std::array<Dac, 256> palette{};
  std::size_t next_dark = 0, next_vivid = 0;
  const std::size_t total = dark.size() + vivid_entries.size();
  for (std::size_t slot = 0; slot < total; ++slot) {
    // Bresenham's spread: the dark entries fall evenly among the slots.
    const bool dark_slot = (slot + 1) * dark.size() / total > slot * dark.size() / total;
    palette[kFirstPictureIndex + slot] = dark_slot ? dark[next_dark++] : vivid_entries[next_vivid++];
  }
  return palette;
}

// The RIX3 block of a picture in floating-point colour: its palette, then the
// pixels dithered into it.
std::vector<std::uint8_t> quantise(std::vector<Rgb> image, int iterations, const PaletteShares& shares = {}) {
  for (auto& p : image) p = {clamp01(p.r), clamp01(p.g), clamp01(p.b)};
  const std::array<Dac, 256> dac = choose_palette(image, iterations, shares);

  std::vector<std::uint8_t> block(kPictureSize, 0);
  const std::uint8_t header[10] = {'R', 'I', 'X', '3', W & 0xFF, W >> 8, H & 0xFF, H >> 8, 0xAF, 0x00};
  std::copy(std::begin(header), std::end(header), block.begin());
  // The palette the pixels are dithered against is the 6-bit one the show gets.
  std::array<Rgb, 256> palette{};
  for (int index = kFirstPictureIndex; index < 256; ++index) {
    block[kPaletteOffset + index * 3 + 0] = dac[index].r;
    block[kPaletteOffset + index * 3 + 1] = dac[index].g;
    block[kPaletteOffset + index * 3 + 2] = dac[index].b;
    palette[index] = dac[index].rgb();
  }
  // A picture of few colours has each of them in the palette: its pixels
  // take their own entries and nothing is dithered.
  if (few_colours(image)) {
    std::map<Dac, std::uint8_t> entry_of;
    for (int index = kFirstPictureIndex; index < 256; ++index)
      entry_of.emplace(dac[index], static_cast<std::uint8_t>(index));
    for (std::size_t i = 0; i < image.size(); ++i) {
      const Dac colour = to_dac(image[i]);
      block[kPixelsOffset + i] = colour == Dac{} ? 0 : entry_of.at(colour);
    }
    return block;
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

// Scales a picture of at least 320x200 pixels down to fit the screen with its
// shape kept, each screen pixel the average of the picture's pixels it
// covers, and centres it on black.
std::vector<Rgb> fit_to_screen(int width, int height, const std::vector<std::uint8_t>& rgb) {
  const double scale = std::min(static_cast<double>(W) / width, static_cast<double>(H) / height);
  const int fitted_width = std::clamp(static_cast<int>(std::lround(width * scale)), 1, W);
  const int fitted_height = std::clamp(static_cast<int>(std::lround(height * scale)), 1, H);
  const int left = (W - fitted_width) / 2, top = (H - fitted_height) / 2;
  // For each screen column (row), the picture's columns (rows) it covers and
  // how much of each.
  struct Share {
    int from;
    double weight;
  };
  const auto shares = [](int source, int target) {
    std::vector<std::vector<Share>> out(target);
    const double span = static_cast<double>(source) / target;
    for (int t = 0; t < target; ++t) {
      const double begin = t * span, end = (t + 1) * span;
      for (int s = static_cast<int>(begin); s < source && s < end; ++s) {
        const double cover = std::min<double>(end, s + 1) - std::max<double>(begin, s);
        if (cover > 0) out[t].push_back({s, cover / span});
      }
    }
    return out;
  };
  const auto columns = shares(width, fitted_width), rows = shares(height, fitted_height);
  std::vector<Rgb> image(W * H);
  for (int y = 0; y < fitted_height; ++y)
    for (int x = 0; x < fitted_width; ++x) {
      double r = 0, g = 0, b = 0;
      for (const Share& row : rows[y])
        for (const Share& column : columns[x]) {
          const std::uint8_t* p = &rgb[(static_cast<std::size_t>(row.from) * width + column.from) * 3];
          const double weight = row.weight * column.weight;
          r += p[0] * weight, g += p[1] * weight, b += p[2] * weight;
        }
      image[(top + y) * W + left + x] = {static_cast<float>(r / 255), static_cast<float>(g / 255),
                                         static_cast<float>(b / 255)};
    }
  return image;
}

}  // namespace

std::vector<std::uint8_t> generate_picture(std::uint32_t seed) {
  std::vector<std::uint8_t> block = quantise(paint_scene(seed), 12, kNightSceneShares);
  arrange_palette_for_dots(block);
  return block;
}

bool picture_from_rgb(int width, int height, const std::vector<std::uint8_t>& rgb, std::vector<std::uint8_t>& block,
                      std::string& error, int iterations) {
  if (width < W || height < H) {
    error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, smaller than 320 x 200";
    return false;
  }
  if (rgb.size() != static_cast<std::size_t>(width) * height * 3) {
    error = "the picture's pixels do not fill " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  block = quantise(fit_to_screen(width, height, rgb), iterations);
  return true;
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
