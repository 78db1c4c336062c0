#include "ui/skin/compose.h"

#include <pixman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kestrel::skin {
namespace {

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

// One RGBA pixel as a vector of four floats (GCC and Clang vector extension).
typedef float Pixel __attribute__((vector_size(16)));
// A row of `n` pixels' bytes as float pixels (exact conversions).
void toFloats(const uint8_t* in, int n, Pixel* out) {
  int x = 0;
#ifdef __SSE2__
  const __m128i z = _mm_setzero_si128();
  for (; x + 4 <= n; x += 4) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x * 4));
    const __m128i lo = _mm_unpacklo_epi8(b, z), hi = _mm_unpackhi_epi8(b, z);
    const __m128 p[4] = {
        _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, z)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, z)),
        _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, z)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, z))};
    std::memcpy(out + x, p, sizeof p);
  }
#endif
  for (; x < n; ++x) {
    const uint8_t* p = in + x * 4;
    out[x] = Pixel{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
  }
}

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

// Pixels of floats in [0, 255] as bytes, each channel truncated.
void toBytes(const Pixel* in, int n, uint8_t* out) {
  int x = 0;
#ifdef __SSE2__
  for (; x + 4 <= n; x += 4) {
    __m128 p[4];
    std::memcpy(p, in + x, sizeof p);
    const __m128i lo = _mm_packs_epi32(_mm_cvttps_epi32(p[0]), _mm_cvttps_epi32(p[1]));
    const __m128i hi = _mm_packs_epi32(_mm_cvttps_epi32(p[2]), _mm_cvttps_epi32(p[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; x < n; ++x) {
    for (int c = 0; c < 4; ++c) out[x * 4 + c] = static_cast<uint8_t>(in[x][c]);
  }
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
  // A pixel is one vector of four floats (R, G, B, A). Every output pixel
  // adds its taps in order from zero, so the result does not depend on how
  // the loops below are arranged.
  const Taps cols = taps(kernel, source.width(), dst.width());
  const Taps rows = taps(kernel, source.height(), dst.height());
  const int w = dst.width();
  const int sw = source.width(), sh = source.height();
  // The horizontal weights, each repeated in all four lanes of a pixel.
  std::vector<Pixel> colWeight(cols.weight.size());
  for (size_t i = 0; i < cols.weight.size(); ++i) {
    const float v = cols.weight[i];
    colWeight[i] = Pixel{v, v, v, v};
  }
  // A source row as floats, its edge pixels repeated `pad` times on each side.
  const int pad = cols.width + 1;
  std::vector<Pixel> padded(sw + 2 * pad);
  std::vector<std::vector<Pixel>> ring(rows.width, std::vector<Pixel>(w));
  std::vector<int> ringRow(rows.width, -1);

  auto filteredRow = [&](int sy) -> const Pixel* {
    const int slot = sy % rows.width;
    if (ringRow[slot] == sy) return ring[slot].data();
    const uint8_t* in = source.row(sy);
    Pixel* row = padded.data() + pad;
    toFloats(in, sw, row);
    std::fill(padded.begin(), padded.begin() + pad, row[0]);
    std::fill(padded.end() - pad, padded.end(), row[sw - 1]);
    Pixel* out = ring[slot].data();
    const int n = cols.width;
    int x = 0;
    // Four outputs at a time: their sums are independent chains.
    for (; x + 4 <= w; x += 4) {
      const Pixel* a = &row[cols.first[x]];
      const Pixel* b = &row[cols.first[x + 1]];
      const Pixel* c = &row[cols.first[x + 2]];
      const Pixel* d = &row[cols.first[x + 3]];
      const Pixel* wa = &colWeight[static_cast<size_t>(x) * n];
      const Pixel* wb = wa + n;
      const Pixel* wc = wb + n;
      const Pixel* wd = wc + n;
      Pixel sa{0, 0, 0, 0}, sb{0, 0, 0, 0}, sc{0, 0, 0, 0}, sd{0, 0, 0, 0};
      for (int k = 0; k < n; ++k) {
        sa += wa[k] * a[k];
        sb += wb[k] * b[k];
        sc += wc[k] * c[k];
        sd += wd[k] * d[k];
      }
      out[x] = sa;
      out[x + 1] = sb;
      out[x + 2] = sc;
      out[x + 3] = sd;
    }
    for (; x < w; ++x) {
      const Pixel* a = &row[cols.first[x]];
      const Pixel* wa = &colWeight[static_cast<size_t>(x) * n];
      Pixel sa{0, 0, 0, 0};
      for (int k = 0; k < n; ++k) sa += wa[k] * a[k];
      out[x] = sa;
    }
    ringRow[slot] = sy;
    return out;
  };

  const Pixel half{0.5f, 0.5f, 0.5f, 0.5f}, zero{0, 0, 0, 0}, top{255, 255, 255, 255};
  std::vector<const Pixel*> lines(rows.width);
  std::vector<Pixel> acc(w);
  std::vector<Pixel> lineWeight(rows.width);
  for (int y = 0; y < dst.height(); ++y) {
    // The source rows with a weight in this output row (all stay in the
    // ring: they are distinct modulo its size, or the same row).
    int n = 0;
    for (int k = 0; k < rows.width; ++k) {
      const float wt = rows.weight[static_cast<size_t>(y) * rows.width + k];
      if (wt == 0) continue;
      lines[n] = filteredRow(std::clamp(rows.first[y] + k, 0, sh - 1));
      lineWeight[n] = Pixel{wt, wt, wt, wt};
      ++n;
    }
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      Pixel s0 = zero, s1 = zero, s2 = zero, s3 = zero;
      for (int k = 0; k < n; ++k) {
        const Pixel* line = lines[k] + x;
        const Pixel wt = lineWeight[k];
        s0 += wt * line[0];
        s1 += wt * line[1];
        s2 += wt * line[2];
        s3 += wt * line[3];
      }
      acc[x] = s0;
      acc[x + 1] = s1;
      acc[x + 2] = s2;
      acc[x + 3] = s3;
    }
    for (; x < w; ++x) {
      Pixel sum = zero;
      for (int k = 0; k < n; ++k) sum += lineWeight[k] * lines[k][x];
      acc[x] = sum;
    }
    for (int x = 0; x < w; ++x) {
      // The cubic's lobes can leave the range; a premultiplied colour never
      // exceeds its alpha.
      Pixel v = acc[x] + half;
      v = v < zero ? zero : v;
      v = v > top ? top : v;
      const float a = v[3];
      const Pixel alpha{a, a, a, 256};
      acc[x] = v > alpha ? alpha : v;
    }
    toBytes(acc.data(), w, dst.row(y));
  }
}

void TransformOnto(const Surface& target, const painter::Image& source, const Affine& m,
                   Kernel kernel) {
  const double det = m.xx * m.yy - m.xy * m.yx;
  if (source.empty() || target.pixels.empty() || !std::isfinite(det) || std::fabs(det) < 1e-12) {
    return;
  }
  // Device pixel centres map back into the source.
  const double ixx = m.yy / det, ixy = -m.xy / det, iyx = -m.yx / det, iyy = m.xx / det;
  const double ix0 = -(ixx * m.x0 + ixy * m.y0), iy0 = -(iyx * m.x0 + iyy * m.y0);
  // Source pixels per device pixel along each source axis: above 1 the
  // kernel widens by it, so a shrunk picture is filtered.
  const double stretchX = std::max(1.0, std::hypot(ixx, ixy));
  const double stretchY = std::max(1.0, std::hypot(iyx, iyy));
  const double base = kernel == Kernel::CatmullRom ? 2.0 : 1.0;
  const double supX = base * stretchX, supY = base * stretchY;
  const int nx = static_cast<int>(std::ceil(2 * supX)) + 1;
  const int ny = static_cast<int>(std::ceil(2 * supY)) + 1;
  auto weight = [kernel](double pos) {
    return static_cast<float>(kernel == Kernel::CatmullRom ? catmullRom(pos) : triangle(pos));
  };

  // Only the source's visible pixels matter (a label's lettering covers a
  // fraction of its image): the device rectangle that they and the filter
  // can reach bounds the work.
  const int sw = source.width(), sh = source.height();
  Rect seen{sw, sh, 0, 0};
  for (int y = 0; y < sh; ++y) {
    const uint8_t* row = source.row(y);
    for (int x = 0; x < sw; ++x) {
      if (row[x * 4 + 3] == 0) continue;
      seen = {std::min(seen.x0, x), std::min(seen.y0, y), std::max(seen.x1, x + 1),
              std::max(seen.y1, y + 1)};
    }
  }
  if (seen.empty()) return;
  double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (int c = 0; c < 4; ++c) {
    const double sx = (c & 1) ? seen.x1 : seen.x0;
    const double sy = (c & 2) ? seen.y1 : seen.y0;
    const double p[2] = {m.xx * sx + m.xy * sy + m.x0, m.yx * sx + m.yy * sy + m.y0};
    for (int a = 0; a < 2; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
  const double margin = 2 * base + 1;
  const Rect reach{static_cast<int>(std::floor(std::max(lo[0] - margin, -1e8))),
                   static_cast<int>(std::floor(std::max(lo[1] - margin, -1e8))),
                   static_cast<int>(std::ceil(std::min(hi[0] + margin, 1e8))),
                   static_cast<int>(std::ceil(std::min(hi[1] + margin, 1e8)))};
  const Rect r = target.rect().intersect(reach);
  if (r.empty()) return;

  // The visible part of the source as float pixels, read many times below.
  const int vw = seen.width();
  std::vector<Pixel> src(static_cast<size_t>(vw) * seen.height());
  for (int y = seen.y0; y < seen.y1; ++y) {
    toFloats(source.row(y) + seen.x0 * 4, vw, &src[static_cast<size_t>(y - seen.y0) * vw]);
  }

  std::vector<float> wx(nx), wy(ny);
  const Pixel zero{0, 0, 0, 0};
  for (int y = r.y0; y < r.y1; ++y) {
    uint8_t* out = target.pixel(r.x0, y);
    for (int x = r.x0; x < r.x1; ++x, out += 4) {
      // Source position in pixel-centre units: pixel k's centre is at k.
      const double u = ixx * (x + 0.5) + ixy * (y + 0.5) + ix0 - 0.5;
      const double v = iyx * (x + 0.5) + iyy * (y + 0.5) + iy0 - 0.5;
      if (!(u > seen.x0 - supX - 1 && u < seen.x1 + supX && v > seen.y0 - supY - 1 &&
            v < seen.y1 + supY)) {
        continue;
      }
      const int fx = static_cast<int>(std::floor(u - supX)) + 1;
      const int fy = static_cast<int>(std::floor(v - supY)) + 1;
      float tx = 0, ty = 0;
      for (int k = 0; k < nx; ++k) tx += wx[k] = weight((fx + k - u) / stretchX);
      for (int k = 0; k < ny; ++k) ty += wy[k] = weight((fy + k - v) / stretchY);
      // Taps outside the visible part are transparent: they weigh but add nothing.
      Pixel sum = zero;
      const int j0 = std::max(0, seen.y0 - fy), j1 = std::min(ny, seen.y1 - fy);
      const int k0 = std::max(0, seen.x0 - fx), k1 = std::min(nx, seen.x1 - fx);
      // Each row is read from its first visible tap on: the index never
      // points before the row or past the buffer.
      for (int j = j0; j < j1 && k0 < k1; ++j) {
        const Pixel* row = &src[static_cast<size_t>(fy + j - seen.y0) * vw +
                                static_cast<size_t>(fx + k0 - seen.x0)];
        Pixel line = zero;
        for (int k = k0; k < k1; ++k) line += wx[k] * row[k - k0];
        sum += wy[j] * line;
      }
      sum /= tx * ty;
      // The cubic's lobes can leave the range; a premultiplied colour never
      // exceeds its alpha.
      const float a = std::clamp(sum[3], 0.0f, 255.0f);
      if (a <= 0) continue;
      const float keep = 1 - a / 255;
      for (int c = 0; c < 3; ++c) {
        const float colour = std::clamp(sum[c], 0.0f, a);
        out[c] = static_cast<uint8_t>(std::min(255.0f, colour + out[c] * keep + 0.5f));
      }
      out[3] = static_cast<uint8_t>(std::min(255.0f, a + out[3] * keep + 0.5f));
    }
  }
}

}  // namespace kestrel::skin
