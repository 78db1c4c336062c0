// `crestline snapshot` through the built module under the X server named by
// DISPLAY: the pictures it writes, the snapshots the bundle carries (which
// must still show what the panel paints now), and its errors.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace kestrel::tools::test {
namespace {

const std::string kTool = CRESTLINE_TOOL;
const std::string kBundle = CRESTLINE_BUNDLE;
const std::string kSnapshotDir = CRESTLINE_SNAPSHOT_DIR;
const std::string kViewPlugin = VIEWPLUGIN_MODULE;

bool haveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d != nullptr && *d != 0;
}

#define REQUIRE_DISPLAY() \
  if (!haveDisplay()) GTEST_SKIP() << "DISPLAY is not set: no X server to show the editor on"

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

std::optional<Picture> readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return std::nullopt;
  return p;
}

// Where two pictures of one size differ beyond anti-aliasing noise: a pixel
// differs when a channel is off by more than `noise` levels, strongly by more
// than 32. Noise stays spread thinly; a missing or moved element leaves a
// cluster of strong differences in some 8 x 8 block.
struct Difference {
  double differing = 0;  // fraction of the pixels
  int densestBlock = 0;  // strong differences in the worst 8 x 8 block
  int blockX = 0, blockY = 0;
};

Difference compare(const Picture& a, const Picture& b, int noise = 4) {
  Difference d;
  size_t differing = 0;
  const int bw = (a.width + 7) / 8, bh = (a.height + 7) / 8;
  std::vector<int> strong(size_t(bw) * bh, 0);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.at(x, y)[c] - b.at(x, y)[c]));
      differing += worst > noise;
      strong[size_t(y / 8) * bw + x / 8] += worst > 32;
    }
  }
  d.differing = double(differing) / (double(a.width) * a.height);
  const auto worst = std::max_element(strong.begin(), strong.end());
  d.densestBlock = *worst;
  d.blockX = int(worst - strong.begin()) % bw * 8;
  d.blockY = int(worst - strong.begin()) / bw * 8;
  return d;
}

// Only anti-aliasing noise: a few stray pixels, never a cluster.
::testing::AssertionResult sameWithinNoise(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) {
    return ::testing::AssertionFailure() << "sizes differ: " << a.width << "x" << a.height
                                         << " and " << b.width << "x" << b.height;
  }
  const Difference d = compare(a, b);
  if (d.differing <= 0.001 && d.densestBlock <= 2) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << d.differing * 100 << "% of the pixels differ; the densest cluster, " << d.densestBlock
         << " strongly different pixels, is at " << d.blockX << "," << d.blockY;
}

// The mean of the largest channel difference over a logical rectangle.
double meanDifference(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.at(x, y)[c] - b.at(x, y)[c]));
      sum += worst;
    }
  }
  return sum / (double(x1 - x0) * (y1 - y0));
}

// Pixels of a rectangle whose colour is far from grey (lamps glow red, their
// captions are yellow; bare steel is grey).
int colouredPixels(const Picture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* c = p.at(x, y);
      n += std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) > 48;
    }
  }
  return n;
}

struct SnapshotClass {
  std::string index;
  std::string cid;
};

std::vector<SnapshotClass> classesOfTheFactory() {
  RunResult r = RunProgram(kTool, {"info", "--json", kBundle});
  std::vector<SnapshotClass> out;
  if (r.exitCode != 0) return out;
  const JsonValue doc = JsonValue::Parse(r.out);
  for (size_t i = 0; i < doc["classes"].array.size(); ++i) {
    out.push_back({std::to_string(i), doc["classes"][i]["cid"].string});
  }
  return out;
}

std::string snapshotName(const std::string& cid, int scale) {
  return cid + (scale == 1 ? "_snapshot.png" : "_snapshot_2.0x.png");
}

// Each class at scale 1 and 2, drawn now through the module, against the
// snapshot committed in the source tree; the bundle carries that very file.
// When the panel changes on purpose: cmake --build build --target Crestline_snapshots.
TEST(CrestlineSnapshot, CommittedSnapshotsShowWhatThePanelPaintsNow) {
  REQUIRE_DISPLAY();
  const std::vector<SnapshotClass> classes = classesOfTheFactory();
  ASSERT_EQ(classes.size(), 2u);
  TempDir dir;
  for (const SnapshotClass& c : classes) {
    for (const int scale : {1, 2}) {
      const std::string name = snapshotName(c.cid, scale);
      SCOPED_TRACE(name);
      RunResult r = RunProgram(kTool, {"snapshot", kBundle, "--class", c.index, "--scale",
                                       std::to_string(scale), "--out", dir / name});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const std::optional<Picture> now = readPng(dir / name);
      const std::optional<Picture> committed = readPng(kSnapshotDir + "/" + name);
      ASSERT_TRUE(now && committed);
      EXPECT_EQ(now->width, 804 * scale);
      EXPECT_EQ(now->height, 488 * scale);
      EXPECT_TRUE(sameWithinNoise(*now, *committed))
          << "the panel no longer paints " << kSnapshotDir << "/" << name
          << "; if that is intended, make the snapshots anew (target Crestline_snapshots)";
      EXPECT_TRUE(ReadFile(kBundle + "/Contents/Resources/Snapshots/" + name) ==
                  ReadFile(kSnapshotDir + "/" + name))
          << "the bundle's copy differs from the committed snapshot";
    }
  }
}

// The legacy class: the same panel without lamps, their captions and the
// separator, and the Hard Clip button at x 476 instead of 698.
TEST(CrestlineSnapshot, TheLegacyPanelHasNoLampsAndItsButtonFurtherLeft) {
  const std::vector<SnapshotClass> classes = classesOfTheFactory();
  ASSERT_EQ(classes.size(), 2u);
  const std::optional<Picture> current =
      readPng(kSnapshotDir + "/" + snapshotName(classes[0].cid, 1));
  const std::optional<Picture> legacy =
      readPng(kSnapshotDir + "/" + snapshotName(classes[1].cid, 1));
  ASSERT_TRUE(current && legacy);

  // Above the lower rule both panels are the same.
  Picture top = *current, legacyTop = *legacy;
  top.height = legacyTop.height = 368;
  EXPECT_TRUE(sameWithinNoise(top, legacyTop));

  // The lamps with their captions, and the separator: only in the current
  // class. (The legacy button's yellow caption stands left of the third lamp.)
  EXPECT_GT(colouredPixels(*current, 90, 385, 305, 455), 1000);
  EXPECT_EQ(colouredPixels(*legacy, 90, 385, 305, 455), 0);
  EXPECT_GT(colouredPixels(*current, 392, 391, 428, 425), 100);
  EXPECT_EQ(colouredPixels(*legacy, 392, 391, 428, 425), 0);
  EXPECT_GT(meanDifference(*current, *legacy, 502, 390, 508, 450), 20);

  // The button's face, inside its bevel, shifted by 222 pixels; where the
  // current class has its button the legacy plate is bare.
  double shifted = 0;
  for (int y = 390; y < 446; ++y) {
    for (int x = 698 - 26; x < 698 + 26; ++x) {
      for (int ch = 0; ch < 3; ++ch)
        shifted =
            std::max(shifted, double(std::abs(current->at(x, y)[ch] - legacy->at(x - 222, y)[ch])));
    }
  }
  EXPECT_LE(shifted, 8);
  EXPECT_GT(meanDifference(*current, *legacy, 698 - 26, 390, 698 + 26, 446), 20);
}

// What the options change: the content scale sets the picture's size, and the
// values set on the command line are those the editor opens with.
TEST(CrestlineSnapshot, ScaleAndValuesShapeThePicture) {
  REQUIRE_DISPLAY();
  TempDir dir;
  RunResult r = RunProgram(kTool, {"snapshot", kBundle, "--scale", "1.5", "--out", dir / "a.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("1206x732"), std::string::npos) << r.out;
  std::optional<Picture> a = readPng(dir / "a.png");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->width, 1206);
  EXPECT_EQ(a->height, 732);

  r = RunProgram(kTool, {"snapshot", kBundle, "--out", dir / "plain.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunProgram(kTool, {"snapshot", kBundle, "--param", "Hard Clip=on", "--out", dir / "on.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::optional<Picture> plain = readPng(dir / "plain.png"), on = readPng(dir / "on.png");
  ASSERT_TRUE(plain && on);
  // The button glows and reads ON; the knobs stay as they were.
  EXPECT_GT(meanDifference(*plain, *on, 698 - 26, 392, 698 + 26, 444), 10);
  EXPECT_GT(meanDifference(*plain, *on, 560, 420, 620, 450), 5);
  Picture plainTop = *plain, onTop = *on;
  plainTop.height = onTop.height = 368;
  EXPECT_TRUE(sameWithinNoise(plainTop, onTop));
}

// Every error: one "crestline: " line naming the problem, a non-zero exit
// and no picture.
TEST(CrestlineSnapshot, ErrorsReportOneLineAndWriteNoPicture) {
  REQUIRE_DISPLAY();
  TempDir dir;
  const std::string out = dir / "out.png";
  struct Case {
    std::vector<std::string> args;
    std::string message;
    const char* display = nullptr;  // DISPLAY for the run; null keeps it
  };
  const Case cases[] = {
      {{"snapshot", kBundle, "--out", out}, "DISPLAY is not set", ""},
      {{"snapshot", kBundle, "--out", out}, "cannot connect to the X display \":4711\"", ":4711"},
      {{"snapshot", kViewPlugin, "--class", "ViewPlugin No Editor", "--out", out},
       "class \"ViewPlugin No Editor\" has no editor"},
      {{"snapshot", kBundle, "--scale", "9", "--out", out},
       "the editor of \"Crestline\" refused content scale 9: setContentScaleFactor returned "
       "kResultFalse"},
      {{"snapshot", kBundle, "--scale", "0.4", "--out", out}, "refused content scale 0.4"},
      {{"snapshot", kBundle, "--scale", "0", "--out", out}, "invalid scale \"0\""},
      {{"snapshot", kBundle, "--scale", "2x", "--out", out}, "invalid scale \"2x\""},
      {{"snapshot", kBundle, "--scale", "nan", "--out", out}, "invalid scale \"nan\""},
      {{"snapshot", kBundle}, "snapshot needs --out FILE.png"},
      {{"snapshot", "--out", out}, "exactly one BUNDLE"},
      {{"snapshot", kBundle, "--class", "5", "--out", out}, "no class 5"},
      {{"snapshot", kBundle, "--param", "0=7dB", "--out", out},
       "parameter 0 (\"Input Gain\") does not accept \"7dB\""},
      {{"snapshot", kBundle, "--state-in", dir / "missing.state", "--out", out}, "cannot read"},
      {{"snapshot", kBundle, "--block", "64", "--out", out}, "unknown option --block"},
      {{"snapshot", kBundle, "--out", dir / "no/such/folder/x.png"}, "cannot"},
  };
  const std::string display = std::getenv("DISPLAY");
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    if (c.display != nullptr) setenv("DISPLAY", c.display, 1);
    RunResult r = RunProgram(kTool, c.args);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_NE(r.exitCode, 0) << shown;
    EXPECT_EQ(r.err.rfind("crestline: ", 0), 0u) << shown << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
    EXPECT_FALSE(FileExists(out)) << shown;
    for (const auto& name : dir.List()) {
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << shown << " left " << name;
    }
  }
}

}  // namespace
}  // namespace kestrel::tools::test
