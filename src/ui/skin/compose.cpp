#include "ui/skin/compose.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrel::skin {
namespace {

// 2^8 filter phases per pixel: positions snap to 1/256 pixel.
constexpr int kPhaseBits = 8;

struct PixmanImage {
  pixman_image_t* p = nullptr;
  explicit PixmanImage(pixman_image_t* image) : p(image) {}
  PixmanImage(const PixmanImage&) = delete;
  PixmanImage& operator=(const PixmanImage&) = delete;
  ~PixmanImage() {
    if (p != nullptr) pixman_image_unref(p);
  }
};

// Bytes R, G, B, A in memory are pixman's a8b8g8r8 on a little-endian machine.
PixmanImage wrap(const painter::Image& img) {
  if (img.empty() || img.stride() % 4 != 0 ||
      reinterpret_cast<uintptr_t>(img.data()) % alignof(uint32_t) != 0) {
    return PixmanImage(nullptr);
  }
  return PixmanImage(pixman_image_create_bits(PIXMAN_a8b8g8r8, img.width(), img.height(),
                                              reinterpret_cast<uint32_t*>(img.data()),
                                              img.stride()));
}

double catmullRom(double x) {
  x = std::fabs(x);
  if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
  if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
  return 0;
}

double triangle(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}

// One axis of a pixman separable convolution: for each phase, the weights of
// `width` taps, in the sample positions pixman's fetcher uses (the taps of
// phase i sit at k + 0.5 − frac from the sample point, frac the phase's
// middle). `reduction` is source pixels per target pixel; above 1 the kernel
// stretches by it so that a shrunk picture is filtered, not decimated.
int appendAxis(std::vector<pixman_fixed_t>& params, Kernel kernel, double reduction) {
  const double stretch = std::max(1.0, reduction);
  const double support = (kernel == Kernel::CatmullRom ? 2.0 : 1.0) * stretch;
  const int width = static_cast<int>(std::ceil(2 * support));
  const int phases = 1 << kPhaseBits;
  std::vector<double> w(width);
  for (int i = 0; i < phases; ++i) {
    const double frac = (i + 0.5) / phases;
    const int x1 = static_cast<int>(std::ceil(frac - width / 2.0 - 0.5));
    double total = 0;
    for (int k = 0; k < width; ++k) {
      const double pos = (x1 + k + 0.5 - frac) / stretch;
      w[k] = kernel == Kernel::CatmullRom ? catmullRom(pos) : triangle(pos);
      total += w[k];
    }
    // Weights in 16.16 that sum to exactly one; the rounding rest goes to the
    // middle tap.
    pixman_fixed_t sum = 0;
    const size_t first = params.size();
    for (int k = 0; k < width; ++k) {
      const auto f = static_cast<pixman_fixed_t>(std::floor(w[k] / total * 65536 + 0.5));
      params.push_back(f);
      sum += f;
    }
    params[first + width / 2] += pixman_fixed_1 - sum;
  }
  return width;
}

// One RGBA pixel as a vector of four floats (GCC and Clang vector extension).
typedef float Pixel __attribute__((vector_size(16)));

// The taps of a whole-image resize along one axis: for each output pixel the
// first of `width` consecutive source indices (which may lie past the edges:
// the edge pixels extend) and the weights, summing to one.
struct Taps {
  int width = 0;
  std::vector<int> first;
  std::vector<float> weight;
};

Taps taps(Kernel kernel, int from, int to) {
  const double reduction = static_cast<double>(from) / to;
  const double stretch = std::max(1.0, reduction);
  const double support = (kernel == Kernel::CatmullRom ? 2.0 : 1.0) * stretch;
  Taps t;
  t.width = static_cast<int>(std::ceil(2 * support)) + 1;
  t.first.resize(to);
  t.weight.resize(static_cast<size_t>(to) * t.width);
  std::vector<double> w(t.width);
  for (int i = 0; i < to; ++i) {
    // Output pixel centres sample the source between its pixel centres.
    const double u = (i + 0.5) * reduction - 0.5;
    const int first = static_cast<int>(std::floor(u - support)) + 1;
    double total = 0;
    for (int k = 0; k < t.width; ++k) {
      const double pos = (first + k - u) / stretch;
      w[k] = kernel == Kernel::CatmullRom ? catmullRom(pos) : triangle(pos);
      total += w[k];
    }
    t.first[i] = first;
    for (int k = 0; k < t.width; ++k) {
      t.weight[static_cast<size_t>(i) * t.width + k] = static_cast<float>(w[k] / total);
    }
  }
  return t;
}

// Sets `kernel` as the filter of `src` for the given reduction factors.
void setFilter(pixman_image_t* src, Kernel kernel, double reduceX, double reduceY) {
  if (kernel == Kernel::Bilinear && reduceX <= 1 && reduceY <= 1) {
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    return;
  }
  std::vector<pixman_fixed_t> params(4);
  std::vector<pixman_fixed_t> ys;
  const int wx = appendAxis(params, kernel, reduceX);
  const int wy = appendAxis(ys, kernel, reduceY);
  params.insert(params.end(), ys.begin(), ys.end());
  params[0] = pixman_int_to_fixed(wx);
  params[1] = pixman_int_to_fixed(wy);
  params[2] = pixman_int_to_fixed(kPhaseBits);
  params[3] = pixman_int_to_fixed(kPhaseBits);
  pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.data(),
                          static_cast<int>(params.size()));
}

void composite(pixman_op_t op, const Surface& target, const Surface& source, uint8_t coverage) {
  const Rect r = target.rect().intersect(source.rect());
  if (r.empty() || coverage == 0) return;
  PixmanImage dst = wrap(target.pixels);
  PixmanImage src = wrap(source.pixels);
  if (dst.p == nullptr || src.p == nullptr) return;
  PixmanImage mask(nullptr);
  if (coverage != 255) {
    const pixman_color_t c{0, 0, 0, static_cast<uint16_t>(coverage * 257)};
    mask.p = pixman_image_create_solid_fill(&c);
  }
  pixman_image_composite32(op, src.p, mask.p, dst.p, r.x0 - source.x, r.y0 - source.y, 0, 0,
                           r.x0 - target.x, r.y0 - target.y, r.width(), r.height());
}

}  // namespace

void CopyOnto(const Surface& target, const Surface& source) {
  composite(PIXMAN_OP_SRC, target, source, 255);
}

void OverOnto(const Surface& target, const Surface& source, uint8_t coverage) {
  composite(PIXMAN_OP_OVER, target, source, coverage);
}

void Resample(const Surface& target, const painter::Image& source, Kernel kernel) {
  const painter::Image& dst = target.pixels;
  if (dst.empty() || source.empty()) return;
  // Separable: each output row is the vertical mix of source rows already
  // mixed horizontally; those rows are kept in a ring as the output moves down.
  // A pixel is one vector of four floats (R, G, B, A).
  const Taps cols = taps(kernel, source.width(), dst.width());
  const Taps rows = taps(kernel, source.height(), dst.height());
  const int w = dst.width();
  const int sw = source.width(), sh = source.height();
  // A source row as floats, its edge pixels repeated `pad` times on each side.
  const int pad = cols.width + 1;
  std::vector<Pixel> padded(sw + 2 * pad);
  std::vector<std::vector<Pixel>> ring(rows.width, std::vector<Pixel>(w));
  std::vector<int> ringRow(rows.width, -1);
  std::vector<Pixel> acc(w);

  auto filteredRow = [&](int sy) -> const Pixel* {
    const int slot = sy % rows.width;
    if (ringRow[slot] == sy) return ring[slot].data();
    const uint8_t* in = source.row(sy);
    for (int x = -pad; x < sw + pad; ++x) {
      const uint8_t* p = in + std::clamp(x, 0, sw - 1) * 4;
      padded[x + pad] = Pixel{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
    }
    Pixel* out = ring[slot].data();
    for (int x = 0; x < w; ++x) {
      const Pixel* from = &padded[cols.first[x] + pad];
      const float* wt = &cols.weight[static_cast<size_t>(x) * cols.width];
      Pixel sum{0, 0, 0, 0};
      for (int k = 0; k < cols.width; ++k) sum += wt[k] * from[k];
      out[x] = sum;
    }
    ringRow[slot] = sy;
    return out;
  };

  const Pixel half{0.5f, 0.5f, 0.5f, 0.5f}, zero{0, 0, 0, 0}, top{255, 255, 255, 255};
  for (int y = 0; y < dst.height(); ++y) {
    std::fill(acc.begin(), acc.end(), zero);
    for (int k = 0; k < rows.width; ++k) {
      const float wt = rows.weight[static_cast<size_t>(y) * rows.width + k];
      if (wt == 0) continue;
      const Pixel* line = filteredRow(std::clamp(rows.first[y] + k, 0, sh - 1));
      for (int x = 0; x < w; ++x) acc[x] += wt * line[x];
    }
    uint8_t* out = dst.row(y);
    for (int x = 0; x < w; ++x) {
      // The cubic's lobes can leave the range; a premultiplied colour never
      // exceeds its alpha.
      Pixel v = acc[x] + half;
      v = v < zero ? zero : v;
      v = v > top ? top : v;
      const float a = v[3];
      const Pixel alpha{a, a, a, 256};
      v = v > alpha ? alpha : v;
      out[x * 4] = static_cast<uint8_t>(v[0]);
      out[x * 4 + 1] = static_cast<uint8_t>(v[1]);
      out[x * 4 + 2] = static_cast<uint8_t>(v[2]);
      out[x * 4 + 3] = static_cast<uint8_t>(a);
    }
  }
}

void TransformOnto(const Surface& target, const painter::Image& source, const Affine& m,
                   Kernel kernel) {
  const double det = m.xx * m.yy - m.xy * m.yx;
  if (source.empty() || !std::isfinite(det) || std::fabs(det) < 1e-12) return;
  // Device rectangle the transformed source can reach, widened by the kernel.
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (int c = 0; c < 4; ++c) {
    const double sx = (c & 1) ? source.width() : 0;
    const double sy = (c & 2) ? source.height() : 0;
    const double p[2] = {m.xx * sx + m.xy * sy + m.x0, m.yx * sx + m.yy * sy + m.y0};
    for (int a = 0; a < 2; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  const double margin = 3;
  const Rect reach{static_cast<int>(std::floor(std::max(lo[0] - margin, -1e9))),
                   static_cast<int>(std::floor(std::max(lo[1] - margin, -1e9))),
                   static_cast<int>(std::ceil(std::min(hi[0] + margin, 1e9))),
                   static_cast<int>(std::ceil(std::min(hi[1] + margin, 1e9)))};
  const Rect r = target.rect().intersect(reach);
  if (r.empty()) return;
  PixmanImage dst = wrap(target.pixels);
  PixmanImage src = wrap(source);
  if (dst.p == nullptr || src.p == nullptr) return;
  // pixman maps target (device) coordinates back to the source.
  const double ixx = m.yy / det, ixy = -m.xy / det, iyx = -m.yx / det, iyy = m.xx / det;
  const double ix0 = -(ixx * m.x0 + ixy * m.y0), iy0 = -(iyx * m.x0 + iyy * m.y0);
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = pixman_double_to_fixed(ixx);
  t.matrix[0][1] = pixman_double_to_fixed(ixy);
  t.matrix[0][2] = pixman_double_to_fixed(ix0);
  t.matrix[1][0] = pixman_double_to_fixed(iyx);
  t.matrix[1][1] = pixman_double_to_fixed(iyy);
  t.matrix[1][2] = pixman_double_to_fixed(iy0);
  pixman_image_set_transform(src.p, &t);
  pixman_image_set_repeat(src.p, PIXMAN_REPEAT_NONE);
  setFilter(src.p, kernel, std::hypot(ixx, ixy), std::hypot(iyx, iyy));
  // The source coordinates before the transform are device coordinates.
  pixman_image_composite32(PIXMAN_OP_OVER, src.p, nullptr, dst.p, r.x0, r.y0, 0, 0, r.x0 - target.x,
                           r.y0 - target.y, r.width(), r.height());
}

}  // namespace kestrel::skin
