/*
 * Drives WriteSmallerJpeg end to end over synthetic scenes and any sample photos it finds,
 * checking the output against plain libjpeg and two decoders. PictureRows feeds rows and checks
 * their order, and BufferOutput collects the written bytes and can refuse them. Trap turns
 * libjpeg's fatal errors into a longjmp back into DefaultJpeg or Decode and counts warnings. Sizes
 * are held to DefaultJpeg's at the same quality, and decoding is judged by Decode's dimensions and
 * warning count and by djpeg printing nothing. Further tests cover byte budgets through
 * HighestQualityWithin, copied markers and ICC chunks, refused arguments, a failing output, and
 * ScanBytes.
 */
#include "engine/jpeg/smaller/SmallerJpeg.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "engine/QualitySearch.h"
#include "engine/jpeg/smaller/ScanScripts.h"

namespace dropshrink {
namespace {

struct Picture {
  std::string name;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t components = 3;
  std::vector<std::uint8_t> pixels;
};

class PictureRows : public RowSource {
 public:
  explicit PictureRows(const Picture& picture) : picture_(picture) {}
  const std::uint8_t* Row(std::int32_t y) override {
    // next_ starts at 0 and goes up by one per call, so a skipped, repeated or out-of-order row
    // fails this check.
    EXPECT_EQ(y, next_++) << "rows are asked for in order, each once";
    return picture_.pixels.data() + static_cast<std::size_t>(y) * picture_.width *
                                        static_cast<std::size_t>(picture_.components);
  }

 private:
  const Picture& picture_;
  std::int32_t next_ = 0;
};

class BufferOutput : public JpegOutput {
 public:
  // The bytes are kept even when refused, and while accept is false every call reports DiskFull.
  Failure Put(std::span<const std::uint8_t> bytes) override {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return accept ? Failure::None : Failure::DiskFull;
  }
  std::vector<std::uint8_t> data;
  bool accept = true;
};

// manager must stay the first member: libjpeg passes back only the jpeg_error_mgr pointer, and
// Jump and CountWarning cast it to Trap*.
struct Trap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  int warnings;
};

// Stands in for libjpeg's error_exit, which would otherwise end the process, by jumping back to
// the setjmp in DefaultJpeg or Decode; it never returns.
[[noreturn]] void Jump(j_common_ptr info) {
  std::longjmp(reinterpret_cast<Trap*>(info->err)->jump, 1);
}

// libjpeg uses level -1 for warnings and 0 or more for trace messages, so only warnings are
// counted, and nothing is printed.
void CountWarning(j_common_ptr info, int level) {
  if (level < 0) ++reinterpret_cast<Trap*>(info->err)->warnings;
}

// libjpeg with the settings `cjpeg -quality Q -optimize` uses: the size to stay within.
std::vector<std::uint8_t> DefaultJpeg(const Picture& picture, int quality) {
  jpeg_compress_struct compressor{};
  Trap trap{};
  compressor.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = Jump;
  unsigned char* data = nullptr;
  unsigned long size = 0;
  // Fatal errors land here: the compressor is destroyed, any buffer jpeg_mem_dest made is freed,
  // and the caller gets an empty vector.
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_compress(&compressor);
    std::free(data);
    return {};
  }
  jpeg_create_compress(&compressor);
  jpeg_mem_dest(&compressor, &data, &size);
  compressor.image_width = static_cast<JDIMENSION>(picture.width);
  compressor.image_height = static_cast<JDIMENSION>(picture.height);
  compressor.input_components = picture.components;
  compressor.in_color_space = picture.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&compressor);
  compressor.optimize_coding = TRUE;
  jpeg_set_quality(&compressor, quality, TRUE);
  jpeg_start_compress(&compressor, TRUE);
  // Bytes per interleaved row; next_scanline times this gives the row libjpeg asks for next.
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * picture.components;
  while (compressor.next_scanline < compressor.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(picture.pixels.data() + compressor.next_scanline * rowBytes);
    jpeg_write_scanlines(&compressor, &row, 1);
  }
  jpeg_finish_compress(&compressor);
  jpeg_destroy_compress(&compressor);
  std::vector<std::uint8_t> bytes(data, data + size);
  std::free(data);
  return bytes;
}

struct Decoded {
  bool ok = false;
  int warnings = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t components = 0;
  std::vector<std::uint8_t> pixels;
};

Decoded Decode(const std::vector<std::uint8_t>& jpeg) {
  jpeg_decompress_struct decompressor{};
  Trap trap{};
  decompressor.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = Jump;
  trap.manager.emit_message = CountWarning;
  Decoded decoded;
  // After a fatal error Decode returns a default Decoded whose ok is false, so callers check ok
  // before anything else.
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_decompress(&decompressor);
    return {};
  }
  jpeg_create_decompress(&decompressor);
  jpeg_mem_src(&decompressor, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&decompressor, TRUE);
  jpeg_start_decompress(&decompressor);
  decoded.width = static_cast<std::int32_t>(decompressor.output_width);
  decoded.height = static_cast<std::int32_t>(decompressor.output_height);
  decoded.components = decompressor.output_components;
  decoded.pixels.resize(static_cast<std::size_t>(decoded.width) * decoded.height *
                        decoded.components);
  while (decompressor.output_scanline < decompressor.output_height) {
    JSAMPROW row = decoded.pixels.data() + static_cast<std::size_t>(decompressor.output_scanline) *
                                               decoded.width * decoded.components;
    jpeg_read_scanlines(&decompressor, &row, 1);
  }
  jpeg_finish_decompress(&decompressor);
  jpeg_destroy_decompress(&decompressor);
  // Warnings gathered by CountWarning over the whole decode; the smaller writer's files are
  // expected to raise none.
  decoded.warnings = trap.warnings;
  decoded.ok = true;
  return decoded;
}

// What Debian's decoder says about a file: its exit status and anything it printed on stderr.
std::string DjpegComplaint(const std::vector<std::uint8_t>& jpeg) {
  // The process id keeps test processes running at the same time from sharing one file, which is
  // removed again before returning.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("smaller-test-" + std::to_string(::getpid()) + ".jpg");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "cannot write " + path.string();
  std::fwrite(jpeg.data(), 1, jpeg.size(), file);
  std::fclose(file);
  // Redirections apply left to right: stderr goes to the pipe, then stdout to /dev/null, so only
  // messages are read, not the decoded image.
  const std::string command = "djpeg -pnm '" + path.string() + "' 2>&1 >/dev/null";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string said;
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
  const int status = pipe == nullptr ? -1 : ::pclose(pipe);
  std::filesystem::remove(path);
  // A clean decode gives the empty string; if popen fails, status is -1 and is reported like any
  // other nonzero status.
  if (status != 0) said += "exit status " + std::to_string(status);
  return said;
}

Picture Make(std::string name, std::int32_t width, std::int32_t height, std::int32_t components,
             std::uint8_t (*sample)(std::int32_t x, std::int32_t y, std::int32_t c)) {
  // Samples are pushed in row-major interleaved order, the layout PictureRows and libjpeg read.
  Picture picture{std::move(name), width, height, components, {}};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      for (std::int32_t c = 0; c < components; ++c) picture.pixels.push_back(sample(x, y, c));
    }
  }
  return picture;
}

// Smooth shading with edges and fine detail, the kinds of content a photo mixes.
std::uint8_t Scene(std::int32_t x, std::int32_t y, std::int32_t c) {
  // shade is a diagonal ramp offset per channel, edge adds 60 on alternate 13 x 11 cells, and
  // detail lies in -11..11; the sum runs from 0 + 0 - 11 + 40 = 29 to 127 + 60 + 11 + 40 = 238.
  const int shade = (x * 3 + y * 2 + c * 40) % 256;
  const int edge = ((x / 13 + y / 11) % 2) * 60;
  const int detail = ((x * 7919 + y * 104729 + c * 31) % 23) - 11;
  return static_cast<std::uint8_t>(std::clamp(shade / 2 + edge + detail + 40, 0, 255));
}

// A real photograph from a JPEG the tests can read, when one is there.
std::vector<Picture> Photos() {
  std::vector<Picture> photos;
  // DROPSHRINK_SAMPLES names the directory searched; a file that is missing or fails to decode is
  // skipped, so this may return no pictures.
  const std::filesystem::path samples = DROPSHRINK_SAMPLES;
  for (const char* name : {"colour-jpeg.jpg", "grey-jpeg.jpg"}) {
    std::FILE* file = std::fopen((samples / name).c_str(), "rb");
    if (file == nullptr) continue;
    std::vector<std::uint8_t> bytes;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
      bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
    const Decoded decoded = Decode(bytes);
    if (decoded.ok) {
      photos.push_back({name, decoded.width, decoded.height, decoded.components, decoded.pixels});
    }
  }
  return photos;
}

std::vector<Picture> Pictures() {
  // Photos come first, then synthetic cases: flat areas, single pixels, a single row or column,
  // sides that are not multiples of 8 or 16, and a one-pixel black and white checkerboard.
  std::vector<Picture> pictures = Photos();
  pictures.push_back(Make("scene 97x61", 97, 61, 3, Scene));
  pictures.push_back(Make("grey scene 97x61", 97, 61, 1, Scene));
  pictures.push_back(
      Make("flat colour 64x48", 64, 48, 3, [](std::int32_t, std::int32_t, std::int32_t c) {
        return static_cast<std::uint8_t>(60 + 70 * c);
      }));
  pictures.push_back(
      Make("flat grey 40x40", 40, 40, 1,
           [](std::int32_t, std::int32_t, std::int32_t) { return std::uint8_t{128}; }));
  pictures.push_back(Make("1x1", 1, 1, 3, Scene));
  pictures.push_back(Make("grey 1x1", 1, 1, 1, Scene));
  pictures.push_back(Make("one row 33x1", 33, 1, 3, Scene));
  pictures.push_back(Make("one column 1x65", 1, 65, 3, Scene));
  pictures.push_back(Make("odd 17x9", 17, 9, 3, Scene));
  pictures.push_back(Make("odd 31x17", 31, 17, 3, Scene));
  pictures.push_back(
      Make("black and white", 50, 30, 3, [](std::int32_t x, std::int32_t y, std::int32_t) {
        return static_cast<std::uint8_t>((x + y) % 2 ? 255 : 0);
      }));
  return pictures;
}

TEST(SmallerJpegTest, EveryPictureDecodesCleanlyAndIsNeverLargerThanTheDefault) {
  for (const Picture& picture : Pictures()) {
    for (int quality : {1, 40, 75, 95, 100}) {
      SCOPED_TRACE(picture.name + " at " + std::to_string(quality));
      PictureRows rows(picture);
      BufferOutput output;
      const SmallerResult result = WriteSmallerJpeg(rows, picture.width, picture.height,
                                                    picture.components, quality, {}, {}, output);
      ASSERT_EQ(result.failure, Failure::None);
      EXPECT_EQ(result.bytes, output.data.size());
      // Never larger than libjpeg's own optimised file at the same quality, and readable by
      // libjpeg without warnings and by djpeg without complaint.
      EXPECT_LE(output.data.size(), DefaultJpeg(picture, quality).size());
      const Decoded decoded = Decode(output.data);
      ASSERT_TRUE(decoded.ok);
      EXPECT_EQ(decoded.warnings, 0);
      EXPECT_EQ(decoded.width, picture.width);
      EXPECT_EQ(decoded.height, picture.height);
      EXPECT_EQ(decoded.components, picture.components);
      EXPECT_EQ(DjpegComplaint(output.data), "");
    }
  }
}

// The byte budget's search (the engine's own) finds a quality for the smaller writer no lower than
// for the default one, for budgets across the whole range of the default's sizes.
TEST(SmallerJpegTest, AByteBudgetIsMetAtAQualityNoLowerThanTheDefaultNeeds) {
  for (const Picture& picture : Photos()) {
    SCOPED_TRACE(picture.name);
    // Each size comes from a full write through a fresh PictureRows and BufferOutput, so the
    // search may ask for any quality any number of times; a failed write gives no size.
    auto smallerSize = [&](std::int32_t quality) -> std::optional<std::uint64_t> {
      PictureRows rows(picture);
      BufferOutput output;
      const SmallerResult result = WriteSmallerJpeg(rows, picture.width, picture.height,
                                                    picture.components, quality, {}, {}, output);
      if (result.failure != Failure::None) return std::nullopt;
      return result.bytes;
    };
    auto defaultSize = [&](std::int32_t quality) -> std::optional<std::uint64_t> {
      return DefaultJpeg(picture, quality).size();
    };
    auto never = [] { return Failure::InvalidArgument; };
    const std::uint64_t low = *defaultSize(kLowestBudgetQuality);
    const std::uint64_t high = *defaultSize(100);
    for (int step = 0; step <= 8; ++step) {
      // Nine budgets from the default's size at kLowestBudgetQuality up to its size at 100;
      // multiplying before dividing keeps the steps even, e.g. low 1000 and high 9000 give 1000,
      // 2000, up to 9000.
      const std::uint64_t budget = low + (high - low) * static_cast<std::uint64_t>(step) / 8;
      const QualityChoice byDefault = HighestQualityWithin(budget, 100, defaultSize, never);
      // Both searches get the same budget, the same top quality and the same never lambda; only
      // the size function differs.
      const QualityChoice bySmaller = HighestQualityWithin(budget, 100, smallerSize, never);
      ASSERT_EQ(byDefault.failure, Failure::None) << budget;
      ASSERT_EQ(bySmaller.failure, Failure::None) << budget;
      EXPECT_GE(bySmaller.quality, byDefault.quality) << "budget " << budget;
      // The smaller writer runs again at the chosen quality, so the file that quality produces
      // must itself fit the budget.
      EXPECT_LE(*smallerSize(bySmaller.quality), budget);
    }
  }
}

TEST(SmallerJpegTest, FlatColourComesBackWithinOneLevel) {
  const Picture flat = Make("flat", 40, 24, 3, [](std::int32_t, std::int32_t, std::int32_t c) {
    // Channels are 30, 120 and 210 everywhere, so only rounding in conversion and quantisation can
    // move a decoded value.
    return static_cast<std::uint8_t>(30 + 90 * c);
  });
  PictureRows rows(flat);
  BufferOutput output;
  ASSERT_EQ(WriteSmallerJpeg(rows, flat.width, flat.height, 3, 75, {}, {}, output).failure,
            Failure::None);
  const Decoded decoded = Decode(output.data);
  ASSERT_TRUE(decoded.ok);
  for (std::size_t i = 0; i < decoded.pixels.size(); ++i) {
    EXPECT_NEAR(decoded.pixels[i], flat.pixels[i], 1) << "at byte " << i;
  }
}

TEST(SmallerJpegTest, MarkersAreCopiedIntoTheFile) {
  const Picture picture = Make("scene", 20, 20, 3, Scene);
  // The payload only, without the 0xFF, marker code and length bytes that the writer adds.
  const std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
  const JpegMarker markers[] = {{JPEG_APP0 + 1, exif}};
  // Only its bytes matter here: the library splits it into chunks that name themselves.
  const std::vector<std::uint8_t> profile(70000, 7);
  PictureRows rows(picture);
  BufferOutput output;
  ASSERT_EQ(WriteSmallerJpeg(rows, 20, 20, 3, 75, markers, profile, output).failure, Failure::None);
  // 0xFF 0xE1 (APP1), then the big-endian length 12, which counts its own 2 bytes plus the 10
  // payload bytes.
  const std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0, 12,  'E', 'x', 'i',
                                             'f',  0,    0, 'M', 'M', 0,   42};
  EXPECT_NE(std::search(output.data.begin(), output.data.end(), segment.begin(), segment.end()),
            output.data.end());
  // Two chunks, the second naming itself 2 of 2.
  const std::string icc = "ICC_PROFILE";
  const auto first = std::search(output.data.begin(), output.data.end(), icc.begin(), icc.end());
  ASSERT_NE(first, output.data.end());
  // Searching from first + 1 skips the first chunk's identifier and finds the next one.
  const auto second = std::search(first + 1, output.data.end(), icc.begin(), icc.end());
  ASSERT_NE(second, output.data.end());
  // After the 11 letters of ICC_PROFILE and a zero byte come the chunk's sequence number and the
  // chunk count, both 2 in the second chunk.
  EXPECT_EQ(second[12], 2);
  EXPECT_EQ(second[13], 2);
  EXPECT_EQ(DjpegComplaint(output.data), "");
}

TEST(SmallerJpegTest, RefusesWhatItCannotWriteWithoutAskingForRows) {
  const Picture picture = Make("scene", 8, 8, 3, Scene);
  // 65534 payload bytes plus the 2-byte length field come to more than the 65535 a segment's
  // length can express.
  const std::vector<std::uint8_t> tooLong(65534, 0);
  const JpegMarker oversized[] = {{JPEG_APP0 + 1, tooLong}};
  struct Case {
    const char* what;
    std::int32_t width, height, components, quality;
    std::span<const JpegMarker> markers;
    Failure failure;
  };
  // Each case breaks one rule: a zero side, a side beyond what the writer accepts, two components,
  // quality outside 1..100, or an oversized marker.
  const Case cases[] = {
      {"no width", 0, 8, 3, 75, {}, Failure::InvalidArgument},
      {"no height", 8, 0, 3, 75, {}, Failure::InvalidArgument},
      {"wider than JPEG allows", 65501, 8, 3, 75, {}, Failure::TooLarge},
      {"taller than JPEG allows", 8, 65501, 1, 75, {}, Failure::TooLarge},
      {"two components", 8, 8, 2, 75, {}, Failure::InvalidArgument},
      {"quality 0", 8, 8, 3, 0, {}, Failure::InvalidArgument},
      {"quality 101", 8, 8, 3, 101, {}, Failure::InvalidArgument},
      {"a marker longer than a segment", 8, 8, 3, 75, oversized, Failure::InvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureRows rows(picture);
    BufferOutput output;
    EXPECT_EQ(
        WriteSmallerJpeg(rows, c.width, c.height, c.components, c.quality, c.markers, {}, output)
            .failure,
        c.failure);
    // Each refusal comes before any byte is written, so the output stays empty.
    EXPECT_TRUE(output.data.empty());
  }
}

TEST(SmallerJpegTest, AnOutputThatTakesTooLittleFailsForItsOwnReason) {
  const Picture picture = Make("scene", 16, 16, 3, Scene);
  PictureRows rows(picture);
  BufferOutput output;
  // Every Put reports DiskFull, and the writer must pass that failure on instead of one of its
  // own.
  output.accept = false;
  EXPECT_EQ(WriteSmallerJpeg(rows, 16, 16, 3, 75, {}, {}, output).failure, Failure::DiskFull);
}

TEST(ScanScriptsTest, ScanBytesAddUpToTheFileLessItsEndMarker) {
  const Picture picture = Make("scene", 97, 61, 3, Scene);
  PictureRows rows(picture);
  BufferOutput output;
  ASSERT_EQ(WriteSmallerJpeg(rows, 97, 61, 3, 75, {}, {}, output).failure, Failure::None);
  std::vector<std::uint64_t> bytes;
  // ScanBytes gives one byte count per scan; with the 2-byte end-of-image marker they make up the
  // whole file, e.g. a 20000-byte file needs counts that sum to 19998.
  ASSERT_TRUE(ScanBytes(output.data.data(), output.data.size(), bytes));
  std::uint64_t sum = 0;
  for (std::uint64_t b : bytes) sum += b;
  EXPECT_EQ(sum + 2, output.data.size());
  // Dropping the last 3 bytes removes the end marker and one byte before it, and ScanBytes must
  // reject that.
  EXPECT_FALSE(ScanBytes(output.data.data(), output.data.size() - 3, bytes));
}

}  // namespace
}  // namespace dropshrink
