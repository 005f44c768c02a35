/*
 * Exercises writing and reading ASC CDL lists through WriteASCCDL and ReadASCCDL in a scratch
 * folder. The fixture pins the preference counter that numbers written corrections so ids are
 * predictable, records alerts instead of showing them, and restores the counter afterwards. Tests
 * check the exact written text and file type, that reading sets only the RGB master channels and
 * saturation, that malformed parts are skipped element by element, that unreadable or incomplete
 * files alert once and leave the record untouched, that a list renders like the correction it came
 * from, and that external tools, when installed, read the file alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/library/asc_cdl.h"
#include "app/library/lut3d_internal.h"
#include "platform/alert_script.h"
#include "platform/file_contents.h"
#include "settings/prefs.h"
#include "support/folder_walk.h"
#include "tests/app/library/peer_corrections.h"
#include "tests/scratch_folder.h"

namespace {

// Each test gets the scratch folder "cdl", the counter at 100 so the first written id ends in
// cc00000100, and alert recording for the test's length.
struct ASCCDL : testing::Test {
  QVFileRef folder;
  int32_t savedID = 0;
  void SetUp() override {
    ASSERT_EQ(PLFileRefFromPath(MakeScratchFolder("cdl").c_str(), &folder), kQVNoErr);
    savedID = gPrefsSettings.cdlID;
    gPrefsSettings.cdlID = 100;
    PLAlertScriptBegin();
  }
  void TearDown() override {
    PLAlertScriptEnd();
    gPrefsSettings.cdlID = savedID;
  }
  std::string Path(const std::string& name) const { return std::string(folder.path) + "/" + name; }
  std::string Text(const std::string& name) const {
    std::string text;
    // The read is checked with EXPECT, so a failure is recorded and an empty string comes back for
    // the comparisons that follow.
    EXPECT_EQ(PLReadFileContents(Path(name).c_str(), 1 << 20, &text), kQVNoErr);
    return text;
  }
  // Writes or replaces a file; the table-driven tests reuse one name, each case overwriting the
  // previous text.
  QVFileRef Put(const std::string& name, const std::string& text) const {
    EXPECT_EQ(PLReplaceFileContents(Path(name).c_str(), text.data(), text.size()), kQVNoErr);
    QVFileRef ref;
    EXPECT_EQ(PLFileRefFromPath(Path(name).c_str(), &ref), kQVNoErr);
    return ref;
  }
};

// The written text without its date line.
std::string WithoutDate(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.find("<!-- Date:") != 0) out += line + "\n";
  return out;
}

// A minimal list with one correction; sat, when given, goes after the SOPNode inside the same
// ColorCorrection.
std::string SOPFile(const std::string& sop, const std::string& sat = "") {
  return "<ColorDecisionList xmlns=\"urn:ASC:CDL:v1.01\"><ColorDecision><ColorCorrection id=\"a\"><SOPNode>" + sop +
         "</SOPNode>" + sat + "</ColorCorrection></ColorDecision></ColorDecisionList>\n";
}

}  // namespace

TEST_F(ASCCDL, ANeutralCorrectionAndTheCounter) {
  VL_SettingsStruct s = PeerNeutralCorrection();
  ASSERT_EQ(WriteASCCDL(&s, &folder, "grade~1.cdl"), kQVNoErr);
  // Each successful write advances the counter, 100 then 101, leaving 102; the fourth argument
  // becomes a MediaRef with & escaped as &amp;.
  ASSERT_EQ(WriteASCCDL(&s, &folder, "next.cdl", "/clips/A&B.mov"), kQVNoErr);
  EXPECT_EQ(gPrefsSettings.cdlID, 102);
  // The Description carries the file name as passed, tilde included.
  EXPECT_EQ(WithoutDate(Text("grade~1.cdl")),
            "<!-- Creator: Quorvane Velmora v3.0.14(309)   -->\n"
            "<ColorDecisionList xmlns=\"urn:ASC:CDL:v1.01\">\n"
            "\t<ColorDecision>\n"
            "\t\t<ColorCorrection id=\"urn:QuorvaneVL:cdl:cc00000100\">\n"
            "\t\t\t<SOPNode>\n"
            "\t\t\t\t<Description>grade~1.cdl</Description>\n"
            "\t\t\t\t<Slope>1.0000 1.0000 1.0000</Slope>\n"
            "\t\t\t\t<Offset>0.0000 0.0000 0.0000</Offset>\n"
            "\t\t\t\t<Power>1.0000 1.0000 1.0000</Power>\n"
            "\t\t\t</SOPNode>\n"
            "\t\t\t<SatNode>\n"
            "\t\t\t\t<Saturation>1.000000</Saturation>\n"
            "\t\t\t</SatNode>\n"
            "\t\t</ColorCorrection>\n"
            "\t</ColorDecision>\n"
            "</ColorDecisionList>\n");
  std::string next = Text("next.cdl");
  EXPECT_NE(next.find("\t\t<MediaRef ref=\"/clips/A&amp;B.mov\"/>\n"), std::string::npos) << next;
  EXPECT_NE(next.find("cc00000101"), std::string::npos);
  QVFileRef written;
  ASSERT_EQ(PLFileRefFromPath(Path("next.cdl").c_str(), &written), kQVNoErr);
  uint32_t type = 0, creator = 0;
  ASSERT_EQ(GetFSRefTypeAndCreator(&written, &type, &creator), kQVNoErr);
  EXPECT_EQ(type, kASCCDLFileType);
  EXPECT_EQ(creator, kASCCDLCreator);
  // A failed write keeps the counter and reports the failure.
  QVFileRef missing = folder;
  // A path inside a folder that does not exist makes the write fail.
  std::strcat(missing.path, "/missing");
  // The failing write must return -43 and leave the counter at 102, so an id is spent only on a
  // written file.
  EXPECT_EQ(WriteASCCDL(&s, &missing, "x.cdl"), -43);
  EXPECT_EQ(gPrefsSettings.cdlID, 102);
}

// The HSL master gain multiplies into every slope: red 0.5 x 2 = 1, green and blue 1 x 2 = 2.
TEST_F(ASCCDL, ExportMultipliesAndImportSetsTheRGBChannelsOnly) {
  VL_SettingsStruct s = PeerNeutralCorrection();
  s.hslEnable = s.hslControlsEnable = s.hsl[kVLRangeMaster].enable = 1;
  s.rgbEnable = s.rgb[kVLRangeMaster].enable = 1;
  s.hsl[kVLRangeMaster].gain = 2.0f;
  s.rgb[kVLRangeMaster].channel[0].gain = 0.5f;
  ASSERT_EQ(WriteASCCDL(&s, &folder, "a.cdl"), kQVNoErr);
  EXPECT_NE(Text("a.cdl").find("<Slope>1.0000 2.0000 2.0000</Slope>"), std::string::npos);
  QVFileRef file;
  ASSERT_EQ(PLFileRefFromPath(Path("a.cdl").c_str(), &file), kQVNoErr);
  ASSERT_EQ(ReadASCCDL(&s, &file), kQVNoErr);
  // Reading puts the slopes into the RGB channel gains and leaves the HSL gain at 2, so reading
  // does not divide the multiplication back out.
  EXPECT_EQ(s.rgb[kVLRangeMaster].channel[0].gain, 1.0f);
  EXPECT_EQ(s.rgb[kVLRangeMaster].channel[1].gain, 2.0f);
  EXPECT_EQ(s.hsl[kVLRangeMaster].gain, 2.0f);
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
}

TEST_F(ASCCDL, RoundTripRestoresGainsPedestalsGammasAndSaturation) {
  const VL_SettingsStruct strong = PeerStrongCorrection();
  ASSERT_EQ(WriteASCCDL(&strong, &folder, "round.cdl"), kQVNoErr);
  VL_SettingsStruct back = PeerNeutralCorrection();
  QVFileRef file;
  ASSERT_EQ(PLFileRefFromPath(Path("round.cdl").c_str(), &file), kQVNoErr);
  ASSERT_EQ(ReadASCCDL(&back, &file), kQVNoErr);
  for (int c = 0; c < 3; ++c) {
    const VL_ChannelControls& want = strong.rgb[kVLRangeMaster].channel[c];
    const VL_ChannelControls& got = back.rgb[kVLRangeMaster].channel[c];
    EXPECT_NEAR(got.gain, want.gain, 1e-4f) << c;
    EXPECT_NEAR(got.ped, want.ped, 1e-4f) << c;
    EXPECT_NEAR(got.gamma, want.gamma, 1e-3f) << c;
  }
  // Saturation is kept as a percentage, so a list value of 1.4 reads back as 140; reading also
  // switches on every section and range it writes to.
  EXPECT_NEAR(back.hsl[kVLRangeMaster].saturation, 140.0f, 1e-3f);
  EXPECT_EQ(back.rgbEnable, 1u);
  EXPECT_EQ(back.rgb[kVLRangeMaster].enable, 1u);
  EXPECT_EQ(back.hslEnable, 1u);
  EXPECT_EQ(back.hslControlsEnable, 1u);
  EXPECT_EQ(back.hsl[kVLRangeMaster].enable, 1u);
}

// A form written by other tools: a newer namespace, an XML declaration, upper-case SATNode and an
// escaped ampersand.
TEST_F(ASCCDL, AHandWrittenListInTheCommonFormIsRead) {
  QVFileRef file = Put("shot.cdl",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<ColorDecisionList xmlns=\"urn:ASC:CDL:v1.2\">\n"
                       "  <ColorDecision>\n"
                       "    <ColorCorrection id=\"shot_010\">\n"
                       "      <SOPNode>\n"
                       "        <Description>warm &amp; bright</Description>\n"
                       "        <Slope>1.1 1.0 0.9</Slope>\n"
                       "        <Offset>0.01 0 -0.02</Offset>\n"
                       "        <Power>1 1.25 0.8</Power>\n"
                       "      </SOPNode>\n"
                       "      <SATNode>\n"
                       "        <Saturation>0.85</Saturation>\n"
                       "      </SATNode>\n"
                       "    </ColorCorrection>\n"
                       "  </ColorDecision>\n"
                       "</ColorDecisionList>\n");
  VL_SettingsStruct s = PeerNeutralCorrection();
  ASSERT_EQ(ReadASCCDL(&s, &file), kQVNoErr);
  const VL_RGBControls& rgb = s.rgb[kVLRangeMaster];
  EXPECT_FLOAT_EQ(rgb.channel[0].gain, 1.1f);
  EXPECT_FLOAT_EQ(rgb.channel[2].ped, -0.02f);
  // Power becomes gamma as its reciprocal: green power 1.25 gives gamma 0.8 and blue power 0.8
  // gives gamma 1.25.
  EXPECT_FLOAT_EQ(rgb.channel[1].gamma, 0.8f);
  EXPECT_FLOAT_EQ(rgb.channel[2].gamma, 1.25f);
  // Saturation 0.85 is stored as 85.
  EXPECT_FLOAT_EQ(s.hsl[kVLRangeMaster].saturation, 85.0f);
}

TEST_F(ASCCDL, EachElementIsTakenOnlyWhenWhole) {
  struct Case {
    const char* what;
    std::string text;
    float gain0, ped0, gamma0, saturation;  // what the record holds afterwards
  };
  // The starting record's values: gains 1, pedestals 0, gammas 1, saturation 100.
  const Case cases[] = {
      {"lower-case names", "<colordecisionlist><colorcorrection><sopnode><slope>2 2 2</slope></sopnode>"
                           "<satnode><saturation>0.5</saturation></satnode></colorcorrection></colordecisionlist>",
       2, 0, 1, 50},
      {"no SatNode", SOPFile("<Slope>0.5 1 1</Slope><Offset>0.1 0 0</Offset><Power>2 1 1</Power>"), 0.5f, 0.1f, 0.5f, 100},
      {"two numbers", SOPFile("<Slope>2 2</Slope><Offset>0.1 0.1 0.1</Offset>"), 1, 0.1f, 1, 100},
      {"four numbers", SOPFile("<Slope>2 2 2 2</Slope><Offset>0.1 0.1 0.1</Offset>"), 1, 0.1f, 1, 100},
      {"words", SOPFile("<Slope>2 two 2</Slope><Offset>0.1 0.1 0.1</Offset>"), 1, 0.1f, 1, 100},
      {"power 0", SOPFile("<Power>0 1 1</Power><Offset>0.1 0.1 0.1</Offset>"), 1, 0.1f, 1, 100},
      {"power below 0", SOPFile("<Power>-1 1 1</Power><Offset>0.1 0.1 0.1</Offset>"), 1, 0.1f, 1, 100},
      {"huge slope", SOPFile("<Slope>1e30 1 1</Slope><Offset>0.1 0.1 0.1</Offset>"), 1, 0.1f, 1, 100},
      {"slope beyond float", SOPFile("<Slope>1e999 1 1</Slope><Offset>0.1 0.1 0.1</Offset>"), 1, 0.1f, 1, 100},
      {"not a number", SOPFile("<Slope>nan 1 1</Slope><Offset>0.1 0.1 0.1</Offset>"), 1, 0.1f, 1, 100},
      {"saturation without number", SOPFile("<Offset>0.1 0.1 0.1</Offset>", "<SatNode><Saturation/></SatNode>"),
       1, 0.1f, 1, 100},
      {"other namespace", "<x:ColorDecisionList xmlns:x=\"urn:other\"><x:ColorCorrection><x:SOPNode>"
                          "<x:Slope>3 3 3</x:Slope></x:SOPNode></x:ColorCorrection></x:ColorDecisionList>",
       3, 0, 1, 100},
  };
  for (const Case& k : cases) {
    VL_SettingsStruct s = PeerNeutralCorrection();
    QVFileRef file = Put("case.cdl", k.text);
    EXPECT_EQ(ReadASCCDL(&s, &file), kQVNoErr) << k.what;
    const VL_ChannelControls& red = s.rgb[kVLRangeMaster].channel[0];
    EXPECT_FLOAT_EQ(red.gain, k.gain0) << k.what;
    EXPECT_FLOAT_EQ(red.ped, k.ped0) << k.what;
    EXPECT_FLOAT_EQ(red.gamma, k.gamma0) << k.what;
    EXPECT_FLOAT_EQ(s.hsl[kVLRangeMaster].saturation, k.saturation) << k.what;
    // The HSL enable word is set only when a saturation was taken; otherwise it keeps the neutral
    // correction's value.
    EXPECT_EQ(s.hslEnable, k.saturation != 100 ? 1u : PeerNeutralCorrection().hslEnable) << k.what;
  }
  // Skipped elements raise no alert.
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
}

TEST_F(ASCCDL, HostileFilesAlertAndChangeNothing) {
  // Nested entity definitions; the reader must refuse the document as unreadable instead of
  // expanding it.
  std::string bomb = "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>" +
                     SOPFile("<Description>&d;</Description><Slope>2 2 2</Slope>");
  const std::string good = SOPFile("<Slope>2 2 2</Slope>");
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "Invalid CDL - Not a readable XML document"},
      {"truncated", good.substr(0, good.size() / 2), "Invalid CDL - Not a readable XML document"},
      {"entity bomb", bomb, "Invalid CDL - Not a readable XML document"},
      {"not UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + SOPFile("<Description>\xc3\x28</Description>"),
       "Invalid CDL - Not a readable XML document"},
      {"no list", "<ColorCorrection><SOPNode><Slope>2 2 2</Slope></SOPNode></ColorCorrection>",
       "Invalid CDL - Missing ColorDecisionList element"},
      {"no correction", "<ColorDecisionList><ColorDecision/></ColorDecisionList>",
       "Invalid CDL - Missing ColorCorrection element"},
      {"no SOPNode", "<ColorDecisionList><ColorCorrection><SatNode><Saturation>0.5</Saturation></SatNode>"
                     "</ColorCorrection></ColorDecisionList>",
       "Invalid CDL - Missing SOPNode element"},
      {"nothing usable", SOPFile("<Slope>1e30 1e30 1e30</Slope><Power>0 0 0</Power>"),
       "Invalid CDL - No usable Slope, Offset, Power or Saturation values"},
  };
  for (const Case& k : cases) {
    // Recording restarts for each case so the single-alert check counts only that case's alert.
    PLAlertScriptBegin();
    VL_SettingsStruct s = PeerStrongCorrection();
    const VL_SettingsStruct before = s;
    QVFileRef file = Put("hostile.cdl", k.text);
    EXPECT_NE(ReadASCCDL(&s, &file), kQVNoErr) << k.what;
    // A byte-for-byte comparison: a refused file may not touch even part of the record.
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << k.what;
    std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
    ASSERT_EQ(alerts.size(), 1u) << k.what;
    EXPECT_EQ(alerts[0].message, k.message) << k.what;
    EXPECT_EQ(alerts[0].title, "Velmora 3 UI");
  }
}

TEST_F(ASCCDL, ExportSaysWhatRendersWithSectionsSwitchedOff) {
  // Channel gains, gammas and pedestals and more saturation: what a list
  // carries. The engine's lattice of each correction must be that of the
  // list read back into a neutral correction.
  VL_SettingsStruct graded = PeerStrongCorrection();
  // A list carries no hue, so hue is zeroed; the HSL gain of 1.1 keeps the slopes away from 1 even
  // with the RGB section off.
  graded.hsl[kVLRangeMaster].hue = 0;
  graded.hsl[kVLRangeMaster].gain = 1.1f;
  struct Case {
    const char* what;
    void (*change)(VL_SettingsStruct*);
    bool neutralSOP;  // the section switched off leaves slope, offset and power at 1, 0, 1
    float saturation;
  } cases[] = {
      {"all on", [](VL_SettingsStruct*) {}, false, 1.4f},
      {"RGB section off", [](VL_SettingsStruct* s) { s->rgbEnable = 0; }, false, 1.4f},
      {"RGB master off", [](VL_SettingsStruct* s) { s->rgb[kVLRangeMaster].enable = 0; }, false, 1.4f},
      {"HSL controls off", [](VL_SettingsStruct* s) { s->hslControlsEnable = 0; }, false, 1.0f},
      {"HSL section off", [](VL_SettingsStruct* s) { s->hslEnable = 0; }, false, 1.0f},
      {"both off",
       [](VL_SettingsStruct* s) {
         // With RGB off and the HSL master range off, neither section contributes, so slope,
         // offset and power must be written neutral.
         s->rgbEnable = 0;
         s->hsl[kVLRangeMaster].enable = 0;
       },
       true, 1.0f},
  };
  for (const Case& c : cases) {
    VL_SettingsStruct s = graded;
    c.change(&s);
    ASSERT_EQ(WriteASCCDL(&s, &folder, "sections.cdl"), kQVNoErr) << c.what;
    const std::string text = Text("sections.cdl");
    const bool neutral = text.find("<Slope>1.0000 1.0000 1.0000</Slope>") != std::string::npos &&
                         text.find("<Offset>0.0000 0.0000 0.0000</Offset>") != std::string::npos &&
                         text.find("<Power>1.0000 1.0000 1.0000</Power>") != std::string::npos;
    EXPECT_EQ(neutral, c.neutralSOP) << c.what << "\n" << text;
    ASCCDLValues v;
    ASCCDLFromSettings(&s, &v);
    EXPECT_FLOAT_EQ(v.saturation, c.saturation) << c.what;

    VL_SettingsStruct back = PeerNeutralCorrection();
    QVFileRef file;
    ASSERT_EQ(PLFileRefFromPath(Path("sections.cdl").c_str(), &file), kQVNoErr);
    ASSERT_EQ(ReadASCCDL(&back, &file), kQVNoErr) << c.what;
    LUT3DSamples rendered, listed;
    // Both records are sampled on an 8-point lattice; the worst channel difference must stay under
    // 2e-3, the room left by the file's four decimals.
    ASSERT_EQ(LUT3DSample(&s, 8, false, false, &rendered), kQVNoErr);
    ASSERT_EQ(LUT3DSample(&back, 8, false, false, &listed), kQVNoErr);
    ASSERT_EQ(rendered.r.size(), listed.r.size());
    double worst = 0;
    for (size_t i = 0; i < rendered.r.size(); ++i)
      worst = std::max({worst, std::abs(double(rendered.r[i]) - listed.r[i]),
                        std::abs(double(rendered.g[i]) - listed.g[i]), std::abs(double(rendered.b[i]) - listed.b[i])});
    EXPECT_LT(worst, 2e-3) << c.what << ": the list does not render as the correction";
  }
}

TEST_F(ASCCDL, ListsNamingTheCorrectionByIdOrByRefReadAlike) {
  // The correction may be named by id, by ref, or not at all; all three must read the same slope.
  for (const char* attribute : {"id=\"shot_010\"", "ref=\"urn:QuorvaneVL:cdl:cc00000042\"", ""}) {
    QVFileRef file = Put("named.cdl", std::string("<ColorDecisionList><ColorDecision><ColorCorrection ") + attribute +
                                          "><SOPNode><Slope>1.5 1 1</Slope></SOPNode></ColorCorrection>"
                                          "</ColorDecision></ColorDecisionList>");
    VL_SettingsStruct s = PeerNeutralCorrection();
    ASSERT_EQ(ReadASCCDL(&s, &file), kQVNoErr) << attribute;
    EXPECT_FLOAT_EQ(s.rgb[kVLRangeMaster].channel[0].gain, 1.5f) << attribute;
  }
}

TEST_F(ASCCDL, PeersReadTheWrittenList) {
  const VL_SettingsStruct strong = PeerStrongCorrection();
  ASSERT_EQ(WriteASCCDL(&strong, &folder, "peer.cdl"), kQVNoErr);
  // xmllint is run only when installed, checking the list is well-formed XML.
  if (std::system("command -v xmllint > /dev/null 2>&1") == 0) {
    std::string command = "xmllint --noout '" + Path("peer.cdl") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  if (std::system("command -v ociobakelut > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ociobakelut";
  // OpenColorIO bakes the list into a 17-point cube, red fastest: the
  // correction chosen by its place and by its id give the same cube.
  std::vector<double> values;
  // OpenColorIO picks the correction by index "0" and by the written id; both bakes must give the
  // same cube.
  for (const char* cccid : {"0", "urn:QuorvaneVL:cdl:cc00000100"}) {
    std::string command = std::string("ociobakelut --cccid '") + cccid + "' --lut '" + Path("peer.cdl") +
                          "' --format iridas_cube --cubesize 17 --stdout 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<double> baked;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      double v[3];
      // Only lines with three numbers are cube entries; header lines are skipped.
      if (std::sscanf(line, "%lf %lf %lf", &v[0], &v[1], &v[2]) == 3) baked.insert(baked.end(), v, v + 3);
    }
    pclose(pipe);
    // A 17-point cube has 17 x 17 x 17 entries of three values each.
    ASSERT_EQ(baked.size(), size_t(17 * 17 * 17 * 3)) << command;
    if (!values.empty()) {
      EXPECT_EQ(baked, values) << command;
    }
    values = baked;
  }
  // The engine's slope, offset, power and saturation, applied as OpenColorIO
  // applies a list from a file: no clamping, the power on positive values only.
  ASCCDLValues cdl;
  ASCCDLFromSettings(&strong, &cdl);
  // Rec. 709 luma weights, about which saturation is applied below.
  const double luma[3] = {0.2126, 0.7152, 0.0722};
  double worst = 0;
  for (int b = 0, i = 0; b < 17; ++b)
    for (int g = 0; g < 17; ++g)
      for (int r = 0; r < 17; ++r, ++i) {
        const double in[3] = {r / 16.0, g / 16.0, b / 16.0};
        double sop[3], y = 0;
        for (int c = 0; c < 3; ++c) {
          double v = in[c] * cdl.slope[c] + cdl.offset[c];
          // Power applies only to positive values; zero or negative ones pass through unchanged,
          // with no clamping.
          sop[c] = v > 0 ? std::pow(v, double(cdl.power[c])) : v;
          y += luma[c] * sop[c];
        }
        for (int c = 0; c < 3; ++c) {
          // Saturation scales each channel's distance from the luma y, so saturation 1 leaves the
          // SOP result as it is.
          double want = y + double(cdl.saturation) * (sop[c] - y);
          worst = std::max(worst, std::abs(values[size_t(i) * 3 + size_t(c)] - want));
        }
      }
  EXPECT_LT(worst, 1e-3) << "the file's four decimals allow no more";
}
