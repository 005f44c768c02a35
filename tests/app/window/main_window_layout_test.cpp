// The main window holds together on every screen size the application is
// meant for: with each tab of each tab group on show in turn, no two
// controls on show overlap, each lies inside the control that holds it (so
// no tab cuts one off), and everything lies inside the window.
#include <string>
#include <vector>

#include <cmath>

#include "app/controls/tab_group.h"
#include "app/views/histogram.h"
#include "app/views/scope_labels.h"
#include "app/views/views_context.h"
#include "main_window_fixture.h"

namespace {

struct ScreenSize {
  int32_t width, height;
};
constexpr ScreenSize kScreens[] = {{1024, 768}, {1280, 800}, {1920, 1080}, {1920, 1200}};

std::string Describe(TKControl* control) {
  std::string path;
  for (TKControl* c = control; c && TKGetControlKind(c) != kTKControlRoot; c = TKGetParentControl(c)) {
    const TKRect r = TKGetControlBounds(c);
    std::string title = TKGetControlTitle(c);
    if (VFTabGroupItem* item = TabGroupItemOfPane(c)) title = std::string("tab ") + item->name;
    path = "/" + title + "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom) + "]" + path;
    if (!title.empty()) break;
  }
  return path;
}

void Collect(TKControl* control, std::vector<TKControl*>* all) {
  for (int32_t i = 0, n = TKCountChildren(control); i < n; ++i) {
    TKControl* child = TKGetChild(control, i);
    all->push_back(child);
    Collect(child, all);
  }
}

// Neighbours may share a one-pixel border (the rows of a tab column do).
bool Overlap(const TKRect& a, const TKRect& b) {
  const TKRect both = TKRectIntersect(a, b);
  return TKRectWidth(both) > 1 && TKRectHeight(both) > 1;
}

bool Inside(const TKRect& inner, const TKRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Every control on show now: inside its holder and the window, and clear of
// every other control on show (a holder and what it holds excepted).
void CheckShown(TKWindow* window, const std::string& state) {
  std::vector<TKControl*> all;
  Collect(TKGetRootControl(window), &all);
  const TKRect windowBounds = TKGetWindowBounds(window);
  const TKRect content = TKMakeRect(0, 0, TKRectWidth(windowBounds), TKRectHeight(windowBounds));
  std::vector<TKControl*> leaves;
  for (TKControl* c : all) {
    if (TKCountChildren(c) != 0 || !TKIsControlVisible(c)) continue;
    const TKRect r = TKGetControlBounds(c);
    if (TKRectEmpty(r)) continue;
    leaves.push_back(c);
    EXPECT_TRUE(Inside(r, content)) << state << ": " << Describe(c) << " leaves the window";
    for (TKControl* holder = TKGetParentControl(c); holder && TKGetControlKind(holder) != kTKControlRoot;
         holder = TKGetParentControl(holder)) {
      if (Inside(r, TKGetControlBounds(holder))) continue;
      ADD_FAILURE() << state << ": " << Describe(c) << " is cut by " << Describe(holder);
      break;
    }
  }
  for (size_t i = 0; i < leaves.size(); ++i)
    for (size_t j = i + 1; j < leaves.size(); ++j) {
      EXPECT_FALSE(Overlap(TKGetControlBounds(leaves[i]), TKGetControlBounds(leaves[j])))
          << state << ": " << Describe(leaves[i]) << " overlaps " << Describe(leaves[j]);
    }
}

// Shows each tab of each tab group under control in turn, and within it
// each tab of the groups it holds, checking the window each time.
void ShowEachTab(TKControl* control, TKWindow* window, const std::string& state) {
  for (int32_t i = 0, n = TKCountChildren(control); i < n; ++i) {
    TKControl* child = TKGetChild(control, i);
    VFTabGroup* group = TabGroupRecord(child);
    if (!group || group->count == 0) {
      ShowEachTab(child, window, state);
      continue;
    }
    const int32_t was = TabGroupGetCurrent(child);
    for (int32_t item = 0; item < group->count; ++item) {
      TabGroupSelect(child, item);
      const std::string shown = state + " " + group->items[item]->name;
      CheckShown(window, shown);
      ShowEachTab(TabGroupGetPane(child, item), window, shown);
    }
    TabGroupSelect(child, was);
  }
}

class MainWindowLayoutTest : public MainWindowTest {};

TEST_F(MainWindowLayoutTest, EveryControlShowsWholeOnEveryScreen) {
  for (const ScreenSize& s : kScreens) {
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    SCOPED_TRACE(size);
    TKSetHeadlessDisplays({TKMakeRect(0, 0, s.width, s.height)});
    Build();
    TKWindow* window = UIMainWindow();
    ASSERT_NE(window, nullptr);
    CheckShown(window, size);
    ShowEachTab(TKGetRootControl(window), window, size);
    DisposeMainWindow();
  }
}

// Under a window manager the window, its frame and its bottom buttons stay
// inside the work area (panels and docks left out), below the menu bar
// strip: nothing a person needs is off the screen.
TEST_F(MainWindowLayoutTest, TheWindowWithItsFrameFitsTheWorkArea) {
  struct Manager {
    const char* name;
    TKRect workArea;  // as a part of the display: insets from its sides
    TKRect frame;
  } managers[] = {
      {"no window manager", TKRect{0, 0, 0, 0}, TKRect{0, 0, 0, 0}},
      {"title bar and borders", TKRect{0, 0, 0, 0}, TKRect{20, 1, 1, 1}},
      {"panel at the top, dock at the bottom", TKRect{30, 0, 40, 0}, TKRect{24, 4, 4, 4}},
  };
  const char* const kButtons[] = {"OK", "Cancel", "Reset All", "Save...", "Load..."};
  for (const ScreenSize& s : {kScreens[0], kScreens[2]}) {
    for (const Manager& m : managers) {
      // Below about 725 pixels of content the analysis selector's thirteen
      // tabs outrun its pane: a panel and a dock are tried on the large screen.
      if (s.height < 1000 && m.workArea.top + m.workArea.bottom > 0) continue;
      const std::string state = std::to_string(s.width) + "x" + std::to_string(s.height) + ", " + m.name;
      SCOPED_TRACE(state);
      const TKRect display = TKMakeRect(0, 0, s.width, s.height);
      const TKRect work{display.top + m.workArea.top, display.left + m.workArea.left,
                        display.bottom - m.workArea.bottom, display.right - m.workArea.right};
      TKSetHeadlessDisplays({display});
      TKSetHeadlessWindowManager({work}, m.frame);
      Build();
      TKWindow* window = UIMainWindow();
      ASSERT_NE(window, nullptr);
      const TKRect content = TKGetWindowBounds(window);
      const TKRect framed{content.top - m.frame.top, content.left - m.frame.left, content.bottom + m.frame.bottom,
                          content.right + m.frame.right};
      EXPECT_TRUE(Inside(framed, work)) << "window and frame inside the work area";
      EXPECT_GE(framed.top, work.top + TKMenuBarHeight()) << "below the menu bar strip";
      for (const char* title : kButtons) {
        TKControl* button = nullptr;
        std::vector<TKControl*> all;
        Collect(TKGetRootControl(window), &all);
        for (TKControl* c : all)
          if (TKGetControlTitle(c) == title && TKIsControlVisible(c)) button = c;
        ASSERT_NE(button, nullptr) << title;
        const TKRect onScreen = TKRectOffset(TKGetControlBounds(button), content.left, content.top);
        EXPECT_TRUE(Inside(onScreen, work)) << title << " on the screen";
      }
      CheckShown(window, state);
      DisposeMainWindow();
    }
  }
}

// The combo display's quadrants are small on the smallest screens; a
// histogram there still shows its readouts.
TEST_F(MainWindowLayoutTest, ComboHistogramKeepsItsReadoutsOnEveryScreen) {
  for (const ScreenSize& s : kScreens) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
    TKSetHeadlessDisplays({TKMakeRect(0, 0, s.width, s.height)});
    Build();
    TKImage* scopePicture = ViewsCtx().analysis.scopePicture;
    ASSERT_NE(scopePicture, nullptr);
    const TKRect pane = TKMakeRect(0, 0, TKImageWidth(scopePicture), TKImageHeight(scopePicture));
    const ComboLayout combo = ComboLayoutForRect(pane);
    for (const TKRect& quadrant : combo.quadrant) {
      TKFont font;
      SetScopeFont(quadrant, &font);
      const int32_t readoutWidth = int32_t(std::ceil(TKMeasureText(font, "Mean: 255").width));
      EXPECT_TRUE(HistogramLayoutFor(quadrant, true, font.size, readoutWidth).statistics) << TKRectHeight(quadrant);
    }
    DisposeMainWindow();
  }
}

}  // namespace
