// The list's rows as a tree: containers with their children right after
// them, sorting among siblings, date cells, row icons, and files dropped
// from other programs.
#include <algorithm>
#include <charconv>
#include <ctime>
#include <map>

#include "platform/ui/ui_internal.h"

namespace {

// Keeps a list control's rows as a flattened tree: each row carries a parent id and a depth, and
// its descendants follow it directly, so a subtree is one contiguous run that SubtreeEnd finds.
// Adding, removing, opening and closing rows edit that run in place, while TKListResort rebuilds
// the whole order depth first and sorts each sibling group by the sort column. Selection and the
// row being edited are held by row id across a reorder and turned back into indexes by
// RecountSelection. Date cells sit beside text cells and are formatted on demand, and files
// dropped on a list go to its receiveFiles proc.
TKListData* Data(TKControl* c) { return c && c->list ? c->list.get() : nullptr; }

// Reads a leading number after any spaces; text that does not parse leaves 0, and trailing text is
// ignored, so "12 kB" sorts as 12 and "abc" as 0.
double NumberOf(const std::string& s) {
  double v = 0;
  const char* b = s.data();
  while (b < s.data() + s.size() && *b == ' ') ++b;
  std::from_chars(b, s.data() + s.size(), v);
  return v;
}

// A row with no date stored for the column counts as 0, so it sorts before any later date.
int64_t DateOf(const TKListData::Row& r, size_t column) { return column < r.dates.size() ? r.dates[column] : 0; }

// Missing cells read as one shared empty string, which lets callers hold the reference without a
// copy.
const std::string& CellOf(const TKListData::Row& r, size_t column) {
  static const std::string empty;
  return column < r.cells.size() ? r.cells[column] : empty;
}

// Default order of two rows by a column: text, number or date.
int CompareCells(const TKListData& L, const TKListData::Row& a, const TKListData::Row& b, size_t column) {
  // Date columns compare their stored seconds, numeric columns parsed numbers, and others plain
  // byte-wise string order.
  const TKListColumn& col = L.columns[column];
  if (col.kind == kTKListColumnDate) {
    int64_t x = DateOf(a, column), y = DateOf(b, column);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (col.numeric) {
    double x = NumberOf(CellOf(a, column)), y = NumberOf(CellOf(b, column));
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return CellOf(a, column).compare(CellOf(b, column));
}

// Index just past the row at `row` and everything under it.
size_t SubtreeEnd(const TKListData& L, size_t row) {
  // Moves forward while rows are deeper than the start row. With depths [0,1,2,1,0] and row 0, end
  // goes 1, 2, 3 and stops at 4.
  size_t end = row + 1;
  while (end < L.rows.size() && L.rows[end].depth > L.rows[row].depth) ++end;
  return end;
}

int32_t IndexOf(const TKListData& L, int32_t id) {
  for (size_t i = 0; i < L.rows.size(); ++i)
    if (L.rows[i].id == id) return int32_t(i);
  return -1;
}

// Rebuilds the selected index and edit position after rows moved or went away. If the old selected
// row is still flagged it stays selected, otherwise the first flagged row is taken; with
// hadSelected false the last flagged row wins. The edit column comes back only when the edited
// row's id is found again.
void RecountSelection(TKListData& L, int32_t selectedID, bool hadSelected, int32_t editID) {
  int32_t editColumn = L.editColumn;
  L.selected = -1;
  L.editRow = L.editColumn = -1;
  for (size_t i = 0; i < L.rows.size(); ++i) {
    if (L.rows[i].selected && (!hadSelected || L.rows[i].id == selectedID || L.selected < 0)) L.selected = int32_t(i);
    if (editID >= 0 && L.rows[i].id == editID) {
      L.editRow = int32_t(i);
      L.editColumn = editColumn;
    }
  }
  if (L.selected >= 0 && hadSelected) {
    int32_t exact = IndexOf(L, selectedID);
    if (exact >= 0 && L.rows[size_t(exact)].selected) L.selected = exact;
  }
}

}  // namespace

void TKListResort(TKControl* list) {
  TKListData& L = *list->list;
  // Ids are captured before the rows move, because the indexes will no longer point at the same
  // rows afterwards.
  int32_t selectedID = L.selected >= 0 && L.selected < int32_t(L.rows.size()) ? L.rows[size_t(L.selected)].id : 0;
  bool hadSelected = L.selected >= 0;
  int32_t editID = L.editRow >= 0 && L.editRow < int32_t(L.rows.size()) ? L.rows[size_t(L.editRow)].id : -1;
  // Siblings by parent, in their present order.
  std::map<int32_t, std::vector<size_t>> children;
  std::vector<size_t> top;
  for (size_t i = 0; i < L.rows.size(); ++i) {
    // Depth, not parent, decides the top level, so a depth 0 row is a root whatever its parent
    // field holds.
    if (L.rows[i].depth == 0) top.push_back(i);
    else children[L.rows[i].parent].push_back(i);
  }
  // With no valid sort column each group keeps its present order, so this call then only regroups
  // children under their parents.
  bool sorted = L.sortColumn >= 0 && L.sortColumn < int32_t(L.columns.size());
  auto sortGroup = [&](std::vector<size_t>& group) {
    if (!sorted) return;
    size_t column = size_t(L.sortColumn);
    uint32_t property = L.columns[column].property;
    // A stable sort keeps rows that compare equal in their previous order, in both directions.
    std::stable_sort(group.begin(), group.end(), [&](size_t x, size_t y) {
      const auto& a = L.rows[x];
      const auto& b = L.rows[y];
      // The client's compare proc, when set, gets the row ids and the column's property and
      // replaces the built-in comparison entirely.
      int c = L.procs.compare ? L.procs.compare(list, a.id, b.id, property) : CompareCells(L, a, b, column);
      // Descending order flips the test instead of reversing the group, which keeps ties stable.
      return L.ascending ? c < 0 : c > 0;
    });
  };
  std::vector<TKListData::Row> out;
  out.reserve(L.rows.size());
  std::vector<bool> placed(L.rows.size(), false);
  // Depth first; each row is placed once, so a damaged parent chain cannot loop.
  std::vector<std::pair<std::vector<size_t>, size_t>> stack;
  sortGroup(top);
  stack.push_back({top, 0});
  while (!stack.empty()) {
    auto& [group, next] = stack.back();
    if (next >= group.size()) {
      stack.pop_back();
      continue;
    }
    // Each stack entry is a sorted sibling group and the position of the next one to place;
    // popping a finished group resumes its parent's group.
    size_t index = group[next++];
    if (placed[index]) continue;
    placed[index] = true;
    // Rows are moved out of the old vector; the placed flags are what tell the final pass which
    // old slots are still full.
    out.push_back(std::move(L.rows[index]));
    const TKListData::Row& row = out.back();
    // Only open containers with a nonzero id bring their children along, since id 0 stands for the
    // top level.
    if (row.container && row.open && row.id != 0) {
      auto it = children.find(row.id);
      if (it != children.end()) {
        std::vector<size_t> group2 = it->second;
        sortGroup(group2);
        stack.push_back({std::move(group2), 0});
      }
    }
  }
  // Rows whose container went missing stay, at the top level.
  for (size_t i = 0; i < L.rows.size(); ++i)
    if (!placed[i]) {
      // Any row not reached, such as one whose parent is absent or closed, is moved here in its
      // old relative order and made a root.
      out.push_back(std::move(L.rows[i]));
      out.back().depth = 0;
      out.back().parent = 0;
    }
  L.rows = std::move(out);
  RecountSelection(L, selectedID, hadSelected, editID);
}

std::string TKListCellText(const TKListData& L, size_t row, size_t column) {
  const TKListData::Row& r = L.rows[row];
  // Date columns format the stored seconds; anything else, including columns past the column list,
  // returns the raw cell text.
  if (column < L.columns.size() && L.columns[column].kind == kTKListColumnDate) {
    if (column >= r.dates.size()) return std::string();
    // Seconds since 1904 in local time: shown as they stand.
    time_t t = time_t(r.dates[column] - 2082844800LL);
    struct tm tmv{};
    // gmtime_r is used so that no time-zone shift is applied to a value already in local time; a
    // failed conversion shows an empty cell.
    if (!gmtime_r(&t, &tmv)) return std::string();
    char text[64];
    // strftime returns 0 when the text does not fit, which yields an empty string.
    size_t n = strftime(text, sizeof text, "%d %b %Y %H:%M", &tmv);
    return std::string(text, n);
  }
  return CellOf(r, column);
}

int32_t TKListRowCount(TKControl* list) {
  TKListData* L = Data(list);
  return L ? int32_t(L->rows.size()) : 0;
}

int32_t TKListFindRow(TKControl* list, int32_t rowID) {
  TKListData* L = Data(list);
  return L ? IndexOf(*L, rowID) : -1;
}

// A nonzero parentID must name an open container, else nothing is added and -1 is returned. The
// new row goes at the end of the parent's subtree, making it the last child, or at the very end
// for a top-level row. The result is the row's index after any resort; with duplicate ids it is
// the first row carrying rowID.
int32_t TKListAddChildRow(TKControl* list, int32_t parentID, int32_t rowID, const std::vector<std::string>& cells,
                          bool container) {
  TKListData* L = Data(list);
  if (!L) return -1;
  TKListData::Row row;
  row.id = rowID;
  row.cells = cells;
  row.container = container;
  size_t at = L->rows.size();
  if (parentID != 0) {
    int32_t p = IndexOf(*L, parentID);
    if (p < 0 || !L->rows[size_t(p)].container || !L->rows[size_t(p)].open) return -1;
    row.parent = parentID;
    row.depth = L->rows[size_t(p)].depth + 1;
    at = SubtreeEnd(*L, size_t(p));
  }
  // Indexes at or past the insertion point shift down one so the same rows stay selected and
  // edited.
  if (L->selected >= int32_t(at)) ++L->selected;
  if (L->editRow >= int32_t(at)) ++L->editRow;
  L->rows.insert(L->rows.begin() + std::ptrdiff_t(at), std::move(row));
  if (L->sortColumn >= 0) TKListResort(list);
  TKDrawControl(list);
  return IndexOf(*L, rowID);
}

void TKListRemoveRow(TKControl* list, int32_t rowID) {
  TKListData* L = Data(list);
  if (!L) return;
  int32_t row = IndexOf(*L, rowID);
  if (row < 0) return;
  // The row and everything under it are removed together.
  size_t end = SubtreeEnd(*L, size_t(row));
  // An edit inside the removed range is dropped; one elsewhere is followed by id.
  if (L->editRow >= row && L->editRow < int32_t(end)) L->editRow = L->editColumn = -1;
  int32_t editID = L->editRow >= 0 ? L->rows[size_t(L->editRow)].id : -1;
  int32_t selectedID = L->selected >= 0 ? L->rows[size_t(L->selected)].id : 0;
  // Selection is kept by id only when it lies outside the removed range; otherwise
  // RecountSelection falls back to the last row still flagged.
  bool keep = L->selected >= 0 && (L->selected < row || L->selected >= int32_t(end));
  L->rows.erase(L->rows.begin() + row, L->rows.begin() + std::ptrdiff_t(end));
  RecountSelection(*L, selectedID, keep, editID);
  // Scroll is held so the last page stays full: with 10 rows fitting and 25 left, it is clamped to
  // 0..15.
  int32_t visible = std::max(1, (TKRectHeight(list->bounds) - kTKListHeaderHeight) / kTKListRowHeight);
  L->scroll = std::clamp(L->scroll, 0, std::max(0, int32_t(L->rows.size()) - visible));
  TKDrawControl(list);
}

int32_t TKListRowParent(TKControl* list, int32_t row) {
  TKListData* L = Data(list);
  if (!L || row < 0 || row >= int32_t(L->rows.size())) return 0;
  return L->rows[size_t(row)].parent;
}

int32_t TKListRowDepth(TKControl* list, int32_t row) {
  TKListData* L = Data(list);
  if (!L || row < 0 || row >= int32_t(L->rows.size())) return 0;
  return L->rows[size_t(row)].depth;
}

bool TKListIsContainer(TKControl* list, int32_t row) {
  TKListData* L = Data(list);
  return L && row >= 0 && row < int32_t(L->rows.size()) && L->rows[size_t(row)].container;
}

bool TKListOpenContainer(TKControl* list, int32_t rowID) {
  TKListData* L = Data(list);
  int32_t row = L ? IndexOf(*L, rowID) : -1;
  // Id 0 cannot be opened, matching TKListResort, which never places children under id 0.
  if (row < 0 || rowID == 0 || !L->rows[size_t(row)].container || L->rows[size_t(row)].open) return false;
  // The flag is set before notifying, since TKListAddChildRow refuses closed parents and the
  // handler is expected to add the children.
  L->rows[size_t(row)].open = true;
  if (L->procs.notify) L->procs.notify(list, kTKListContainerOpened, rowID);
  TKDrawControl(list);
  return true;
}

bool TKListCloseContainer(TKControl* list, int32_t rowID) {
  TKListData* L = Data(list);
  int32_t row = L ? IndexOf(*L, rowID) : -1;
  if (row < 0 || !L->rows[size_t(row)].container || !L->rows[size_t(row)].open) return false;
  // Remove the children one subtree at a time.
  while (size_t(row) + 1 < L->rows.size() && L->rows[size_t(row) + 1].depth > L->rows[size_t(row)].depth)
    TKListRemoveRow(list, L->rows[size_t(row) + 1].id);
  L->rows[size_t(row)].open = false;
  if (L->procs.notify) L->procs.notify(list, kTKListContainerClosed, rowID);
  TKDrawControl(list);
  return true;
}

bool TKListIsContainerOpen(TKControl* list, int32_t rowID) {
  TKListData* L = Data(list);
  int32_t row = L ? IndexOf(*L, rowID) : -1;
  return row >= 0 && L->rows[size_t(row)].open;
}

void TKListSetCellDate(TKControl* list, int32_t row, int32_t column, int64_t seconds1904) {
  TKListData* L = Data(list);
  // Columns are capped at 64 so a stray index cannot grow the date vector without bound; new slots
  // fill with 0.
  if (!L || row < 0 || row >= int32_t(L->rows.size()) || column < 0 || column >= 64) return;
  auto& dates = L->rows[size_t(row)].dates;
  if (dates.size() <= size_t(column)) dates.resize(size_t(column) + 1);
  dates[size_t(column)] = seconds1904;
  TKDrawControl(list);
}

int64_t TKListGetCellDate(TKControl* list, int32_t row, int32_t column) {
  TKListData* L = Data(list);
  if (!L || row < 0 || row >= int32_t(L->rows.size()) || column < 0) return 0;
  return DateOf(L->rows[size_t(row)], size_t(column));
}

void TKListSetRowIcon(TKControl* list, int32_t row, std::shared_ptr<TKImage> icon) {
  TKListData* L = Data(list);
  if (!L || row < 0 || row >= int32_t(L->rows.size())) return;
  L->rows[size_t(row)].icon = std::move(icon);
  TKDrawControl(list);
}

void TKListSetProcs(TKControl* list, const TKListProcs& procs) {
  if (TKListData* L = Data(list)) L->procs = procs;
}

bool TKDropFiles(TKWindow* window, TKPoint where, const std::vector<std::string>& paths) {
  if (!window || !TKWindowAlive(window) || paths.empty()) return false;
  // Starts at the deepest control under the point and climbs parents until a list that accepts
  // files is found.
  for (TKControl* c = TKFindControlAt(window, where); c; c = c->parent) {
    TKListData* L = Data(c);
    if (!L || !L->procs.receiveFiles) continue;
    int32_t target = 0;
    if (where.y >= c->bounds.top + kTKListHeaderHeight) {
      // Converts the point to a row via the header height, row height and scroll; a point in the
      // header or past the last row drops onto the list itself, reported as target 0.
      int32_t row = L->scroll + (where.y - c->bounds.top - kTKListHeaderHeight) / kTKListRowHeight;
      // Only container rows become targets; dropping on a plain row also reports 0.
      if (row < int32_t(L->rows.size()) && L->rows[size_t(row)].container) target = L->rows[size_t(row)].id;
    }
    // The first accepting list takes the drop and the search stops there.
    L->procs.receiveFiles(c, paths, target);
    return true;
  }
  return false;
}
