/*
 * Checks the tables that turn surface control ids, actions, colours and settings fields into the
 * names used in the definitions file and back, and the page tables that SurfaceClearDefinitions
 * resets. Each lookup is probed at the ends of its named ranges, where unknown input must fall
 * back to a sentinel name or value.
 */
#include "app/surfaces/surface_definitions.h"
#include "app/surfaces/surfaces_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Only the two named ranges are walked; the ids sampled between them in the next test have no
// name.
TEST(SurfaceVocabulary, ControlIDsRoundTripThroughTheirNames) {
  for (int32_t id = 0; id <= kSurfaceLastPhysicalID; ++id)
    EXPECT_EQ(id, SurfaceControlIDFromName(SurfaceControlIDName(id))) << id;
  for (int32_t id = kSurfaceAnnounceID; id <= kSurfaceLastVirtualID; ++id)
    EXPECT_EQ(id, SurfaceControlIDFromName(SurfaceControlIDName(id))) << id;
}

TEST(SurfaceVocabulary, ControlIDNamesAtTheEdges) {
  struct Case {
    int32_t id;
    const char* name;
  } cases[] = {
      {0, "button_mrewind"},     {24, "wheel"},          {26, "ring"},
      {81, "page_s8"},           {97, "trackball2_1ring"}, {125, "trackball4_vert"},
      {512, "id"},               {513, "navbutton1_sglclk"}, {552, "button_sr3_dblclk"},
      {126, "UNKNOWN!!!!!!"},    {300, "UNKNOWN!!!!!!"}, {511, "UNKNOWN!!!!!!"},
      {553, "UNKNOWN!!!!!!"},    {-1, "UNKNOWN!!!!!!"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.name, SurfaceControlIDName(c.id)) << c.id;
  // A miss gives 0, which is also the id of button_mrewind.
  EXPECT_EQ(0, SurfaceControlIDFromName("UNKNOWN!!!!!!"));
  // Matching is exact, so the capitalised form misses.
  EXPECT_EQ(0, SurfaceControlIDFromName("Wheel"));
  EXPECT_EQ(0, SurfaceControlIDFromName(nullptr));
}

TEST(SurfaceVocabulary, Actions) {
  EXPECT_STREQ("placeholder", SurfaceActionName(0));
  EXPECT_STREQ("select_rightpane", SurfaceActionName(kSurfaceActionSelectRightPane));
  EXPECT_STREQ("compare_maskm", SurfaceActionName(20));
  EXPECT_STREQ("UNKNOWN!!!!!!", SurfaceActionName(21));
  for (int32_t a = 0; a < kSurfaceActionCount; ++a) EXPECT_EQ(a, SurfaceActionFromName(SurfaceActionName(a)));
  // File names use underscores, so the spaced form misses and gives action 0.
  EXPECT_EQ(0, SurfaceActionFromName("adjust slider"));
}

TEST(SurfaceVocabulary, Colours) {
  struct Case {
    const char* name;
    uint32_t color;
  } cases[] = {{"black", 33},   {"white", 30},  {"red", 205},    {"green", 341}, {"blue", 409},
               {"cyan", 273},   {"magenta", 137}, {"yellow", 69}, {"Red", 33},    {"red ", 33},
               {"", 33}};
  // A name that differs in case, has a trailing space or is empty gives the same value as black.
  for (const Case& c : cases) EXPECT_EQ(c.color, SurfaceColorFromName(c.name)) << c.name;
  EXPECT_STREQ("cyan", SurfaceColorName(273));
  EXPECT_STREQ("black", SurfaceColorName(0));
  EXPECT_STREQ("black", SurfaceColorName(1234));
}

TEST(SurfaceVocabulary, FieldNames) {
  EXPECT_STREQ("hsl_master_hue", SurfaceFieldName(16));
  EXPECT_STREQ("outputControls_highlight_recovery", SurfaceFieldName(33544));
  EXPECT_STREQ("UNKNOWN!!!!!!", SurfaceFieldName(0));
  EXPECT_STREQ("UNKNOWN!!!!!!", SurfaceFieldName(kSurfaceNoTarget));
  // The master gain name finds the gain; the master pedestal has its own name.
  EXPECT_EQ(180, SurfaceFieldFromName("rgb_master_gain"));
  EXPECT_EQ(188, SurfaceFieldFromName("rgb_master_ped"));
  EXPECT_STREQ("rgb_master_ped", SurfaceFieldName(188));
  // Unlike control ids and actions, a field that is not found gives kSurfaceNoTarget rather than
  // 0.
  EXPECT_EQ(kSurfaceNoTarget, SurfaceFieldFromName("UNKNOWN!!!!!!"));
  EXPECT_EQ(kSurfaceNoTarget, SurfaceFieldFromName(nullptr));
}

TEST(SurfaceTables, PagesAreNumberedFromOne) {
  SurfaceClearDefinitions();
  // Pages run from 1 to 7, and page n sits at index n - 1 of both tables, so 0 and 8 give nullptr.
  EXPECT_EQ(nullptr, SurfacePageHeader(0));
  EXPECT_EQ(nullptr, SurfacePageControls(8));
  EXPECT_EQ(&SurfacesCtx().definitions.pages[6], SurfacePageHeader(7));
  EXPECT_EQ(&SurfacesCtx().definitions.controls[2][0], SurfacePageControls(3));
  // Clearing reaches index 69, the last entry of a page, and leaves its second target empty.
  EXPECT_EQ(kSurfaceNoTarget, SurfacePageControls(1)[69].target2);
  EXPECT_EQ(kSurfaceBlack, SurfacePageHeader(4)->trackballColor[3]);
  EXPECT_EQ(0, SurfacesCtx().definitions.currentPage);
}
