// Reference images: thumbnails, loading a file into a picture, and JPEG,
// TIFF, PNG and Photoshop files written through a display LUT as a peer
// reads them, in the kind the save panel's name or popup asks for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/library/image_writers.h"
#include "app/library/reference_images.h"
#include "platform/alert_script.h"
#include "platform/file_contents.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_draw.h"
#include "tests/media/huge_picture_files.h"
#include "tests/media/media_test_files.h"
#include "tests/media/peer_tools.h"
#include "tests/scratch_folder.h"
#include "tests/small_disk.h"

namespace {

using ColourProc = uint8_t (*)(int32_t x, int32_t y, int c);

struct ReferenceImages : testing::Test {
  std::string folder;
  void SetUp() override {
    EXPECT_EQ(QVMediaInitialize(), QVMediaErr_NoErr);
    folder = MakeScratchFolder("reference");
  }
  // A picture of w x h whose channel c (0 red) at (x, y) is colour(x, y, c).
  static TKImagePtr ColourPicture(int32_t w, int32_t h, ColourProc colour) {
    TKImagePtr picture(TKImageCreate(w, h));
    std::vector<uint8_t> pixels(size_t(w) * 4 * h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = &pixels[(size_t(y) * w + x) * 4];  // B, G, R, A in memory
        p[0] = colour(x, y, 2);
        p[1] = colour(x, y, 1);
        p[2] = colour(x, y, 0);
        p[3] = 255;
      }
    EXPECT_EQ(TKImageImport(picture.get(), pixels.data(), w * 4, kTKPixelFormatBGRA), kQVNoErr);
    return picture;
  }
  // A display LUT that inverts red and halves blue.
  static void InvertRedHalveBlue(uint8_t lut[768]) {
    for (int i = 0; i < 256; ++i) {
      lut[i] = uint8_t(255 - i);
      lut[256 + i] = uint8_t(i);
      lut[512 + i] = uint8_t(i / 2);
    }
  }
  // The largest difference between the file as oiiotool reads it and the
  // LUT's values of the picture's colours (-1 when it cannot be read).
  static int WorstDifference(const std::string& path, int32_t w, int32_t h, ColourProc colour, const uint8_t* lut) {
    const std::string ppm = path + ".ppm";
    if (std::system(("oiiotool '" + path + "' -ch R,G,B -d uint8 -o '" + ppm + "' > /dev/null 2>&1").c_str()) != 0)
      return -1;
    const std::vector<uint8_t> bytes = ReadBytes(ppm);
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    if (bytes.size() < header.size() + size_t(w) * h * 3 ||
        std::string(bytes.begin(), bytes.begin() + long(header.size())) != header)
      return -1;
    int worst = 0;
    const uint8_t* rgb = bytes.data() + header.size();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(int(rgb[(size_t(y) * w + x) * 3 + c]) - lut[256 * c + colour(x, y, c)]));
    return worst;
  }
};

TEST(ThumbnailSizes, KeepTheMediasProportionsInsideTheBox) {
  struct Case {
    uint32_t w, h;
    int32_t boxH, boxW, height, width;
  } cases[] = {
      {1920, 1080, 128, 128, 72, 128}, {1080, 1920, 128, 128, 128, 72}, {500, 500, 128, 128, 128, 128},
      {500, 500, 90, 120, 90, 90},     {4000, 1, 64, 64, 1, 64},        {1, 4000, 64, 64, 64, 1},
  };
  for (const Case& c : cases) {
    int32_t height = 0, width = 0;
    ThumbnailSize(c.w, c.h, c.boxH, c.boxW, &height, &width);
    EXPECT_EQ(height, c.height) << c.w << "x" << c.h;
    EXPECT_EQ(width, c.width) << c.w << "x" << c.h;
  }
}

TEST_F(ReferenceImages, ThumbnailsAFileAndStandsInForOneItCannotRead) {
  WriteTestDPX(folder, "wide.dpx", 64, 36);
  QVFileRef file;
  ASSERT_EQ(PLFileRefFromPath((folder + "/wide.dpx").c_str(), &file), kQVNoErr);
  int32_t h = 0, w = 0;
  TKImage* picture = nullptr;
  TKImage* framed = nullptr;
  MediaThumbnailInfo info;
  ASSERT_EQ(CreateMediaThumbnail(&file, nullptr, 32, 32, false, &h, &w, &picture, &framed, &info), kQVNoErr);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 18);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(TKImageWidth(picture), 32);
  EXPECT_FALSE(info.unsupported);
  EXPECT_EQ(info.width, 64u);
  ASSERT_NE(framed, nullptr);
  EXPECT_EQ(TKImageGetPixel(framed, 0, 0) & 0xFFFFFF, 0u) << "a one-pixel black frame";
  TKImageDispose(picture);
  TKImageDispose(framed);

  WriteBytes(folder + "/junk.png", {1, 2, 3, 4});
  ASSERT_EQ(PLFileRefFromPath((folder + "/junk.png").c_str(), &file), kQVNoErr);
  ASSERT_EQ(CreateMediaThumbnail(&file, nullptr, 20, 30, false, &h, &w, &picture, nullptr, &info), kQVNoErr);
  EXPECT_TRUE(info.unsupported);
  EXPECT_STREQ(info.name, "Unsupported Media Format");
  EXPECT_EQ(TKImageWidth(picture), 30);
  EXPECT_EQ(TKImageHeight(picture), 20);
  TKImageDispose(picture);
}

TEST_F(ReferenceImages, LoadsAFileAsTheReferencePicture) {
  WriteTestDPX(folder, "ref.dpx", 16, 8);
  TKImage* picture = nullptr;
  ASSERT_EQ(LoadImageFileFromPath((folder + "/ref.dpx").c_str(), &picture, nullptr, false, nullptr), kQVNoErr);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(TKImageWidth(picture), 16);
  EXPECT_EQ(TKImageHeight(picture), 8);
  EXPECT_NE(TKImageGetPixel(picture, 5, 3) & 0xFFFFFF, 0u);
  TKImageDispose(picture);
  picture = nullptr;
  EXPECT_EQ(LoadImageFileFromPath((folder + "/none.dpx").c_str(), &picture, nullptr, false, nullptr),
            kQVErrFileNotFound);
  EXPECT_EQ(picture, nullptr);
}

// A file that cannot be loaded is told with the reason, not a bare code: a
// ".mov" that is no movie, a DPX frame cut short in its header or with less
// picture than its header says, a missing file, a folder, a named pipe.
TEST_F(ReferenceImages, AFileThatCannotBeLoadedIsToldWhy) {
  WriteTestDPX(folder, "whole.dpx", 16, 8);
  const std::vector<uint8_t> whole = ReadBytes(folder + "/whole.dpx");
  std::vector<uint8_t> header(whole.begin(), whole.begin() + 100);  // the magic, and a header cut short
  std::vector<uint8_t> picture(whole.begin(), whole.end() - 64);    // less picture than the header says
  WriteBytes(folder + "/notes.mov", std::vector<uint8_t>(400, 'x'));
  WriteBytes(folder + "/header.dpx", header);
  WriteBytes(folder + "/picture.dpx", picture);
  std::filesystem::create_directories(folder + "/folder.dpx");
  ASSERT_EQ(mkfifo((folder + "/pipe.mov").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case& c : {Case{"notes.mov", "not a movie or a picture that can be read"},
                        Case{"header.dpx", "the DPX header is damaged or cut short"},
                        Case{"picture.dpx", "the DPX header is damaged or cut short"},
                        Case{"missing.dpx", "no such file"}, Case{"folder.dpx", "it is a folder, not a file"},
                        Case{"pipe.mov", "not a regular file (a folder, named pipe, device or socket)"}}) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    TKImage* loaded = nullptr;
    const QVStatus status = LoadImageFileFromPath(path.c_str(), &loaded, nullptr, false, nullptr);
    EXPECT_EQ(status, kQVErrFileNotFound);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_STREQ(LastImageLoadFailure(), c.reason);
    EXPECT_EQ(ImageLoadFailureText(path.c_str(), " as the reference image", status),
              "Cannot open \"" + path + "\" as the reference image: " + c.reason + " (error -43).");
  }
  TKImage* loaded = nullptr;
  ASSERT_EQ(LoadImageFileFromPath((folder + "/whole.dpx").c_str(), &loaded, nullptr, false, nullptr), kQVNoErr);
  EXPECT_STREQ(LastImageLoadFailure(), "");
  TKImageDispose(loaded);
}

// A numbered frame chosen from a sequence whose first frame is of another
// size is refused naming that frame and both sizes, not only the code.
TEST_F(ReferenceImages, ASequenceWhoseFirstFrameIsOfAnotherSizeSaysSo) {
  WriteTestDPX(folder, "seq.0001.dpx", 16, 8);
  WriteTestDPX(folder, "seq.0002.dpx", 24, 8);
  const std::string path = folder + "/seq.0002.dpx";
  TKImage* loaded = nullptr;
  const QVStatus status = LoadMediaFileFromPath(path.c_str(), &loaded, nullptr, false, nullptr, 0);
  EXPECT_NE(status, kQVNoErr);
  if (loaded) TKImageDispose(loaded);  // the caller's picture, made before the frame is read
  EXPECT_EQ(std::string(LastImageLoadFailure()), "its first picture could not be read: " + folder +
                                                     "/seq.0001.dpx: its picture is 16 x 8, the sequence's 24 x 8");
}

// A picture past the picture budget is refused from its header, and the
// message names the file, the picture's size and the limit.
TEST_F(ReferenceImages, APicturePastTheBudgetIsToldWithItsSize) {
  const std::string path = folder + "/huge.png";
  huge_files::WriteHugePng(path);
  TKImage* loaded = nullptr;
  const QVStatus status = LoadImageFileFromPath(path.c_str(), &loaded, nullptr, false, nullptr);
  EXPECT_EQ(status, kQVErrMemory);
  EXPECT_EQ(loaded, nullptr);
  EXPECT_EQ(ImageLoadFailureText(path.c_str(), " as the reference image", status),
            "Cannot open \"" + path +
                "\" as the reference image: the picture is 16000 x 16000 pixels, past the limit of 67108864 pixels "
                "(8192 x 8192) (error -108).");
}

// A picture of known colours, written through a LUT that inverts red and
// halves blue, read back by oiiotool.
TEST_F(ReferenceImages, WritesAJPEGThroughTheDisplayLUTThatAPeerReads) {
  if (std::system("command -v oiiotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "oiiotool is not installed";
  constexpr int32_t kW = 40, kH = 24;
  const ColourProc colour = [](int32_t x, int32_t y, int c) { return uint8_t(c == 0 ? x * 6 : c == 1 ? y * 10 : 200); };
  TKImagePtr picture = ColourPicture(kW, kH, colour);
  uint8_t lut[768];
  InvertRedHalveBlue(lut);
  const std::string path = folder + "/ref.jpg";
  WriteBytes(path, {'o', 'l', 'd'});  // replaced whole
  ASSERT_EQ(WriteJPEGImageFile(picture.get(), path.c_str(), lut, 1023), kQVNoErr);
  const int worst = WorstDifference(path, kW, kH, colour, lut);
  EXPECT_GE(worst, 0) << "oiiotool reads the file";
  EXPECT_LE(worst, 6) << "within the error of a best-quality JPEG";
}

// Each refusal of the exporter is one alert naming the file it did not
// write; the writer beneath it says nothing.
TEST_F(ReferenceImages, RefusesWhatItCannotWrite) {
  PLAlertScriptBegin();
  TKImagePtr picture(TKImageCreate(4, 4));
  QVFileRef folderRef, goneRef;
  ASSERT_EQ(PLFileRefFromPath(folder.c_str(), &folderRef), kQVNoErr);
  goneRef = folderRef;
  std::snprintf(goneRef.path, sizeof goneRef.path, "%s/no/such/folder", folder.c_str());
  struct Case {
    const QVFileRef* folder;
    const char* name;
    uint32_t subtype, codec;
    QVStatus status;
    const char* reason;
  } cases[] = {
      {&folderRef, "x.bmp", QVFourCC("BMPf"), QVFourCC("bmp "), kQVErrUnimplemented, "(error -4)"},
      {&folderRef, "x.tif", kImageExporterTIFF, kImageCodecJPEG, kQVErrUnimplemented, "(error -4)"},
      {&goneRef, "x.jpg", kImageExporterJPEG, kImageCodecJPEG, kQVErrFileNotFound, "the folder does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PLAlertScriptBegin();
    EXPECT_EQ(ExportGWorldToImageFile(picture.get(), c.folder, c.name, c.subtype, c.codec, 24, 1023, nullptr), c.status);
    const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
    ASSERT_EQ(alerts.size(), 1u);
    const std::string text = alerts[0].message + alerts[0].detail;
    EXPECT_NE(text.find("Cannot save \"" + std::string(c.folder->path) + "/" + c.name + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
  PLAlertScriptBegin();
  EXPECT_EQ(WriteJPEGImageFile(picture.get(), (folder + "/no/such/folder/x.jpg").c_str(), nullptr, 1023) == kQVNoErr,
            false);
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
  PLAlertScriptEnd();
}

// A full disk is named as such, whatever the kind of the file, and leaves
// nothing of it there.
TEST_F(ReferenceImages, AFullDiskIsToldAsSuchForEveryKind) {
  SmallDisk disk(folder + "/small", "16k");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here";
  {
    std::ofstream filler(disk.path + "/filler", std::ios::binary);
    const std::string block(1024, 'x');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  TKImagePtr picture(TKImageCreate(64, 64));
  QVFileRef smallRef;
  ASSERT_EQ(PLFileRefFromPath(disk.path.c_str(), &smallRef), kQVNoErr);
  size_t count = 0;
  const ImageFileKind* kinds = ImageFileKinds(&count);
  for (size_t k = 0; k < count; ++k) {
    const std::string name = std::string("ref.") + kinds[k].extension;
    SCOPED_TRACE(name);
    PLAlertScriptBegin();
    EXPECT_EQ(ExportGWorldToImageFile(picture.get(), &smallRef, name.c_str(), kinds[k].subtype, kinds[k].codec, 24,
                                      1023, nullptr),
              kQVErrDiskFull);
    const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE((alerts[0].message + alerts[0].detail).find("Cannot save \"" + disk.path + "/" + name + "\": disk full"),
              std::string::npos)
        << alerts[0].message << alerts[0].detail;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(disk.path)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"filler"});
  }
  PLAlertScriptEnd();
}

// Every kind of image file, written through a LUT that inverts red and
// halves blue, as oiiotool reads it back: the lossless kinds give exactly
// the LUT's values, JPEG within its error; ffprobe names the format.
TEST_F(ReferenceImages, WritesEveryKindThroughTheDisplayLUTThatPeersRead) {
  const bool oiio = std::system("command -v oiiotool > /dev/null 2>&1") == 0;
  const bool probe = std::system("command -v ffprobe > /dev/null 2>&1") == 0;
  if (!oiio && !probe) GTEST_SKIP() << "neither oiiotool nor ffprobe is installed";
  constexpr int32_t kW = 33, kH = 17;
  const ColourProc colour = [](int32_t x, int32_t y, int c) {
    return uint8_t(c == 0 ? x * 7 : c == 1 ? y * 15 : 255 - x - y);
  };
  TKImagePtr picture = ColourPicture(kW, kH, colour);
  uint8_t lut[768];
  InvertRedHalveBlue(lut);
  struct Case {
    uint32_t subtype;
    const char* name;
    const char* probed;  // ffprobe's codec name
    int tolerance;
  };
  const Case cases[] = {
      {kImageExporterJPEG, "ref.jpg", "mjpeg", 6},
      {kImageExporterTIFF, "ref.tif", "tiff", 0},
      {kImageExporterPNG, "ref.png", "png", 0},
      {kImageExporterPhotoshop, "ref.psd", "psd", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    WriteBytes(path, {'o', 'l', 'd'});  // replaced whole
    ASSERT_EQ(WritePictureImageFile(picture.get(), path.c_str(), c.subtype, lut, 1023), kQVNoErr);
    EXPECT_EQ(ImageFileKindOfName(c.name), ImageFileKindOf(c.subtype));
    if (probe) {
      EXPECT_EQ(RunCapture("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of "
                           "csv=p=0 '" + path + "'"),
                std::string(c.probed) + "," + std::to_string(kW) + "," + std::to_string(kH) + "\n");
    }
    if (!oiio) continue;
    const int worst = WorstDifference(path, kW, kH, colour, lut);
    EXPECT_GE(worst, 0) << "oiiotool reads the file";
    EXPECT_LE(worst, c.tolerance);
  }
}

// The save panel offers the four kinds, JPEG first; the name's extension
// decides the kind, the popup's choice when the name has none of them.
TEST_F(ReferenceImages, TheSavePanelsNameOrPopupChoosesTheKind) {
  TKImagePtr picture(TKImageCreate(8, 6));
  const struct {
    std::string name;
    int32_t typeIndex;
    const char* magic;  // the file's first bytes
  } cases[] = {
      {"a.jpg", 0, "\xFF\xD8\xFF"}, {"b.TIFF", 0, "II*"},        {"c.png", 0, "\x89PNG"},
      {"d.psd", 0, "8BPS"},         {"e", 1, "II*"},             {"f.still", 2, "\x89PNG"},
      {"g", 3, "8BPS"},             {"h.jpeg", 3, "\xFF\xD8\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TKClearDialogScript();
    TKDialogAnswer answer;
    answer.path = folder + "/" + c.name;
    answer.typeIndex = c.typeIndex;
    TKQueueDialogAnswer(answer);
    QVFileRef file;
    ASSERT_EQ(SaveReferenceImage(picture.get(), &file, "Shot 1 Ref"), kQVNoErr);
    EXPECT_EQ(std::string(file.path), folder + "/" + c.name);
    const TKPanelRequest asked = TKScriptedDialogRequests().back().panel;
    EXPECT_EQ(asked.title, "Save Reference Image");
    EXPECT_EQ(asked.fileName, "Shot 1 Ref");
    ASSERT_EQ(asked.types.size(), 4u);
    EXPECT_EQ(asked.types[0].extension, "jpg");
    EXPECT_EQ(asked.types[1].name, "TIFF");
    const std::vector<uint8_t> bytes = ReadBytes(folder + "/" + c.name);
    const std::string magic(c.magic);
    ASSERT_GE(bytes.size(), magic.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + long(magic.size())), magic);
  }
  TKClearDialogScript();
}

}  // namespace
