/*
 * Tests the control surface definitions file. The tables are written as XML to a memory stream or
 * to disk, read back from bytes or from a path, and compared as written text, so any difference in
 * the tables shows up as a difference in the text. Reading keeps what the file does not mention,
 * skips or cuts what does not fit, and leaves the tables untouched for foreign or broken input.
 * The load and save commands report each failure through one recorded alert.
 */
#include "app/surfaces/surface_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/surfaces/surface_defaults.h"
#include "app/surfaces/surface_start.h"
#include "app/surfaces/surface_text.h"
#include "app/surfaces/surfaces_context.h"
#include "platform/alert_script.h"
#include "platform/file_contents.h"
#include "tests/scratch_folder.h"

namespace {

// Writes the current tables through open_memstream, which gathers the output in a malloc'd buffer
// that is copied into a string and freed. The fixed date argument lets two writes of the same
// tables be compared as strings.
std::string WriteToText() {
  char* bytes = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&bytes, &size);
  EXPECT_EQ(kQVNoErr, SurfaceWriteDefinitionsTo(stream, "Fri, Dec 11, 2026"));
  std::fclose(stream);
  std::string text(bytes, size);
  std::free(bytes);
  return text;
}

// Returns the reader's result; the hostile inputs below ignore it and check the tables instead.
bool Read(const std::string& text) { return SurfaceReadDefinitionsFromBytes(text.data(), text.size()); }

// Builds one entry with the same field in targetControl and target1, no second target, and every
// other field zeroed.
SurfaceControlDefinition Control(int32_t id, int32_t action, int32_t target, float sx, float sy, bool leds) {
  SurfaceControlDefinition d{};
  d.controlID = id;
  d.action = action;
  d.targetControl = d.target1 = target;
  d.target2 = kSurfaceNoTarget;
  d.scaleX = sx;
  d.scaleY = sy;
  d.updateLEDs = leds;
  return d;
}

// Two pages of mappings, an inactive one among them, with accented text.
void FillSample() {
  SurfaceClearDefinitions();
  SurfacePageDefinition& p = SurfacesCtx().definitions.pages[0];
  p.active = 1;
  std::strcpy(p.leftLine1, "Primaire \xE9t\xE9");  // "Primaire été" in Windows Latin-1
  // Characters the writer must escape, plus byte 0x80, which the writer turns into a three-byte
  // UTF-8 sequence.
  std::strcpy(p.rightLine2, "A&B <x> \"q\" \x80");
  p.trackballColor[0] = kSurfaceRed;
  p.trackballColor[1] = kSurfaceCyan;
  SurfacesCtx().definitions.controls[0][0] = Control(88, kSurfaceActionAdjustSlider, 180, 1.0f, 0.0f, false);
  // scaleX 0 beside scaleY 2.5 shows that a zero scale is left out of the written text.
  SurfacesCtx().definitions.controls[0][1] = Control(513, kSurfaceActionToggleControl, 33376, 0.0f, 2.5f, true);
  // Entry 2 stays cleared, so an empty slot sits between written entries.
  SurfacesCtx().definitions.controls[0][3] = Control(541, kSurfaceActionRestoreSettings, kSurfaceNoTarget, 2.6f, 0.0f, false);
  // An inactive page with content must still be written, and read back as inactive.
  SurfacesCtx().definitions.pages[1].active = 0;
  std::strcpy(SurfacesCtx().definitions.pages[1].leftLine1, "Off");
  SurfacesCtx().definitions.controls[1][0] = Control(94, kSurfaceActionAdjustHueAngle, 816, -0.25f, 0.125f, false);
}

}  // namespace

TEST(SurfaceFile, WrittenReadAndWrittenAgainIsTheSame) {
  FillSample();
  const std::string first = WriteToText();
  SurfaceClearDefinitions();
  // The tables are cleared before the read, so the second write can only match if every written
  // field was read back.
  ASSERT_TRUE(Read(first));
  EXPECT_EQ(first, WriteToText());
  EXPECT_EQ(0, SurfacesCtx().definitions.pages[1].active);
  EXPECT_EQ(1, SurfacesCtx().definitions.pages[0].active);
  EXPECT_STREQ("Primaire \xE9t\xE9", SurfacesCtx().definitions.pages[0].leftLine1);
  EXPECT_EQ(kSurfaceCyan, SurfacesCtx().definitions.pages[0].trackballColor[1]);
}

TEST(SurfaceFile, TheTextIsTheFormat) {
  FillSample();
  const std::string text = WriteToText();
  // The header comments, the root element and page numbering from 1 come first in this exact
  // tab-indented layout, with the Latin-1 text written as UTF-8.
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!-- File Type: Knobwell KB-1 Control Surface Definitions   -->\n"
                          "<!-- Creator:   Quorvane Velmora   -->\n"
                          "<!-- Date:      Fri, Dec 11, 2026     -->\n"
                          "<knobwellsettings>\n\t<page>\n\t\t<pageindex>1</pageindex>\n"
                          "\t\t<pageactive>TRUE</pageactive>\n\t\t<display>\n"
                          "\t\t\t<leftline1>Primaire \xC3\xA9t\xC3\xA9</leftline1>\n"));
  // The ampersand, the angle brackets and the double quote are written as entities, and 0x80 as
  // UTF-8.
  EXPECT_NE(std::string::npos, text.find("<rightline2>A&amp;B &lt;x&gt; &quot;q&quot; \xE2\x82\xAC</rightline2>"));
  // Fields appear in this order; target2 with no target and scaleX of 0 are left out, and a set
  // flag is spelled TRUE.
  EXPECT_NE(std::string::npos, text.find("\t\t\t\t<controlid>navbutton1_sglclk</controlid>\n"
                                         "\t\t\t\t<action>toggle_control</action>\n"
                                         "\t\t\t\t<targetcontrol>limiter_enable</targetcontrol>\n"
                                         "\t\t\t\t<target1>limiter_enable</target1>\n"
                                         "\t\t\t\t<scaley>2.500000</scaley>\n"
                                         "\t\t\t\t<updateleds>TRUE</updateleds>\n"));
  // An id without a name, and no targets.
  SurfacesCtx().definitions.controls[0][3].controlID = 300;
  // An id with no name is written under the unknown name, and an entry with no targets has no
  // target lines.
  EXPECT_NE(std::string::npos, WriteToText().find("<controlid>UNKNOWN!!!!!!</controlid>\n"
                                         "\t\t\t\t<action>restore_settings</action>\n"
                                         "\t\t\t\t<scalex>2.600000</scalex>\n"));
  // Pages whose entries are all placeholders have an empty control list.
  EXPECT_NE(std::string::npos, text.find("<pageindex>7</pageindex>"));
  EXPECT_NE(std::string::npos, text.find("\t\t<pagecontrols>\n\t\t</pagecontrols>\n"));
  EXPECT_EQ(std::string::npos, text.find("placeholder"));
}

TEST(SurfaceFile, NumbersAreWrittenTheSameInEveryLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The current numeric locale is copied, because the string setlocale returns may be overwritten
  // by the next call.
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma here";
  FillSample();
  const std::string text = WriteToText();
  // The locale is restored before the assertion, so a failure cannot leave later tests running in
  // it.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_NE(std::string::npos, text.find("<scaley>2.500000</scaley>"));
}

TEST(SurfaceFile, ReadingFollowsTheFileAndKeepsWhatItDoesNotMention) {
  FillSample();
  // Page 3's first ten entries are filled so the test can show which of them the file replaces and
  // which it keeps.
  for (int i = 0; i < 10; ++i) SurfacesCtx().definitions.controls[2][i] = Control(100 + i, kSurfaceActionNone, 16, 1, 1, false);
  const std::string file =
      "<knobwellsettings><page><pageindex>3</pageindex><pagecontrols>"
      "<control><controlid>wheel</controlid><action>adjust_slider</action><target1>rgb_master_gain</target1>"
      "<updateleds>true</updateleds></control>"
      "<control><controlid>nonsense</controlid><action>nonsense</action><targetcontrol>nonsense</targetcontrol>"
      "<scalex>0.5</scalex><updateleds>yes</updateleds></control>"
      "<control><controlid>ring</controlid></control>"
      "</pagecontrols></page></knobwellsettings>";
  ASSERT_TRUE(Read(file));
  const SurfaceControlDefinition* c = SurfacesCtx().definitions.controls[2];
  EXPECT_EQ(24, c[0].controlID);
  EXPECT_EQ(kSurfaceActionAdjustSlider, c[0].action);
  EXPECT_EQ(180, c[0].target1);
  EXPECT_EQ(16, c[0].targetControl);  // absent: kept
  EXPECT_EQ(1, c[0].updateLEDs);
  // A scale the file leaves out is reset to 0, unlike a target the file leaves out, which is kept.
  EXPECT_EQ(0.0f, c[0].scaleX);       // absent: 0
  // Unknown names give id 0 and action 0, and updateleds accepts true but not yes.
  EXPECT_EQ(0, c[1].controlID);
  EXPECT_EQ(0, c[1].action);
  EXPECT_EQ(kSurfaceNoTarget, c[1].targetControl);  // unknown: no target at all
  EXPECT_EQ(0.5f, c[1].scaleX);
  EXPECT_EQ(0, c[1].updateLEDs);
  EXPECT_EQ(26, c[2].controlID);
  // The third entry names only its id, so it keeps the kSurfaceActionNone it had before.
  EXPECT_EQ(kSurfaceActionNone, c[2].action);
  EXPECT_EQ(103, c[3].controlID);  // entries 4 to 10 as they were
  EXPECT_EQ(109, c[9].controlID);
  // No display: the page is read but does not become active.
  EXPECT_EQ(0, SurfacesCtx().definitions.pages[2].active);
}

TEST(SurfaceFile, DisplayLinesTurnOnlyTheFiveEntitiesOfTheWriter) {
  // amp, lt, gt, quot and tilde (in any case) become their characters; the
  // rest, those XML itself defines among them, add nothing.
  SurfaceClearDefinitions();
  const std::string file =
      "<knobwellsettings><page><pageindex>1</pageindex><display>"
      "<leftline1>Tom&apos;s &amp; &QUOT;x&quot;</leftline1>"
      "<leftline2>&lt;&Tilde;1&gt;&nbsp;!</leftline2>"
      "</display></page></knobwellsettings>";
  ASSERT_TRUE(Read(file));
  // &apos; adds nothing, so Tom's becomes Toms, while the capitalised &QUOT; still becomes a
  // quote.
  EXPECT_STREQ(SurfacesCtx().definitions.pages[0].leftLine1, "Toms & \"x\"");
  // &Tilde; becomes ~ and &nbsp; adds nothing, which leaves <~1>!.
  EXPECT_STREQ(SurfacesCtx().definitions.pages[0].leftLine2, "<~1>!");
}

TEST(SurfaceFile, HostileFilesChangeNothingOrOnlyWhatFits) {
  FillSample();
  const std::string before = WriteToText();
  const char* const refused[] = {
      "",
      "not xml at all",
      "<other><page><pageindex>1</pageindex><display><leftline1>x</leftline1></display></page></other>",
      "<knobwellsettings></knobwellsettings>",
      "<knobwellsettings><page><pageindex>1</pageindex>",
      "<!DOCTYPE k [<!ENTITY a \"aaaa\">]><knobwellsettings><page><pageindex>1</pageindex></page></knobwellsettings>",
  };
  // Empty text, non-XML, another root, a root without pages, a cut-off file and one whose DOCTYPE
  // declares an entity must each leave the tables as they were.
  for (const char* text : refused) {
    Read(text);
    EXPECT_EQ(before, WriteToText()) << text;
  }
  // Pages outside 1 to 7 and a page without an index are skipped.
  const std::string outside =
      "<knobwellsettings><page><pageindex>0</pageindex><display><leftline1>zero</leftline1></display></page>"
      "<page><pageindex>8</pageindex><display><leftline1>eight</leftline1></display></page>"
      "<page><pageindex>-2147483648</pageindex><display><leftline1>min</leftline1></display></page>"
      "<page><display><leftline1>none</leftline1></display></page></knobwellsettings>";
  // Pages 0 and 8, the lowest int and a page with no index are all skipped, yet the read as a
  // whole succeeds.
  ASSERT_TRUE(Read(outside));
  EXPECT_EQ(before, WriteToText());

  // More than 70 controls: the first 70 are taken. A long line is cut to 25.
  std::string many = "<knobwellsettings><page><pageindex>7</pageindex><display><leftline1>";
  many += std::string(40, 'x') + "</leftline1><rightline1>";
  // Thirty two-byte UTF-8 characters become 30 Latin-1 bytes and 25 of them are kept, so the cut
  // counts Latin-1 bytes.
  for (int i = 0; i < 30; ++i) many += "\xC3\xA9";
  many += "</rightline1>";
  many += "</display><pagecontrols>";
  // The page gets 200 entries but holds 70, so only the first 70 are stored and the last of them
  // lands at index 69.
  for (int i = 0; i < 200; ++i) many += "<control><controlid>wheel</controlid><action>none</action></control>";
  many += "</pagecontrols></page></knobwellsettings>";
  ASSERT_TRUE(Read(many));
  EXPECT_EQ(std::string(25, 'x'), SurfacesCtx().definitions.pages[6].leftLine1);
  EXPECT_EQ(std::string(25, '\xE9'), SurfacesCtx().definitions.pages[6].rightLine1);
  EXPECT_EQ(24, SurfacesCtx().definitions.controls[6][69].controlID);
  EXPECT_EQ(0, SurfacesCtx().definitions.controls[0][4].controlID);  // the next page's table is untouched
}

TEST(SurfaceFile, AFileWrittenToDiskReadsBackAndAFailedWriteSaysWhy) {
  const std::string folder = MakeScratchFolder("defs");
  const std::string path = folder + "/" + kSurfaceDefinitionsFileName;
  FillSample();
  ASSERT_EQ(kQVNoErr, SurfaceWriteDefinitions(path.c_str(), kSurfaceDefinitionsFileName));
  // The in-memory text of the same tables is what the disk file must read back as.
  const std::string written = WriteToText();
  SurfaceClearDefinitions();
  EXPECT_EQ(kQVNoErr, SurfaceReadDefinitions(path.c_str()));
  EXPECT_EQ(written, WriteToText());

  const std::string missing = folder + "/no/such/folder/x.vlws";
  // A path through folders that do not exist fails with kQVErrFileNotFound.
  EXPECT_EQ(kQVErrFileNotFound, SurfaceWriteDefinitions(missing.c_str(), "x.vlws"));
  // A missing file leaves the tables as they were.
  EXPECT_EQ(kQVNoErr, SurfaceReadDefinitions(missing.c_str()));
  EXPECT_EQ(written, WriteToText());
}

TEST(SurfaceText, Latin1AndUTF8) {
  // 0x80 becomes three bytes and 0x81 two, while the control byte 0x01 becomes a question mark.
  EXPECT_EQ("caf\xC3\xA9 \xE2\x82\xAC \xC2\x81", SurfaceLatin1ToUTF8("caf\xE9 \x80 \x81", 26));
  EXPECT_EQ("a?b", SurfaceLatin1ToUTF8("a\x01" "b", 26));
  char out[8];
  SurfaceUTF8ToLatin1("caf\xC3\xA9 \xE2\x82\xAC", out, sizeof out);
  EXPECT_STREQ("caf\xE9 \x80", out);
  SurfaceUTF8ToLatin1("\xE4\xB8\xAD\xFF\xC3", out, sizeof out);  // no byte for it, a stray byte, a cut sequence
  // Each of the three unusable inputs gives one question mark.
  EXPECT_STREQ("???", out);
  SurfaceUTF8ToLatin1("0123456789", out, sizeof out);
  // Output stops at seven characters, so the terminator fits in the 8-byte buffer.
  EXPECT_STREQ("0123456", out);
}

TEST(SurfaceFile, TheShippedDefinitionsNameOnlyKnownControlsAndFields) {
  // The built-in defaults must survive a write and a read unchanged.
  SurfaceSetDefaultDefinitions();
  const std::string text = WriteToText();
  EXPECT_EQ(std::string::npos, text.find("UNKNOWN")) << text;
  EXPECT_EQ(1, SurfacesCtx().definitions.pages[0].active);
  EXPECT_EQ(0, SurfacesCtx().definitions.pages[2].active);
  SurfaceClearDefinitions();
  ASSERT_TRUE(Read(text));
  EXPECT_EQ(text, WriteToText());
}

TEST(SurfaceFile, TheSaveCommandSaysWhyAFileWasNotWritten) {
  PLAlertScriptBegin();
  const std::string folder = MakeScratchFolder("cmd");
  // A successful save raises no alert, so only the failing save below is recorded.
  EXPECT_EQ(kQVNoErr, SurfaceSaveDefinitionsCommand((folder + "/ok.vlws").c_str(), "ok.vlws"));
  EXPECT_EQ(kQVErrFileNotFound, SurfaceSaveDefinitionsCommand((folder + "/none/x.vlws").c_str(), "x.vlws"));
  const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
  PLAlertScriptEnd();
  ASSERT_EQ(1u, alerts.size());
  // The alert names the full path that could not be written.
  EXPECT_NE(std::string::npos, alerts[0].message.find(folder + "/none/x.vlws")) << alerts[0].message;
}

// Loading from a file that cannot be used says which file and why, once,
// and leaves the definitions as they were; a good file loads without a word.
TEST(SurfaceFile, TheLoadCommandSaysWhyAFileWasNotLoaded) {
  const std::string folder = MakeScratchFolder("load");
  FillSample();
  const std::string before = WriteToText();
  const std::string good = folder + "/good.vlws";
  ASSERT_EQ(kQVNoErr, SurfaceWriteDefinitions(good.c_str(), "good.vlws"));
  // A named pipe, a binary file, an XML file with another root and an empty definitions root are
  // set up as files the loader must refuse.
  ASSERT_EQ(0, mkfifo((folder + "/pipe.vlws").c_str(), 0600));
  ASSERT_EQ(kQVNoErr, PLReplaceFileContents((folder + "/junk.vlws").c_str(), "\x01\x02 not xml", 10));
  ASSERT_EQ(kQVNoErr, PLReplaceFileContents((folder + "/other.vlws").c_str(), "<plist><dict/></plist>", 22));
  ASSERT_EQ(kQVNoErr, PLReplaceFileContents((folder + "/empty.vlws").c_str(), "<knobwellsettings/>", 19));
  {
    std::FILE* huge = std::fopen((folder + "/huge.vlws").c_str(), "w");
    ASSERT_NE(huge, nullptr);
    // off_t(5) << 20 is 5,242,880 bytes, 5 MiB, which is set by truncation without writing data
    // and is above the 4 MB the loader accepts.
    ASSERT_EQ(0, ftruncate(fileno(huge), off_t(5) << 20));
    std::fclose(huge);
  }
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {folder + "/pipe.vlws", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {folder, "not a regular file"},
      {folder + "/missing.vlws", "no such file"},
      {folder + "/huge.vlws", "larger than 4 MB"},
      {folder + "/junk.vlws", "not an XML file"},
      {folder + "/other.vlws", "no control surface definitions"},
      {folder + "/empty.vlws", "defines no page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    PLAlertScriptBegin();
    // The command returns kQVNoErr even when it refuses a file; the refusal shows only as the
    // alert.
    EXPECT_EQ(kQVNoErr, SurfaceLoadDefinitionsCommand(c.path.c_str()));
    const std::vector<PLRecordedAlert> alerts = PLAlertScriptRecorded();
    PLAlertScriptEnd();
    ASSERT_EQ(1u, alerts.size());
    // The message quotes the path, followed by a colon and the reason.
    EXPECT_NE(std::string::npos, alerts[0].message.find("\"" + c.path + "\": ")) << alerts[0].message;
    EXPECT_NE(std::string::npos, alerts[0].message.find(c.reason)) << alerts[0].message;
    EXPECT_EQ(before, WriteToText());
  }
  // The good file is loaded into cleared tables, so matching text shows that it was read, and an
  // empty alert list shows that the load was silent.
  SurfaceClearDefinitions();
  PLAlertScriptBegin();
  EXPECT_EQ(kQVNoErr, SurfaceLoadDefinitionsCommand(good.c_str()));
  EXPECT_TRUE(PLAlertScriptRecorded().empty());
  PLAlertScriptEnd();
  EXPECT_EQ(before, WriteToText());
}
