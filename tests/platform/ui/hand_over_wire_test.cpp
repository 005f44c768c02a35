// The hand-over's records: what is written is read back the same, the
// documented bytes, texts cut at a character's start and paths refused when
// too long, and records that are short, long, of another version, with a
// count out of range or a text without its end refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/ui/ui_hand_over.h"

namespace {

// Sets every field away from its default so a read-back that drops any field fails. The "-" entry
// with an empty extension is also sent, and typeIndex 2 picks the last of the three types.
TKPanelRequest fullRequest() {
  TKPanelRequest r;
  r.kind = kTKPanelSave;
  r.title = "Save Curve";
  r.message = "Where the curve goes";
  r.prompt = "Save";
  r.folder = "/home/someone/Curves";
  r.fileName = "Untitled Curve.acv";
  r.types = {{"Curves", "acv"}, {"-", ""}, {"Any", "*"}};
  r.typeIndex = 2;
  r.multiple = true;
  r.hideExtension = true;
  return r;
}

TEST(HandOverWire, RecordsReadBackAsWritten) {
  std::vector<uint8_t> bytes;
  // About and panel records have a fixed size whatever their text lengths.
  ASSERT_TRUE(TKHandOverWriteAbout("/res/AboutBG.png", &bytes));
  EXPECT_EQ(bytes.size(), kTKHandOverAboutBytes);
  std::string picture;
  ASSERT_TRUE(TKHandOverReadAbout(bytes.data(), bytes.size(), &picture));
  EXPECT_EQ(picture, "/res/AboutBG.png");

  const TKPanelRequest r = fullRequest();
  ASSERT_TRUE(TKHandOverWritePanel(r, &bytes));
  EXPECT_EQ(bytes.size(), kTKHandOverPanelBytes);
  TKPanelRequest back;
  ASSERT_TRUE(TKHandOverReadPanel(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.kind, r.kind);
  EXPECT_EQ(back.title, r.title);
  EXPECT_EQ(back.message, r.message);
  EXPECT_EQ(back.prompt, r.prompt);
  EXPECT_EQ(back.folder, r.folder);
  EXPECT_EQ(back.fileName, r.fileName);
  ASSERT_EQ(back.types.size(), 3u);
  EXPECT_EQ(back.types[2].name, "Any");
  EXPECT_EQ(back.types[2].extension, "*");
  EXPECT_EQ(back.typeIndex, 2);
  EXPECT_TRUE(back.multiple);
  EXPECT_TRUE(back.hideExtension);

  TKPanelResult result;
  result.paths = {"/a/one.acv", "/a/two.acv"};
  result.typeIndex = 1;
  result.hideExtension = true;
  ASSERT_TRUE(TKHandOverWriteResult(result, &bytes));
  // A result record is a header plus one fixed path field per path: two paths give header + 2 ×
  // path bytes.
  EXPECT_EQ(bytes.size(), kTKHandOverResultHeaderBytes + 2 * kTKHandOverPathBytes);
  TKPanelResult resultBack;
  ASSERT_TRUE(TKHandOverReadResult(bytes.data(), bytes.size(), &resultBack));
  EXPECT_EQ(resultBack.paths, result.paths);
  EXPECT_EQ(resultBack.typeIndex, 1);
  EXPECT_TRUE(resultBack.hideExtension);

  std::vector<TKHandOverMenuItem> items = {{"Reset", true, true, false}, {"-", false, false, true},
                                           {"Load Curves", false, false, false}};
  ASSERT_TRUE(TKHandOverWriteMenu(items, &bytes));
  std::vector<TKHandOverMenuItem> itemsBack;
  ASSERT_TRUE(TKHandOverReadMenu(bytes.data(), bytes.size(), &itemsBack));
  ASSERT_EQ(itemsBack.size(), 3u);
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(itemsBack[i].title, items[i].title);
    EXPECT_EQ(itemsBack[i].enabled, items[i].enabled);
    EXPECT_EQ(itemsBack[i].checked, items[i].checked);
    EXPECT_EQ(itemsBack[i].separator, items[i].separator);
  }
}

// The sample written down beside the format.
TEST(HandOverWire, MenuAndChoiceBytesAreTheDocumentedOnes) {
  // The bytes are big-endian words: 1, then an item count of 1, then one 132-byte item at offset
  // 8. Its title is NUL-padded, which makes 140 bytes. For this enabled item only byte 139 of the
  // item's trailing 4 bytes is 1.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(TKHandOverWriteMenu({{"Reset", true, false, false}}, &bytes));
  std::vector<uint8_t> expected(140, 0);
  const uint8_t head[] = {0, 0, 0, 1, 0, 0, 0, 1, 'R', 'e', 's', 'e', 't'};
  std::copy(std::begin(head), std::end(head), expected.begin());
  expected[139] = 1;
  EXPECT_EQ(bytes, expected);
  TKHandOverWriteChoice(1, &bytes);
  // A choice record is two words, 1 and then the chosen item.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(HandOverWire, LongTextIsCutAtACharacterAndLongPathsAreRefused) {
  TKPanelRequest r;
  // 255 bytes fit the title's field; the 255th is the first half of a
  // two-byte character, so the title ends before it.
  r.title = "xy";
  for (int i = 0; i < 200; ++i) r.title += "\xC3\xA9";  // é
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(TKHandOverWritePanel(r, &bytes));
  TKPanelRequest back;
  ASSERT_TRUE(TKHandOverReadPanel(bytes.data(), bytes.size(), &back));
  // The title field holds 256 bytes including its NUL: "xy" plus 200 two-byte characters is 402
  // bytes. Byte 255 would start a character, so 254 are kept.
  EXPECT_EQ(back.title.size(), 254u);
  EXPECT_EQ(back.title, r.title.substr(0, 254));

  r = TKPanelRequest{};
  // A path must leave room for its NUL: a path of kTKHandOverPathBytes is refused and one byte
  // less is accepted. Empty results, empty menus and menus past the item maximum are refused as
  // well.
  r.folder = "/" + std::string(kTKHandOverPathBytes, 'a');
  EXPECT_FALSE(TKHandOverWritePanel(r, &bytes));
  EXPECT_FALSE(TKHandOverWriteAbout(std::string(kTKHandOverPathBytes, 'a'), &bytes));
  EXPECT_TRUE(TKHandOverWriteAbout(std::string(kTKHandOverPathBytes - 1, 'a'), &bytes));
  TKPanelResult result;
  result.paths = {std::string(kTKHandOverPathBytes, 'p')};
  EXPECT_FALSE(TKHandOverWriteResult(result, &bytes));
  result.paths.clear();
  EXPECT_FALSE(TKHandOverWriteResult(result, &bytes)) << "a result names at least one file";
  EXPECT_FALSE(TKHandOverWriteMenu({}, &bytes));
  EXPECT_FALSE(TKHandOverWriteMenu(std::vector<TKHandOverMenuItem>(kTKHandOverMenuItemsMax + 1), &bytes));
}

// One good record of each kind, changed in one place each.
TEST(HandOverWire, DamagedRecordsAreRefused) {
  std::vector<uint8_t> about, panel, result, menu, choice;
  ASSERT_TRUE(TKHandOverWriteAbout("/p.png", &about));
  ASSERT_TRUE(TKHandOverWritePanel(fullRequest(), &panel));
  TKPanelResult r;
  r.paths = {"/x"};
  ASSERT_TRUE(TKHandOverWriteResult(r, &result));
  ASSERT_TRUE(TKHandOverWriteMenu({{"A", true, false, false}, {"B", true, false, false}}, &menu));
  TKHandOverWriteChoice(2, &choice);

  // Dispatches on the record kind and reports whether reading it succeeds. Any kind not matched
  // above is read as a choice.
  auto reads = [](const std::string& kind, const std::vector<uint8_t>& b) {
    std::string text;
    TKPanelRequest request;
    TKPanelResult panelResult;
    std::vector<TKHandOverMenuItem> items;
    uint32_t item = 0;
    if (kind == "about") return TKHandOverReadAbout(b.data(), b.size(), &text);
    if (kind == "panel") return TKHandOverReadPanel(b.data(), b.size(), &request);
    if (kind == "result") return TKHandOverReadResult(b.data(), b.size(), &panelResult);
    if (kind == "menu") return TKHandOverReadMenu(b.data(), b.size(), &items);
    return TKHandOverReadChoice(b.data(), b.size(), &item);
  };
  // Each helper takes its record by value, so every case damages its own copy. This one overwrites
  // a big-endian word at an offset.
  const auto with = [](std::vector<uint8_t> b, size_t at, uint32_t word) {
    QVWriteBE32(b.data() + at, word);
    return b;
  };
  // Truncates the record or pads it with zero bytes.
  const auto resized = [](std::vector<uint8_t> b, long change) {
    b.resize(size_t(long(b.size()) + change), 0);
    return b;
  };
  // Fills a text field with 'z' so it has no terminating NUL.
  const auto unended = [](std::vector<uint8_t> b, size_t from, size_t bytes) {
    std::fill(b.begin() + long(from), b.begin() + long(from + bytes), uint8_t('z'));
    return b;
  };
  // Field offsets used by the cases: word 0 is the version in each record. In a panel, kind is at
  // 4, type choice at 12, type count at 16, title at 20 and folder at 852, and the types start at
  // 5204, each a 64-byte name then a 32-byte extension. In a result the path count is at 12. In a
  // menu the item count is at 4 and items start at 8, 132 bytes each.
  const struct {
    const char* what;
    std::string kind;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"about: one byte short", "about", resized(about, -1)},
      {"about: version 2", "about", with(about, 0, 2)},
      {"about: path without its end", "about", unended(about, 4, kTKHandOverPathBytes)},
      {"panel: one byte long", "panel", resized(panel, 1)},
      {"panel: kind 0", "panel", with(panel, 4, 0)},
      {"panel: kind 4", "panel", with(panel, 4, 4)},
      {"panel: 17 types", "panel", with(panel, 16, 17)},
      {"panel: type choice past the types", "panel", with(panel, 12, 3)},
      {"panel: negative type choice", "panel", with(panel, 12, 0xFFFFFFFFu)},
      {"panel: title without its end", "panel", unended(panel, 20, 256)},
      {"panel: folder without its end", "panel", unended(panel, 852, kTKHandOverPathBytes)},
      {"panel: a type's extension without its end", "panel", unended(panel, 5204 + 96 + 64, 32)},
      {"result: no paths", "result", with(result, 12, 0)},
      {"result: two paths claimed, one sent", "result", with(result, 12, 2)},
      {"result: a huge count", "result", with(result, 12, 0x40000000u)},
      {"result: shorter than its header", "result", resized(result, -long(result.size()) + 8)},
      {"menu: no items", "menu", with(menu, 4, 0)},
      {"menu: 65 items", "menu", with(menu, 4, 65)},
      {"menu: three items claimed, two sent", "menu", with(menu, 4, 3)},
      {"menu: item title without its end", "menu", unended(menu, 8 + 132, 128)},
      {"choice: one byte long", "choice", resized(choice, 1)},
      {"choice: version 0", "choice", with(choice, 0, 0)},
  };
  // The untouched records must read, so each refusal below comes from its single change.
  EXPECT_TRUE(reads("about", about) && reads("panel", panel) && reads("result", result) && reads("menu", menu) &&
              reads("choice", choice));
  for (const auto& c : cases) EXPECT_FALSE(reads(c.kind, c.bytes)) << c.what;
  // An empty path is refused: its field starts with NUL.
  std::vector<uint8_t> emptyPath = result;
  // Byte 16 is the first byte of the result's only path field.
  emptyPath[16] = 0;
  EXPECT_FALSE(reads("result", emptyPath));
}

}  // namespace
