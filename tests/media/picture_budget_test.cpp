// Small files whose headers claim huge pictures, opened as the media library
// (and so the reference images) opens them: each is refused from its header,
// with its size and the limit in the reason, before its picture's memory is
// taken; the largest picture accepted (a PDF page drawn at 8192 x 8192)
// costs at most twice its frame. Each file is opened in a child process,
// whose peak resident memory wait4 reports, under an address-space limit so
// that a reader that decodes anyway fails instead of taking the machine's
// memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "media/media_file.h"
#include "media/pdf_image_sizes.h"
#include "media/picture_budget.h"
#include "tests/media/huge_picture_files.h"
#include "tests/scratch_folder.h"

namespace {

constexpr long kMiB = 1024;  // ru_maxrss counts KiB

// AddressSanitizer reserves terabytes of address space for its shadow and
// keeps freed memory in quarantine, so under it the child runs without the
// address-space limit and its peak says nothing of the readers' own; the
// refusals and their reasons are still checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
#else
constexpr bool kMemoryMeasured = true;
#endif

using namespace huge_files;

struct Outcome {
  QVMediaErr err = QVMediaErr_NoErr;
  uint32_t width = 0, height = 0;
  std::string why;
  long peakKiB = 0;   // the child's peak resident memory
};

// Opens the file in a child process held to 3 GiB of address space.
Outcome OpenInChild(const std::string& path) {
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const rlimit limit{rlim_t(3) << 30, rlim_t(3) << 30};
    if (kMemoryMeasured) ::setrlimit(RLIMIT_AS, &limit);
    if (QVMediaInitialize() != QVMediaErr_NoErr) ::_exit(3);
    QVMediaFileRef* ref = nullptr;
    int32_t answer[3] = {int32_t(QVMediaOpenPath(path.c_str(), &ref, kQVMediaOpenSingleImage)), 0, 0};
    const std::string why = QVMediaOpenFailureReason();
    if (ref) {
      answer[1] = int32_t(ref->nativeWidth);
      answer[2] = int32_t(ref->nativeHeight);
      QVIgnoreStatus(QVMediaCloseFile(&ref));  // the answer is the open's
    }
    if (::write(pipeFds[1], answer, sizeof answer) != sizeof answer ||
        ::write(pipeFds[1], why.data(), why.size()) != ssize_t(why.size()))
      ::_exit(2);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  Outcome o;
  int32_t answer[3] = {-1, 0, 0};
  EXPECT_EQ(::read(pipeFds[0], answer, sizeof answer), ssize_t(sizeof answer)) << path << ": the child ended early";
  char text[512];
  for (ssize_t got; (got = ::read(pipeFds[0], text, sizeof text)) > 0;) o.why.append(text, size_t(got));
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  EXPECT_EQ(::wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
  o.err = QVMediaErr(answer[0]);
  o.width = uint32_t(answer[1]);
  o.height = uint32_t(answer[2]);
  o.peakKiB = usage.ru_maxrss;
  return o;
}

long OwnPeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class PictureBudget : public testing::Test {
 protected:
  void SetUp() override { folder_ = MakeScratchFolder("budget-" + std::to_string(getpid())); }
  std::string folder_;
};

TEST(PictureBudgetRefusal, NamesTheSizeAndTheLimit) {
  EXPECT_EQ(media::PictureBudgetRefusal(8192, 8192, 16), nullptr);
  EXPECT_EQ(media::PictureBudgetRefusal(7680, 4320, 16), nullptr);
  EXPECT_EQ(media::PictureBudgetRefusal(32768, 2048, 4), nullptr);
  EXPECT_STREQ(media::PictureBudgetRefusal(16000, 16000, 4),
               "the picture is 16000 x 16000 pixels, past the limit of 67108864 pixels (8192 x 8192)");
  EXPECT_STREQ(media::PictureBudgetRefusal(8192, 8192, 32),
               "the picture is 8192 x 8192 pixels of 32 bytes, past the limit of 1024 MiB for one picture");
  // Sides whose product would wrap are refused, not wrapped.
  EXPECT_NE(media::PictureBudgetRefusal(uint64_t(1) << 33, uint64_t(1) << 33, 4), nullptr);
  EXPECT_NE(media::PictureBudgetRefusal(UINT64_MAX, 2, 4), nullptr);
}

// Each hostile file is refused from its header, naming its size and the
// limit, having taken next to no memory.
TEST_F(PictureBudget, SmallFilesClaimingHugePicturesAreRefusedFromTheirHeaders) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& path)> make;
    const char* size;
  };
  const Case cases[] = {
      {"tiled.tif", [](const std::string& p) { WriteHugeTiledTiff(p); return true; }, "16000 x 16000"},
      {"deep.png", [](const std::string& p) { WriteHugePng(p); return true; }, "16000 x 16000"},
      {"frame.jpg", [](const std::string& p) { WriteHugeJpeg(p); return true; }, "16000 x 16000"},
      {"sparse.dpx",
       [this](const std::string&) {
         WriteSparseHugeDpx(folder_, "sparse.dpx");
         return true;
       },
       "16384 x 16384"},
      {"sparse.cin", [](const std::string& p) { WriteSparseHugeCineon(p); return true; }, "16384 x 16384"},
      {"motion.mov", WriteHugeMjpegMovie, "16000 x 16000"},
      {"image.pdf", [](const std::string& p) { WriteText(p, PdfWithHugeImage()); return true; }, "30000 x 30000"},
      {"inline.pdf", [](const std::string& p) { WriteText(p, PdfWithHugeInlineImage(false)); return true; },
       "30000 x 30000"},
      {"inline-flate.pdf", [](const std::string& p) { WriteText(p, PdfWithHugeInlineImage(true)); return true; },
       "30000 x 30000"},
      {"object-stream.pdf",
       [](const std::string& p) {
         WriteText(p, PdfWithImageSizedInAnObjectStream());
         return true;
       },
       "30000 x 30000"},
  };
  const long base = OwnPeakKiB();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + "/" + c.name;
    if (!c.make(path)) {
      std::printf("%s not made (no ffmpeg?): left out\n", c.name);
      continue;
    }
    ASSERT_FALSE(HasFatalFailure());
    const Outcome o = OpenInChild(path);
    EXPECT_NE(o.err, QVMediaErr_NoErr);
    EXPECT_NE(o.why.find(c.size), std::string::npos) << o.why;
    EXPECT_NE(o.why.find("past the limit of 67108864 pixels (8192 x 8192)"), std::string::npos) << o.why;
    if (kMemoryMeasured) {
      EXPECT_LT(o.peakKiB - base, 64 * kMiB) << "KiB at the most resident past the test's own";
    }
  }
}

// A PDF document's images are judged wherever their sizes stand: drawn
// inline in contents found compressed after other contents, or sized by an
// object kept in an object stream. Contents inflating past the limit looked
// through are refused, not let through unseen; images that fit pass.
TEST(PdfImageSizes, InlineImagesAndObjectStreamsAreJudgedWithinTheInflateLimit) {
  const std::string past = "an image of the PDF document is 30000 x 30000 pixels, past the limit of 67108864 pixels";
  const std::string unread = "are not found within what is looked through (128 MiB of compressed contents";
  const std::string huge = InlineImageContents("30000", "30000");
  // Keys before the size that take a dictionary past 64 KiB, or past 1 MiB.
  std::string keys, moreKeys;
  for (int i = 0; i < 20000; ++i) keys += "/A 1 ";
  for (int i = 0; i < 10; ++i) moreKeys += keys + keys;
  const auto longDictionary = [](const std::string& k) {
    return "q BI " + k + "/W 30000 /H 30000 /CS /G /BPC 8 ID \x80\x80\x80\x80 EI Q";
  };
  struct Case {
    const char* what;
    std::string document;
    std::string refusal;  // empty: accepted
  };
  const Case cases[] = {
      // Its BI straddles two of the pieces inflated.
      {"an inline image after 1 MiB of contents",
       PdfPageOfContents(PdfStream("/Filter [ /FlateDecode ]", DeflatedAfterSpaces((size_t(1) << 20) - 22, huge))),
       past},
      {"an inline dictionary of 100 KB", PdfPageOfContents(PdfStream("", longDictionary(keys))), past},
      {"an inline dictionary of 100 KB compressed",
       PdfPageOfContents(PdfStream("/Filter /FlateDecode", Deflated(longDictionary(keys)))), past},
      {"an inline dictionary past 1 MiB compressed",
       PdfPageOfContents(PdfStream("/Filter /FlateDecode", Deflated(longDictionary(moreKeys)))), unread},
      {"an inline image past the limit",
       PdfPageOfContents(PdfStream("/Filter /FlateDecode", DeflatedAfterSpaces(media::kPdfInflateLimit, huge))),
       unread},
      {"an inline image that fits",
       PdfPageOfContents(PdfStream("/Filter /FlateDecode", Deflated(InlineImageContents("2", "2")))), ""},
      {"an inline image of 8192 x 8192", PdfPageOfContents(PdfStream("", InlineImageContents("8192", "8192"))), ""},
      {"an inline image one row past", PdfPageOfContents(PdfStream("", InlineImageContents("8192", "8193"))),
       "8192 x 8193 pixels, past the limit"},
      {"a width in an object stream that fits", PdfWithImageSizedInAnObjectStream("2"), ""},
      {"a width in an object stream past the budget", PdfWithImageSizedInAnObjectStream("30000"), past},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* refused =
        media::PdfImageBudgetRefusal(reinterpret_cast<const uint8_t*>(c.document.data()), c.document.size());
    if (c.refusal.empty()) {
      EXPECT_EQ(refused, nullptr) << refused;
    } else {
      ASSERT_NE(refused, nullptr);
      EXPECT_NE(std::string(refused).find(c.refusal), std::string::npos) << refused;
    }
  }
}

// The largest picture accepted, a huge PDF page drawn at 8192 x 8192, costs
// at most twice its 'BGRA' frame (256 MiB).
TEST_F(PictureBudget, TheLargestPageOpensWithinTwiceItsFrame) {
  const std::string path = folder_ + "/page.pdf";
  WriteText(path, PdfWithHugePage());
  const long base = OwnPeakKiB();
  const Outcome o = OpenInChild(path);
  ASSERT_EQ(o.err, QVMediaErr_NoErr) << o.why;
  EXPECT_EQ(o.width, 8192u);
  EXPECT_EQ(o.height, 8192u);
  if (kMemoryMeasured) {
    EXPECT_LT(o.peakKiB - base, 2 * 256 * kMiB) << "KiB at the most resident past the test's own";
  }
}

}  // namespace
