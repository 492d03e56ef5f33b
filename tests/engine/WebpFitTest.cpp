// A WebP fitted to a box is shrunk by libwebp as it is decoded, to twice the size written, and
// then filtered to that size: judged against vipsthumbnail, which shares no code with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/ConversionPipeline.h"
#include "engine/readers/WebpReader.h"
#include "tests/support/CjpegReference.h"
#include "tests/support/Files.h"
#include "tests/support/Netpbm.h"
#include "tests/support/PhotoLike.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::ScopedTempDir;

// What a shell command prints, its last line ending dropped.
std::string Output(const std::string& command) {
  // Reads the command's output in 256-byte pieces; a line longer than the buffer arrives over
  // several fgets calls and is joined here. If popen fails, the result is empty.
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    // The command's exit status is ignored, so only what it printed counts.
    pclose(pipe);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(WebpFitTest, ShrunkWhileDecodedItMatchesVipsthumbnail) {
  ScopedTempDir dir;
  // The hand-written PPM header must match these dimensions and three channels.
  const testing::Netpbm photo = testing::PhotoLike(1601, 1203, 3);
  const std::string header = "P6\n1601 1203\n255\n";
  std::vector<unsigned char> ppm(header.begin(), header.end());
  ppm.insert(ppm.end(), photo.pixels.begin(), photo.pixels.end());
  testing::WriteBytes(dir.File("photo.ppm"), ppm);
  const std::string source = dir.File("photo.webp");
  ASSERT_TRUE(testing::RunsCleanly("cwebp -quiet -q 90 '" + dir.File("photo.ppm") + "' -o '" +
                                   source + "'"));
  WebpReader reader;
  // For a 390 box the 1601 × 1203 picture decodes at twice the fit, 780 × 586 (1203 × 780 / 1601 =
  // 586.1), then filters down to 390 × 293.
  reader.FitInto({390, 390});
  RasterImage decoded;
  ASSERT_EQ(reader.Open(source.c_str(), decoded, nullptr), 1);
  EXPECT_EQ(reader.Width(), 780);
  EXPECT_EQ(reader.Height(), 586);
  EXPECT_EQ(reader.Facts().fitted.width, 390);
  EXPECT_EQ(reader.Facts().fitted.height, 293);
  // The reader is closed before the whole conversion opens the same file on its own.
  reader.Close();

  ConversionOptions options;
  options.fitWidth = 390;
  options.fitHeight = 390;
  const std::string ours = dir.File("ours.jpg");
  ASSERT_EQ(ConvertPicture(source.c_str(), ours.c_str(), options, {}, nullptr).result, kSucceeded);
  const std::string theirs = dir.File("vips.jpg");
  ASSERT_TRUE(testing::RunsCleanly("vipsthumbnail '" + source + "' -s 390 -o '" + theirs +
                                   "[Q=75,optimize_coding]'"));
  // Both outputs must share vipsthumbnail's size before their pixels are compared.
  const std::string size = Output("identify -format '%w x %h' '" + theirs + "'");
  EXPECT_EQ(size, "390 x 293");
  EXPECT_EQ(Output("identify -format '%w x %h' '" + ours + "'"), size);
  const std::string psnr =
      Output("compare -metric PSNR '" + ours + "' '" + theirs + "' null: 2>&1 >/dev/null; true");
  // Empty output counts as 0 dB, so the check fails instead of stod throwing.
  EXPECT_GE(std::stod(psnr.empty() ? "0" : psnr), 38.0) << psnr;
}

}  // namespace
}  // namespace dropshrink
