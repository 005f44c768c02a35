// Help tags in the main window: every value slider and its readout, each
// button of a pane's transport bar, and the Match Color group say what they do.
#include <string>
#include <vector>

#include "app/controls/bound_controls.h"
#include "main_window_fixture.h"
#include "platform/ui/ui_internal.h"

namespace {

std::vector<TKControl*> AllControls(TKWindow* window) {
  std::vector<TKControl*> all, todo{window->root.get()};
  while (!todo.empty()) {
    TKControl* c = todo.back();
    todo.pop_back();
    for (TKControl* child : TKChildList(c)) {
      all.push_back(child);
      todo.push_back(child);
    }
  }
  return all;
}

TEST_F(MainWindowTest, SlidersTransportButtonsAndMatchColorHaveHelpTags) {
  Build();
  TKWindow* window = UIMainWindow();
  ASSERT_NE(window, nullptr);
  int sliders = 0;
  bool matchColor = false;
  for (TKControl* c : AllControls(window)) {
    if (VFValueSlider* r = VFGetValueSlider(c); r && r->slider == c) {
      ++sliders;
      EXPECT_NE(TKGetHelpTag(c).find("drag"), std::string::npos) << TKGetControlTitle(r->label);
      if (r->readout) {
        EXPECT_NE(TKGetHelpTag(r->readout).find("type a value"), std::string::npos);
      }
    }
    if (c->kind == kTKControlPushButton && TKGetControlTitle(c) == "Match Color") {
      matchColor = true;
      EXPECT_FALSE(TKGetHelpTag(c).empty());
    }
  }
  EXPECT_GT(sliders, 20);
  EXPECT_TRUE(matchColor);

  // The six playback buttons sit 18 px apart around the bar's middle.
  TKControl* bar = ImagePaneGetLinkedControl(gCurrentImagePane);
  ASSERT_NE(bar, nullptr);
  const TKRect b = TKGetControlBounds(bar);
  const int32_t first = (b.left + b.right) / 2 - 3 * 18 + 4, middle = (b.top + b.bottom) / 2;
  std::vector<std::string> tags;
  for (int i = 0; i < 6; ++i) tags.push_back(TKHelpTagAt(bar, TKPoint{first + 18 * i, middle}));
  EXPECT_EQ(tags, (std::vector<std::string>{"Go to the first frame (Home)", "Step back one frame (Left Arrow)",
                                            "Stop and show the current frame again", "Play or pause (Space)",
                                            "Step forward one frame (Right Arrow)", "Go to the last frame (End)"}));
}

}  // namespace
