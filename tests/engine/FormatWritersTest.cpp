#include <gtest/gtest.h>

#include <lcms2.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ConversionPipeline.h"
#include "engine/EncodedWriter.h"
#include "engine/QualityCalibration.h"
#include "engine/ReaderChain.h"
#include "engine/avif/AvifWriter.h"
#include "engine/jxl/JxlWriter.h"
#include "engine/readers/DevelopBudget.h"
#include "engine/webp/WebpWriter.h"
#include "platform/files/FileFacts.h"
#include "tests/support/Files.h"
#include "tests/support/PhotoLike.h"
#include "tests/support/PhotoMetadata.h"
#include "tests/support/PngOfRows.h"
#include "tests/support/ScopedFileSizeLimit.h"
#include "tests/support/ScopedTempDir.h"

namespace dropshrink {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::ScopedTempDir;
using testing::WriteBytes;

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// Runs a shell command; its standard output, or nothing when it failed.
std::optional<std::string> Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (pipe == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
    text.append(buffer, got);
  }
  if (pclose(pipe.release()) != 0) return std::nullopt;
  return text;
}

// One output format, as the tests meet it: how its reference decoder makes a PNG of a file.
struct Format {
  OutputFormat format;
  const char* suffix;
  const char* decode;  // a command with %in and %out
  // A command that tells of the file's colour profile, and what it says when there is one.
  const char* profileProbe;
  const char* profileFound;
};

const Format kFormats[] = {
    {OutputFormat::Webp, ".webp", "dwebp -quiet %in -o %out", "exiftool -s -ProfileVersion %in",
     "ProfileVersion"},
    {OutputFormat::Avif, ".avif", "avifdec %in %out >/dev/null", "exiftool -s -ProfileVersion %in",
     "ProfileVersion"},
    {OutputFormat::Jxl, ".jxl", "djxl %in %out >/dev/null 2>&1", "jxlinfo %in",
     "-byte ICC profile"},
};

// A PNG as the reference decoder wrote it: its pixels as RGBA, and whether it has colour.
struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  bool colour = false;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* At(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

// `command` with its %in and %out, when it has them, naming these files.
std::string Naming(std::string command, const std::string& in, const std::string& out = {}) {
  command.replace(command.find("%in"), 3, Quoted(in));
  if (const auto at = command.find("%out"); at != std::string::npos) {
    command.replace(at, 4, Quoted(out));
  }
  return command;
}

Decoded DecodeWithReference(const Format& format, const std::string& file) {
  const std::string png = file + ".png";
  const std::string command = Naming(format.decode, file, png);
  Decoded decoded;
  if (std::system(command.c_str()) != 0) return decoded;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, png.c_str()) == 0) return decoded;
  decoded.colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  image.format = PNG_FORMAT_RGBA;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.rgba.resize(PNG_IMAGE_SIZE(image));
  decoded.ok = png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr) != 0;
  std::filesystem::remove(png);
  return decoded;
}

std::string FormatName(const ::testing::TestParamInfo<Format>& info) {
  return std::string(info.param.suffix + 1);
}

ConversionOptions OptionsFor(const Format& format) {
  ConversionOptions options;
  options.format = format.format;
  return options;
}

ConversionOutcome Convert(const std::string& source, const std::string& destination,
                          const ConversionOptions& options,
                          const platform::ReplaceRules& rules = {},
                          SizeLimitedOutput* limit = nullptr) {
  return ConvertPicture(source.c_str(), destination.c_str(), options, rules, limit);
}

// The format's writer, as the pipeline makes it.
std::unique_ptr<PictureEncoder> EncoderFor(OutputFormat format) {
  switch (format) {
    case OutputFormat::Webp:
      return std::make_unique<WebpWriter>(false, 1);
    case OutputFormat::Avif:
      return std::make_unique<AvifWriter>(false, 1);
    default:
      return std::make_unique<JxlWriter>(false, 1);
  }
}

Bytes PngOfPicture(const testing::Netpbm& picture, int colourType) {
  std::vector<png_bytep> rows;
  auto pixels = picture.pixels;
  const std::size_t rowBytes = std::size_t(picture.width) * picture.channels;
  for (int y = 0; y < picture.height; ++y) rows.push_back(pixels.data() + y * rowBytes);
  return testing::PngOfRows({static_cast<std::uint32_t>(picture.width),
                             static_cast<std::uint32_t>(picture.height), 8, colourType},
                            rows);
}

const platform::ReplaceRules kKeepExisting{
    .runSources = nullptr, .source = std::nullopt, .replaceExisting = false};

const testing::Netpbm kPhoto = testing::PhotoLike(61, 37, 3);

class FormatWritersTest : public ::testing::TestWithParam<Format> {};

INSTANTIATE_TEST_SUITE_P(Formats, FormatWritersTest, ::testing::ValuesIn(kFormats), FormatName);

// The odd conditions the JPEG writer meets, met the same way in each format: the destination keeps
// its bytes, and nothing else is left in the folder.
TEST_P(FormatWritersTest, OddConditionsLeaveTheDestinationAsItWas) {
  const Format& format = GetParam();
  ScopedTempDir dir;
  const std::string photo = dir.File("photo.png");
  WriteBytes(photo, PngOfPicture(kPhoto, PNG_COLOR_TYPE_RGB));
  const std::string out = dir.File(std::string("out") + format.suffix);
  const Bytes older = {'o', 'l', 'd'};
  struct Case {
    const char* what;
    // Writes through the writer, or converts, and says what it failed with.
    std::function<Failure()> run;
    Failure failure;
  };
  const auto writeWith = [&](const platform::ReplaceRules& rules, ProgressCallback progress,
                             std::optional<rlim_t> fileLimit) {
    RasterImage image;
    EXPECT_EQ(ReadImageFile(photo.c_str(), image), kSucceeded);
    const std::unique_ptr<PictureEncoder> encoder = EncoderFor(format.format);
    EncodedWriter writer(*encoder);
    std::optional<testing::ScopedFileSizeLimit> limit;
    if (fileLimit) limit.emplace(*fileLimit);
    writer.Write(out.c_str(), std::move(image), kApplicationSettings, PictureFacts{}, progress,
                 rules, nullptr);
    return writer.LastFailure();
  };
  static std::string intruderAt;
  intruderAt = out;
  const ProgressCallback intrude = [](int, int, int row, int) {
    if (row == 0) WriteBytes(intruderAt, {'n', 'e', 'w'});
  };
  const Case cases[] = {
      {"a file size limit, as a full disk", [&] { return writeWith({}, nullptr, rlim_t{40}); },
       Failure::FileSizeLimit},
      {"an existing destination kept",
       [&] { return writeWith(kKeepExisting, nullptr, std::nullopt); }, Failure::DestinationExists},
      {"the destination is its own source",
       [&] {
         return Convert(photo, dir.Path().string() + "//./photo.png", OptionsFor(format))
             .reason.failure;
       },
       Failure::ReplacesSource},
      {"over the size limit the output is dropped",
       [&] {
         SizeLimitedOutput limit{.largestKept = 10};
         const ConversionOutcome outcome = Convert(photo, out, OptionsFor(format), {}, &limit);
         EXPECT_GT(limit.bytes, 10u);
         EXPECT_FALSE(limit.kept);
         return outcome.reason.failure;
       },
       Failure::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(out, older);
    const Bytes before = ReadBytes(out);
    EXPECT_EQ(c.run(), c.failure);
    EXPECT_EQ(ReadBytes(out), before);
    EXPECT_EQ(dir.Files(),
              (std::vector<std::string>{std::string("out") + format.suffix, "photo.png"}));
  }

  // A file written at the destination while encoding, with none to be replaced, stays.
  std::filesystem::remove(out);
  EXPECT_EQ(writeWith(kKeepExisting, intrude, std::nullopt), Failure::DestinationExists);
  EXPECT_EQ(ReadBytes(out), (Bytes{'n', 'e', 'w'}));

  // A conversion killed while encoding leaves nothing: the output has no name until complete.
  std::filesystem::remove(out);
  const pid_t child = fork();
  if (child == 0) {
    const ProgressCallback die = [](int, int, int row, int) {
      if (row == 0) raise(SIGKILL);
    };
    writeWith({}, die, std::nullopt);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"photo.png"});
}

// The pixel store is filled before any writer runs: a temporary folder without room fails the
// same way in each format, naming the folder.
TEST_P(FormatWritersTest, ATemporaryFolderWithoutRoomLeavesNothing) {
  const Format& format = GetParam();
  ScopedTempDir dir;
  const std::string photo = dir.File("photo.png");
  WriteBytes(photo, PngOfPicture(testing::PhotoLike(200, 100, 3), PNG_COLOR_TYPE_RGB));
  ConversionOutcome outcome;
  {
    testing::ScopedFileSizeLimit limit(16384);
    outcome = Convert(photo, dir.File(std::string("o") + format.suffix), OptionsFor(format));
  }
  EXPECT_EQ(outcome.reason.failure, Failure::NoSpaceForStore);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"photo.png"});
}

// A photo stored on its side (EXIF orientation 6), bright on top: upright, the bright half is on
// the right.
Bytes SidewaysJpeg(const ScopedTempDir& dir) {
  testing::Netpbm stored{48, 32, 3, {}};
  for (int y = 0; y < stored.height; ++y) {
    for (int x = 0; x < stored.width * 3; ++x) stored.pixels.push_back(y < 16 ? 230 : 20);
  }
  WriteBytes(dir.File("sideways.ppm"), [&] {
    const std::string header = "P6\n48 32\n255\n";
    Bytes bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), stored.pixels.begin(), stored.pixels.end());
    return bytes;
  }());
  const std::string jpeg = dir.File("sideways.jpg");
  EXPECT_EQ(
      std::system(
          ("cjpeg -quality 95 " + Quoted(dir.File("sideways.ppm")) + " > " + Quoted(jpeg)).c_str()),
      0);
  std::filesystem::remove(dir.File("sideways.ppm"));
  return testing::WithMarker(ReadBytes(jpeg), 0xE1,
                             testing::ExifMarker(testing::ExifBlock({.orientation = 6})));
}

// A real profile, as every encoder's colour management takes one, and not sRGB, which a JPEG XL
// file keeps as a name instead: wide primaries at gamma 2.2, made by lcms2.
Bytes WideProfile() {
  const cmsCIExyY white{0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries{{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}};
  const std::unique_ptr<cmsToneCurve, void (*)(cmsToneCurve*)> gamma(cmsBuildGamma(nullptr, 2.2),
                                                                     cmsFreeToneCurve);
  cmsToneCurve* curves[3] = {gamma.get(), gamma.get(), gamma.get()};
  const std::unique_ptr<void, cmsBool (*)(cmsHPROFILE)> profile(
      cmsCreateRGBProfile(&white, &primaries, curves), cmsCloseProfile);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile.get(), nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
  return bytes;
}

// What the reference decoder shows of each output: the picture upright, its alpha, one grey.
TEST_P(FormatWritersTest, TheReferenceDecoderSeesItUprightWithAlphaAndGrey) {
  const Format& format = GetParam();
  ScopedTempDir dir;
  const std::string out = dir.File(std::string("out") + format.suffix);

  WriteBytes(dir.File("sideways.jpg"), SidewaysJpeg(dir));
  ASSERT_EQ(Convert(dir.File("sideways.jpg"), out, OptionsFor(format)).result, kSucceeded);
  Decoded upright = DecodeWithReference(format, out);
  ASSERT_TRUE(upright.ok);
  EXPECT_EQ(upright.width, 32);
  EXPECT_EQ(upright.height, 48);
  EXPECT_LT(upright.At(4, 24)[0], 60);
  EXPECT_GT(upright.At(27, 24)[0], 190);

  // Transparent on the left, opaque on the right.
  testing::Netpbm rgba{40, 24, 4, {}};
  for (int y = 0; y < rgba.height; ++y) {
    for (int x = 0; x < rgba.width; ++x) {
      rgba.pixels.insert(rgba.pixels.end(),
                         {200, 80, 40, static_cast<std::uint8_t>(x < 20 ? 0 : 255)});
    }
  }
  WriteBytes(dir.File("alpha.png"), PngOfPicture(rgba, PNG_COLOR_TYPE_RGB_ALPHA));
  ASSERT_EQ(Convert(dir.File("alpha.png"), out, OptionsFor(format)).result, kSucceeded);
  const Decoded alpha = DecodeWithReference(format, out);
  ASSERT_TRUE(alpha.ok);
  EXPECT_LT(alpha.At(5, 12)[3], 16);
  EXPECT_GT(alpha.At(35, 12)[3], 240);
  EXPECT_NEAR(alpha.At(35, 12)[0], 200, 12);
  // Fitted to half the size, too.
  ConversionOptions fit = OptionsFor(format);
  fit.fitWidth = fit.fitHeight = 20;
  ASSERT_EQ(Convert(dir.File("alpha.png"), out, fit).result, kSucceeded);
  const Decoded fitted = DecodeWithReference(format, out);
  ASSERT_TRUE(fitted.ok);
  EXPECT_EQ(fitted.width, 20);
  EXPECT_LT(fitted.At(2, 6)[3], 16);
  EXPECT_GT(fitted.At(17, 6)[3], 240);
  EXPECT_NEAR(fitted.At(17, 6)[0], 200, 12);

  WriteBytes(dir.File("photo.png"), PngOfPicture(kPhoto, PNG_COLOR_TYPE_RGB));
  ConversionOptions grey = OptionsFor(format);
  grey.jpeg.grey = true;
  ASSERT_EQ(Convert(dir.File("photo.png"), out, grey).result, kSucceeded);
  const Decoded levels = DecodeWithReference(format, out);
  ASSERT_TRUE(levels.ok);
  for (std::size_t i = 0; i < levels.rgba.size(); i += 4) {
    ASSERT_NEAR(levels.rgba[i], levels.rgba[i + 1], 2) << i;
    ASSERT_NEAR(levels.rgba[i + 1], levels.rgba[i + 2], 2) << i;
  }
  // Where the format has grey, one channel: JPEG XL's decoder then writes a grey PNG, and AVIF's
  // says so of its planes.
  if (format.format == OutputFormat::Jxl) {
    EXPECT_FALSE(levels.colour);
  }
  if (format.format == OutputFormat::Avif) {
    EXPECT_NE(Output("avifdec --info " + Quoted(out)).value_or("").find("YUV400"),
              std::string::npos);
  }
}

// A source's colour profile is carried, and with the metadata kept its EXIF (saying the pixels are
// upright now) and XMP, each where the format keeps it, as a reader of the format finds them.
TEST_P(FormatWritersTest, ProfileExifAndXmpAreWhereTheFormatKeepsThem) {
  const Format& format = GetParam();
  ScopedTempDir dir;
  const std::string xmp =
      "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') +
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"/></rdf:RDF></x:xmpmeta>";
  Bytes jpeg = SidewaysJpeg(dir);
  jpeg = testing::WithMarker(jpeg, 0xE1, Bytes(xmp.begin(), xmp.end()));
  jpeg = testing::WithMarker(jpeg, 0xE2, testing::IccMarker(1, 1, WideProfile()));
  WriteBytes(dir.File("tagged.jpg"), jpeg);
  const std::string out = dir.File(std::string("out") + format.suffix);
  ConversionOptions keep = OptionsFor(format);
  keep.keepMetadata = true;
  ASSERT_EQ(Convert(dir.File("tagged.jpg"), out, keep).result, kSucceeded);
  const std::string tags =
      Output("exiftool -s -n -Orientation -Rating " + Quoted(out)).value_or("");
  EXPECT_NE(tags.find("Orientation                     : 1"), std::string::npos) << tags;
  EXPECT_NE(tags.find("Rating                          : 4"), std::string::npos) << tags;
  const std::string profile = Output(Naming(format.profileProbe, out)).value_or("");
  EXPECT_NE(profile.find(format.profileFound), std::string::npos) << profile;
  ASSERT_TRUE(DecodeWithReference(format, out).ok);

  // Without keeping metadata, the profile alone is carried.
  ASSERT_EQ(Convert(dir.File("tagged.jpg"), out, OptionsFor(format)).result, kSucceeded);
  EXPECT_EQ(Output("exiftool -s -Rating " + Quoted(out)).value_or("x"), "");
  EXPECT_NE(Output(Naming(format.profileProbe, out)).value_or("").find(format.profileFound),
            std::string::npos);
}

// libjxl reads a profile to code the picture in its colours: one it cannot read fails the
// conversion with that reason, leaving nothing; a colour profile beside a grey output gives way
// to grey sRGB, since one channel cannot be in it.
TEST(JxlProfileTest, AProfileTheEncoderCannotReadFailsAndGreyTakesGreySrgb) {
  ScopedTempDir dir;
  const Bytes jpeg = SidewaysJpeg(dir);
  WriteBytes(dir.File("wide.jpg"),
             testing::WithMarker(jpeg, 0xE2, testing::IccMarker(1, 1, WideProfile())));
  WriteBytes(dir.File("odd.jpg"),
             testing::WithMarker(jpeg, 0xE2, testing::IccMarker(1, 1, testing::Profile(600))));
  ConversionOptions options;
  options.format = OutputFormat::Jxl;
  const ConversionOutcome refused = Convert(dir.File("odd.jpg"), dir.File("odd.jxl"), options);
  EXPECT_EQ(refused.reason.failure, Failure::ProfileRefused);
  EXPECT_EQ(Describe(refused.reason), "colour profile JPEG XL cannot carry");
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"odd.jpg", "sideways.jpg", "wide.jpg"}));

  options.jpeg.grey = true;
  ASSERT_EQ(Convert(dir.File("wide.jpg"), dir.File("grey.jxl"), options).result, kSucceeded);
  EXPECT_NE(Output("jxlinfo " + Quoted(dir.File("grey.jxl"))).value_or("").find("Grayscale"),
            std::string::npos);
}

// A byte budget lowers the format's own quality until the output meets it, or fails leaving
// nothing.
TEST_P(FormatWritersTest, AByteBudgetIsMetInTheFormatsOwnQuality) {
  const Format& format = GetParam();
  ScopedTempDir dir;
  WriteBytes(dir.File("photo.png"),
             PngOfPicture(testing::PhotoLike(160, 120, 3), PNG_COLOR_TYPE_RGB));
  const std::string out = dir.File(std::string("out") + format.suffix);
  ConversionOptions options = OptionsFor(format);
  options.jpeg.quality = 90;
  ASSERT_EQ(Convert(dir.File("photo.png"), out, options).result, kSucceeded);
  const auto full = std::filesystem::file_size(out);
  options.maxBytes = full * 6 / 10;
  ASSERT_EQ(Convert(dir.File("photo.png"), out, options).result, kSucceeded);
  EXPECT_LE(std::filesystem::file_size(out), options.maxBytes);
  EXPECT_TRUE(DecodeWithReference(format, out).ok);

  std::filesystem::remove(out);
  options.maxBytes = 20;
  const ConversionOutcome over = Convert(dir.File("photo.png"), out, options);
  EXPECT_EQ(over.reason.failure, Failure::OverBudget);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"photo.png"});
}

// A picture larger than the format holds, or than its encoder could hold in the memory budget,
// is refused before encoding, with the limit and what to do; nothing is left and the source is
// untouched.
TEST(FormatWriterLimitsTest, TooLargeForTheFormatSaysSoAndLeavesNothing) {
  const struct {
    OutputFormat format;
    const char* suffix;
    int width, height;
    Failure failure;
    const char* says;
  } cases[] = {
      {OutputFormat::Webp, ".webp", 16384, 2, Failure::TooLargeForFormat,
       "16384 x 2 too large for WebP (at most 16383 pixels a side)"},
      {OutputFormat::Avif, ".avif", 2, 32769, Failure::TooLargeForFormat,
       "2 x 32769 too large for AVIF (at most 32768 pixels a side)"},
      // Beyond the budget of any machine; the budget itself is the machine's.
      {OutputFormat::Jxl, ".jxl", 12000, 8000, Failure::OverMemoryBudget,
       "12000 x 8000 too large to encode as JPEG XL (needs 10.6 GB of memory, at most "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    ScopedTempDir dir;
    const std::vector<std::uint8_t> row(std::size_t(c.width) * 3, 90);
    std::vector<png_bytep> rows(std::size_t(c.height), const_cast<png_bytep>(row.data()));
    WriteBytes(dir.File("big.png"),
               testing::PngOfRows(
                   {std::uint32_t(c.width), std::uint32_t(c.height), 8, PNG_COLOR_TYPE_RGB}, rows));
    const Bytes source = ReadBytes(dir.File("big.png"));
    ConversionOptions options;
    options.format = c.format;
    const ConversionOutcome outcome =
        Convert(dir.File("big.png"), dir.File(std::string("big") + c.suffix), options);
    EXPECT_EQ(outcome.result, kWriteFailed);
    EXPECT_EQ(outcome.reason.failure, c.failure);
    const std::string said = Describe(outcome.reason);
    EXPECT_TRUE(said.starts_with(c.says)) << said;
    EXPECT_TRUE(said.ends_with("; --fit makes it smaller")) << said;
    if (c.failure == Failure::OverMemoryBudget) {
      EXPECT_EQ(outcome.reason.budget, DevelopBudgetBytes());
    }
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"big.png"});
    EXPECT_EQ(ReadBytes(dir.File("big.png")), source);
  }
}

// The settings are the reference commands': the same pixels give cwebp's and avifenc's file,
// byte for byte, at the default effort and with --smaller.
TEST(FormatWriterSettingsTest, OutputIsTheReferenceCommandsForTheSamePixels) {
  ScopedTempDir dir;
  WriteBytes(dir.File("photo.png"), PngOfPicture(kPhoto, PNG_COLOR_TYPE_RGB));
  const std::string q = std::to_string(WebpQualityFor(75));
  const std::string quantizer = std::to_string(AvifQuantizerFor(75));
  const std::string in = Quoted(dir.File("photo.png"));
  const std::string ref = Quoted(dir.File("ref"));
  const struct {
    OutputFormat format;
    bool smaller;
    std::string command;
  } cases[] = {
      {OutputFormat::Webp, false, "cwebp -quiet -q " + q + " " + in + " -o " + ref},
      {OutputFormat::Webp, true, "cwebp -quiet -m 6 -q " + q + " " + in + " -o " + ref},
      {OutputFormat::Avif, false,
       "avifenc -s 6 -y 444 --min " + quantizer + " --max " + quantizer + " " + in + " " + ref +
           " >/dev/null"},
      {OutputFormat::Avif, true,
       "avifenc -s 4 -y 444 --min " + quantizer + " --max " + quantizer + " " + in + " " + ref +
           " >/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(std::system(c.command.c_str()), 0);
    ConversionOptions options;
    options.format = c.format;
    options.smaller = c.smaller;
    ASSERT_EQ(Convert(dir.File("photo.png"), dir.File("out"), options).result, kSucceeded);
    EXPECT_TRUE(ReadBytes(dir.File("out")) == ReadBytes(dir.File("ref")));
  }
}

}  // namespace
}  // namespace dropshrink
