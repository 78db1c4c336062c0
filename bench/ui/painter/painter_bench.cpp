// Fills at the panel's size (804 × 488 logical units) at paint scales 1 and 2.
#include <benchmark/benchmark.h>

#include "ui/painter/context.h"

namespace {

using kestrel::painter::ImageBuffer;
using kestrel::painter::NewContextForImageWithOptions;
using kestrel::painter::Rgba;

constexpr int kPanelWidth = 804;
constexpr int kPanelHeight = 488;

// The whole panel at sub-pixel corners: every row has two edge cells and
// one long run.
void BM_FillPanelRectangle(benchmark::State& state) {
  // The argument serves as pixels per logical unit, so the buffer is 804 × 488 at 1 and 1608 × 976
  // at 2.
  const double scale = static_cast<double>(state.range(0));
  ImageBuffer buffer(static_cast<int>(kPanelWidth * scale), static_cast<int>(kPanelHeight * scale));
  buffer.fill({20, 20, 24, 255});
  auto ctx = NewContextForImageWithOptions(buffer.view(), {});
  ctx->SetColor({50, 50, 54, 255});
  for (auto _ : state) {
    // The half-pixel inset is not scaled: at scale 1 the fill runs from 0.5 to 803.5 across and
    // from 0.5 to 487.5 down, so the outermost pixels are partly covered at both scales.
    ctx->FillRectangle(0.5, 0.5, buffer.width() - 1, buffer.height() - 1);
    benchmark::DoNotOptimize(buffer.bytes().data());
  }
  // An item is one pixel, 392,352 per pass at scale 1 and four times that at scale 2, which makes
  // the two rates comparable.
  state.SetItemsProcessed(state.iterations() * buffer.width() * buffer.height());
}
BENCHMARK(BM_FillPanelRectangle)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A whole-panel rounded box, translucent so every pixel goes through the blender.
void BM_FillPanelRoundedRectangleBlended(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  ImageBuffer buffer(static_cast<int>(kPanelWidth * scale), static_cast<int>(kPanelHeight * scale));
  buffer.fill({20, 20, 24, 255});
  auto ctx = NewContextForImageWithOptions(buffer.view(), {});
  ctx->SetColor({242, 169, 59, 128});
  for (auto _ : state) {
    // Nothing clears the buffer between passes, so each pass after the first blends over the
    // result of the one before.
    ctx->FillRoundedRectangle(4 * scale, 4 * scale, (kPanelWidth - 8) * scale,
                              (kPanelHeight - 8) * scale, 24 * scale);
    benchmark::DoNotOptimize(buffer.bytes().data());
  }
  state.SetItemsProcessed(state.iterations() * buffer.width() * buffer.height());
}
BENCHMARK(BM_FillPanelRoundedRectangleBlended)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The text-entry box's shapes: frame, body, selection and caret in one value field.
void BM_EntryBoxShapes(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  ImageBuffer buffer(static_cast<int>(kPanelWidth * scale), static_cast<int>(kPanelHeight * scale));
  buffer.fill({20, 20, 24, 255});
  auto ctx = NewContextForImageWithOptions(buffer.view(), {});
  const double bx = 372 * scale, by = 300 * scale, bw = 60 * scale, bh = 20 * scale;
  for (auto _ : state) {
    ctx->SetColor({242, 169, 59, 255});
    ctx->FillRoundedRectangle(bx, by, bw, bh, 4 * scale);
    ctx->SetColor({50, 50, 54, 255});
    // One unit in on each side, with the radius cut from 4 to 3 as well, leaves a ring of the
    // frame colour that keeps its width round the corners.
    ctx->FillRoundedRectangle(bx + scale, by + scale, bw - 2 * scale, bh - 2 * scale, 3 * scale);
    ctx->SetColor({137, 104, 56, 255});
    ctx->FillRectangle(bx + 10 * scale, by + 2 * scale, 30 * scale, 16 * scale);
    ctx->SetColor({243, 241, 236, 255});
    // The caret starts where the selection ends: at scale 1 the selection covers 382 to 412 and
    // the caret 412 to 413.
    ctx->FillRectangle(bx + 40 * scale, by + 2 * scale, scale, 16 * scale);
    benchmark::DoNotOptimize(buffer.bytes().data());
  }
}
BENCHMARK(BM_EntryBoxShapes)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
