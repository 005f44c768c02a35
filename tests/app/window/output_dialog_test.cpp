// The output dialog (File > Export): every label's text fits the room it
// has, for the largest source size the readout shows; its decimal fields
// take whole, finite numbers.
#include "app/window/output_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/checked_dialog.h"
#include "media/output_job.h"
#include "platform/ui/ui_control.h"
#include "platform/ui/ui_draw.h"
#include "platform/ui/ui_internal.h"
#include "tests/platform/ui/ui_test_fixture.h"

namespace {

std::vector<std::string> gCut;

void CollectCutLabels(TKControl* control) {
  for (int32_t i = 0; i < TKCountChildren(control); ++i) {
    TKControl* child = TKGetChild(control, i);
    if (TKGetControlKind(child) == kTKControlStaticText) {
      const std::string text = TKGetControlTitle(child);
      const TKRect r = TKGetControlBounds(child);
      const double width = TKMeasureText(child->font, text.c_str()).width;
      if (width > r.right - r.left)
        gCut.push_back("\"" + text + "\" needs " + std::to_string(int(width)) + " px, has " +
                       std::to_string(r.right - r.left));
    }
    CollectCutLabels(child);
  }
}

class OutputDialogTest : public TKHeadlessTest {
 protected:
  void TearDown() override {
    SetOutputDialogOpenedHook(nullptr);
    TKHeadlessTest::TearDown();
  }
};

TEST_F(OutputDialogTest, EveryLabelFitsItsRoom) {
  SetOutputDialogOpenedHook([](OutputDialog* d) {
    CollectCutLabels(TKGetRootControl(d->window));
    TKEndModal(d->window, 0);
  });
  for (bool movie : {true, false}) {
    SCOPED_TRACE(movie ? "movie" : "sequence");
    gCut.clear();
    OutputDialogChoice choice;
    choice.format = movie ? kQVOutputMovie : kQVOutputDPXSequence;
    EXPECT_FALSE(RunOutputDialog(movie, 16384, 16384, &choice));
    for (const std::string& cut : gCut) ADD_FAILURE() << cut;
  }
}

// Typed decimals (the data rate, the DPX gamma) are taken whole and finite:
// blanks around them are fine, anything else in the text is refused.
TEST(CheckedDialogNumbers, AreParsedWholeAndFinite) {
  const struct {
    const char* text;
    bool taken;
    double value;
  } cases[] = {
      {"2.5", true, 2.5}, {" 8 ", true, 8},    {"\t0.1", true, 0.1}, {"1e3", true, 1000}, {"", false, 0},
      {"  ", false, 0},   {"1x", false, 0},    {"nan", false, 0},    {"inf", false, 0},  {"1e999", false, 0},
      {"1 2", false, 0},
  };
  for (const auto& c : cases) {
    double value = -7;
    EXPECT_EQ(CheckedDialogParseNumber(c.text, &value), c.taken) << c.text;
    EXPECT_EQ(value, c.taken ? c.value : -7) << c.text;
  }
}

}  // namespace
