// The sortable list: rows of text cells under column headers; a header
// click sorts, dragging a header's right edge resizes its column and
// dragging a header moves the column to another place among the others,
// a double click on an editable column opens the cell editor,
// a click on a container's triangle discloses its children, and dragging
// selected rows drops them onto a container, or hands them to the caller
// when they are let go outside the list.
#include <algorithm>
#include <cstdlib>

#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_loop.h"

namespace {

TKListData* Data(TKControl* c) { return c && c->list ? c->list.get() : nullptr; }

void Notify(TKControl* c, TKListNotification note, int32_t rowID) {
  TKListData* L = Data(c);
  if (L && L->procs.notify) L->procs.notify(c, note, rowID);
}

std::vector<bool> SelectionOf(const TKListData& L) {
  std::vector<bool> s;
  for (const auto& r : L.rows) s.push_back(r.selected);
  return s;
}

int32_t RowAt(const TKListData& L, TKControl* c, TKPoint p) {
  if (p.y < c->bounds.top + kTKListHeaderHeight) return -1;
  int32_t row = L.scroll + (p.y - c->bounds.top - kTKListHeaderHeight) / kTKListRowHeight;
  return row < int32_t(L.rows.size()) ? row : -1;
}

// The container a drop at p lands in: a container row under the pointer,
// else the top level; -1 outside the list.
int32_t DropTargetAt(const TKListData& L, TKControl* c, TKPoint p, int32_t* shownRow) {
  *shownRow = -1;
  if (!TKRectContains(c->bounds, p)) return -1;
  int32_t row = RowAt(L, c, p);
  if (row >= 0 && L.rows[size_t(row)].container) {
    *shownRow = row;
    return L.rows[size_t(row)].id;
  }
  return 0;
}

// Whether target is one of the rows or lies under one of them.
bool TargetInsideDragged(const TKListData& L, const std::vector<int32_t>& dragged, int32_t target) {
  for (int guard = 0; target != 0 && guard <= int32_t(L.rows.size()); ++guard) {
    if (std::find(dragged.begin(), dragged.end(), target) != dragged.end()) return true;
    auto it = std::find_if(L.rows.begin(), L.rows.end(), [&](const TKListData::Row& r) { return r.id == target; });
    if (it == L.rows.end()) return false;
    target = it->parent;
  }
  return false;
}

bool OnDisclosure(const TKListData& L, TKControl* c, int32_t row, TKPoint p) {
  if (row < 0 || !L.rows[size_t(row)].container) return false;
  int32_t left = TKListColumnLeft(c, 0) + L.rows[size_t(row)].depth * kTKListIndent;
  return p.x >= left && p.x < left + kTKListIndent;
}

void Drop(TKControl* c, const std::vector<int32_t>& ids, TKPoint at, uint32_t mods) {
  TKListData& L = *c->list;
  int32_t shown = -1;
  int32_t target = DropTargetAt(L, c, at, &shown);
  if (target < 0 && !ids.empty() && L.procs.dropOutside) {
    L.procs.dropOutside(c, ids, at, mods);
    return;
  }
  if (target < 0 || ids.empty() || TargetInsideDragged(L, ids, target)) return;
  if (L.procs.acceptDrag && !L.procs.acceptDrag(c, ids, target, mods)) return;
  if (L.procs.receiveDrag) L.procs.receiveDrag(c, ids, target, mods);
}

constexpr int32_t kEdgeGrab = 3;        // pixels either side of a column's right edge that grab it
constexpr int32_t kMinColumnWidth = 24;  // a column dragged narrower stops here
constexpr int32_t kDragStart = 4;        // pixels the mouse moves before a header drag moves its column

// The column whose right edge lies within reach of x in the header, -1 none.
int32_t ColumnEdgeAt(const TKListData& L, TKControl* c, int32_t x) {
  int32_t right = c->bounds.left;
  int32_t found = -1;
  for (int32_t index : L.order) {
    right += L.columns[size_t(index)].width;
    if (std::abs(x - right) <= kEdgeGrab) found = index;
  }
  return found;
}

// The display position a column dragged to x takes: the place of the
// column under x, or the first or last place beyond the columns.
int32_t PositionAtX(const TKListData& L, TKControl* c, int32_t x) {
  int32_t left = c->bounds.left;
  for (size_t i = 0; i < L.order.size(); ++i) {
    const int32_t width = L.columns[size_t(L.order[i])].width;
    if (x < left + width) return int32_t(i);
    left += width;
  }
  return int32_t(L.order.size()) - 1;
}

// A press in the header: on a column's right edge the drag resizes that
// column; elsewhere a drag moves the column among the others, each step
// drawn as it comes, and a press let go where it began sorts by the column.
void TrackHeader(TKControl* c, TKPoint p) {
  TKListData& L = *c->list;
  const int32_t edge = ColumnEdgeAt(L, c, p.x);
  const int32_t column = edge >= 0 ? edge : TKListColumnAtX(c, p.x);
  if (column < 0) return;
  const int32_t startWidth = L.columns[size_t(column)].width;
  const int32_t startPosition = TKListGetColumnPosition(c, column);
  bool moving = false;
  TKPoint at = p;
  uint32_t mods = 0;
  for (;;) {
    // The place the button is let go counts as the last move.
    const TKTrackResult r = TKTrackMouse(c->window, 0.05, &at, &mods);
    if (r != kTKTrackMouseDragged && r != kTKTrackMouseUp) continue;
    if (edge >= 0) {
      TKListSetColumnWidth(c, column, std::max(kMinColumnWidth, startWidth + at.x - p.x));
    } else if (moving || std::abs(at.x - p.x) >= kDragStart) {
      moving = true;
      const int32_t position = PositionAtX(L, c, at.x);
      if (position != TKListGetColumnPosition(c, column)) TKListSetColumnPosition(c, column, position);
    }
    if (r == kTKTrackMouseUp) break;
  }
  if (edge >= 0) return;
  if (moving) {
    // Let go outside the list's width: the column goes back where it was.
    if (at.x < c->bounds.left || at.x >= c->bounds.right) TKListSetColumnPosition(c, column, startPosition);
    return;
  }
  const bool ascending = L.sortColumn == column ? !L.ascending : true;
  TKListSort(c, column, ascending);
}

}  // namespace

int32_t TKListColumnLeft(TKControl* c, int32_t column) {
  TKListData& L = *c->list;
  int32_t left = c->bounds.left;
  for (int32_t index : L.order) {
    if (index == column) return left;
    left += L.columns[size_t(index)].width;
  }
  return left;
}

bool TKListOnColumnEdge(TKControl* c, TKPoint p) {
  TKListData* L = Data(c);
  return L && TKRectContains(c->bounds, p) && p.y < c->bounds.top + kTKListHeaderHeight &&
         ColumnEdgeAt(*L, c, p.x) >= 0;
}

int32_t TKListColumnAtX(TKControl* c, int32_t x) {
  TKListData& L = *c->list;
  int32_t left = c->bounds.left;
  for (int32_t index : L.order) {
    if (x >= left && x < left + L.columns[size_t(index)].width) return index;
    left += L.columns[size_t(index)].width;
  }
  return -1;
}

void TKListSetColumns(TKControl* list, const std::vector<TKListColumn>& columns) {
  TKListData* L = Data(list);
  if (!L) return;
  L->columns = columns;
  L->order.clear();
  for (size_t i = 0; i < columns.size(); ++i) L->order.push_back(int32_t(i));
  L->sortColumn = -1;
  TKDrawControl(list);
}

int32_t TKListAddRow(TKControl* list, int32_t rowID, const std::vector<std::string>& cells) {
  return TKListAddChildRow(list, 0, rowID, cells, false);
}

void TKListRemoveAll(TKControl* list) {
  TKListData* L = Data(list);
  if (!L) return;
  L->rows.clear();
  L->selected = L->editRow = L->editColumn = -1;
  L->scroll = 0;
  TKDrawControl(list);
}

int32_t TKListRowID(TKControl* list, int32_t row) {
  TKListData* L = Data(list);
  if (!L || row < 0 || row >= int32_t(L->rows.size())) return 0;
  return L->rows[size_t(row)].id;
}

std::string TKListGetCell(TKControl* list, int32_t row, int32_t column) {
  TKListData* L = Data(list);
  if (!L || row < 0 || row >= int32_t(L->rows.size()) || column < 0) return std::string();
  const auto& cells = L->rows[size_t(row)].cells;
  return size_t(column) < cells.size() ? cells[size_t(column)] : std::string();
}

void TKListSetCell(TKControl* list, int32_t row, int32_t column, const char* text) {
  TKListData* L = Data(list);
  if (!L || row < 0 || row >= int32_t(L->rows.size()) || column < 0 || column >= 64) return;
  auto& cells = L->rows[size_t(row)].cells;
  if (cells.size() <= size_t(column)) cells.resize(size_t(column) + 1);
  cells[size_t(column)] = text ? text : "";
  TKDrawControl(list);
}

void TKListSelectRow(TKControl* list, int32_t row) {
  TKListData* L = Data(list);
  if (!L) return;
  for (auto& r : L->rows) r.selected = false;
  L->selected = (row >= 0 && row < int32_t(L->rows.size())) ? row : -1;
  if (L->selected >= 0) L->rows[size_t(L->selected)].selected = true;
  // Keep the selection in view.
  int32_t visible = std::max(1, (TKRectHeight(list->bounds) - kTKListHeaderHeight) / kTKListRowHeight);
  if (L->selected >= 0 && L->selected < L->scroll) L->scroll = L->selected;
  if (L->selected >= L->scroll + visible) L->scroll = L->selected - visible + 1;
  TKDrawControl(list);
}

int32_t TKListSelectedRow(TKControl* list) {
  TKListData* L = Data(list);
  return L ? L->selected : -1;
}

void TKListAllowMultipleSelection(TKControl* list, bool allow) {
  if (TKListData* L = Data(list)) L->multiple = allow;
}

void TKListSetRowSelected(TKControl* list, int32_t row, bool selected) {
  TKListData* L = Data(list);
  if (!L || row < 0 || row >= int32_t(L->rows.size())) return;
  if (!L->multiple && selected) {
    TKListSelectRow(list, row);
    return;
  }
  L->rows[size_t(row)].selected = selected;
  if (selected) L->selected = row;
  else if (L->selected == row) {
    L->selected = -1;
    for (size_t i = 0; i < L->rows.size(); ++i)
      if (L->rows[i].selected) L->selected = int32_t(i);
  }
  TKDrawControl(list);
}

std::vector<int32_t> TKListSelectedRows(TKControl* list) {
  std::vector<int32_t> rows;
  if (TKListData* L = Data(list))
    for (size_t i = 0; i < L->rows.size(); ++i)
      if (L->rows[i].selected) rows.push_back(int32_t(i));
  return rows;
}

void TKListSetColumnWidth(TKControl* list, int32_t column, int32_t width) {
  TKListData* L = Data(list);
  if (!L || column < 0 || column >= int32_t(L->columns.size())) return;
  L->columns[size_t(column)].width = std::clamp(width, 8, 4000);
  TKDrawControl(list);
}

int32_t TKListGetColumnWidth(TKControl* list, int32_t column) {
  TKListData* L = Data(list);
  if (!L || column < 0 || column >= int32_t(L->columns.size())) return 0;
  return L->columns[size_t(column)].width;
}

void TKListSetColumnEditable(TKControl* list, int32_t column, bool editable) {
  TKListData* L = Data(list);
  if (!L || column < 0 || column >= int32_t(L->columns.size())) return;
  L->columns[size_t(column)].editable = editable;
}

void TKListSetColumnPosition(TKControl* list, int32_t column, int32_t position) {
  TKListData* L = Data(list);
  if (!L || column < 0 || column >= int32_t(L->columns.size())) return;
  auto it = std::find(L->order.begin(), L->order.end(), column);
  if (it == L->order.end()) return;
  L->order.erase(it);
  position = std::clamp(position, 0, int32_t(L->order.size()));
  L->order.insert(L->order.begin() + position, column);
  TKDrawControl(list);
}

int32_t TKListGetColumnPosition(TKControl* list, int32_t column) {
  TKListData* L = Data(list);
  if (!L) return -1;
  auto it = std::find(L->order.begin(), L->order.end(), column);
  return it == L->order.end() ? -1 : int32_t(it - L->order.begin());
}

void TKListSort(TKControl* list, int32_t column, bool ascending) {
  TKListData* L = Data(list);
  if (!L || column < 0 || column >= int32_t(L->columns.size())) return;
  if (L->editRow >= 0) TKListEndEditing(list, true);
  L->sortColumn = column;
  L->ascending = ascending;
  TKListResort(list);
  TKDrawControl(list);
}

bool TKListSortAscending(TKControl* list) {
  TKListData* L = Data(list);
  return L ? L->ascending : true;
}

int32_t TKListSortColumn(TKControl* list) {
  TKListData* L = Data(list);
  return L ? L->sortColumn : -1;
}

QVStatus TKListEditCell(TKControl* list, int32_t row, int32_t column) {
  TKListData* L = Data(list);
  if (!L || row < 0 || row >= int32_t(L->rows.size()) || column < 0 || column >= int32_t(L->columns.size()))
    return kQVErrParam;
  if (!L->columns[size_t(column)].editable) return kQVErrParam;
  if (L->editRow >= 0) TKListEndEditing(list, true);
  // A list that refuses the focus still takes the click.
  if (list->window->focus != list) QVIgnoreStatus(TKSetKeyboardFocus(list->window, list));
  L->editRow = row;
  L->editColumn = column;
  L->editText = TKListGetCell(list, row, column);
  TKDrawControl(list);
  Notify(list, kTKListEditStarted, L->rows[size_t(row)].id);
  return kQVNoErr;
}

int32_t TKListEditingRow(TKControl* list) {
  TKListData* L = Data(list);
  return L ? L->editRow : -1;
}

void TKListEndEditing(TKControl* list, bool commit) {
  TKListData* L = Data(list);
  if (!L || L->editRow < 0) return;
  int32_t row = L->editRow, col = L->editColumn;
  L->editRow = L->editColumn = -1;
  int32_t id = row < int32_t(L->rows.size()) ? L->rows[size_t(row)].id : 0;
  if (commit && row < int32_t(L->rows.size()) && col < int32_t(L->columns.size())) {
    std::string text = L->editText;
    if (L->procs.commitEdit) L->procs.commitEdit(list, id, L->columns[size_t(col)].property, text);
    // The procedure may have changed the rows; find the edited one again.
    row = TKListFindRow(list, id);
    if (row >= 0) {
      TKListSetCell(list, row, col, text.c_str());
      TKEvent e = TKControlEvent(kTKEventValueChanged, list, kTKPartList);
      e.row = row;
      e.column = col;
      // A notice: nothing follows from whether anyone handled it.
      QVIgnoreStatus(TKSendEvent(e));
    }
  }
  TKDrawControl(list);
  if (TKControlAlive(list)) Notify(list, kTKListEditStopped, id);
}

void TKListClick(TKControl* c, const TKEvent& pressed) {
  TKListData& L = *c->list;
  // A list that refuses the focus still takes the click.
  if (c->window->focus != c) QVIgnoreStatus(TKSetKeyboardFocus(c->window, c));
  TKPoint p = pressed.where;
  if (p.y < c->bounds.top + kTKListHeaderHeight) {
    L.lastPressKnown = false;
    if (L.editRow >= 0) TKListEndEditing(c, true);
    TrackHeader(c, p);
    return;
  }
  int32_t column = TKListColumnAtX(c, p.x);
  int32_t row = RowAt(L, c, p);
  // Two quick presses on two rows are two single clicks: a double click
  // needs its second press on the row of its first.
  TKEvent down = pressed;
  const int32_t pressedID = row >= 0 ? L.rows[size_t(row)].id : 0;
  if (down.clickCount >= 2 && L.lastPressKnown && L.lastPressID != pressedID) down.clickCount = 1;
  L.lastPressID = pressedID;
  L.lastPressKnown = true;
  bool disclosure = OnDisclosure(L, c, row, p);
  bool canDrag = !disclosure && row >= 0 && (bool(L.procs.receiveDrag) || bool(L.procs.dropOutside));
  // Follow the mouse to its release; a move of a few pixels from a row
  // starts dragging the selected rows.
  TKPoint up = p;
  uint32_t mods = 0;
  bool dragging = false;
  std::vector<int32_t> dragged;
  for (;;) {
    TKTrackResult r = TKTrackMouse(c->window, 0.05, &up, &mods);
    if (r == kTKTrackMouseUp) break;
    if (r != kTKTrackMouseDragged) continue;
    if (!dragging && canDrag && std::abs(up.x - p.x) + std::abs(up.y - p.y) >= 4) {
      dragging = true;
      if (L.editRow >= 0) TKListEndEditing(c, true);
      if (!L.rows[size_t(row)].selected) {
        TKListSelectRow(c, row);
        Notify(c, kTKListSelectionChanged, L.rows[size_t(row)].id);
      }
      for (const auto& r2 : L.rows)
        if (r2.selected) dragged.push_back(r2.id);
    }
    if (dragging) {
      int32_t shown = -1;
      DropTargetAt(L, c, up, &shown);
      L.dropTarget = shown;
      TKDrawControl(c);
    }
  }
  if (dragging) {
    L.dropTarget = -1;
    TKDrawControl(c);
    Drop(c, dragged, up, mods | down.modifiers);
    return;
  }
  if (disclosure) {
    int32_t id = L.rows[size_t(row)].id;
    if (L.rows[size_t(row)].open) TKListCloseContainer(c, id);
    else TKListOpenContainer(c, id);
    return;
  }
  if (L.editRow >= 0 && (row != L.editRow || column != L.editColumn)) TKListEndEditing(c, true);
  std::vector<bool> before = SelectionOf(L);
  if (L.multiple && row >= 0 && (down.modifiers & kTKModCommand)) {
    TKListSetRowSelected(c, row, !L.rows[size_t(row)].selected);
  } else if (L.multiple && row >= 0 && (down.modifiers & kTKModShift) && L.selected >= 0) {
    int32_t from = std::min(L.selected, row), to = std::max(L.selected, row);
    for (int32_t i = from; i <= to; ++i) L.rows[size_t(i)].selected = true;
    L.selected = row;
    TKDrawControl(c);
  } else {
    TKListSelectRow(c, row);
  }
  int32_t rowID = row >= 0 ? L.rows[size_t(row)].id : 0;
  if (SelectionOf(L) != before) Notify(c, kTKListSelectionChanged, rowID);
  if (!TKControlAlive(c)) return;
  if (row >= 0 && down.clickCount >= 2 && column >= 0 && L.columns[size_t(column)].editable) {
    // A cell that cannot be edited stays as it is.
    QVIgnoreStatus(TKListEditCell(c, row, column));
    return;
  }
  if (row >= 0 && down.clickCount >= 2) {
    Notify(c, kTKListDoubleClick, rowID);
    if (!TKControlAlive(c)) return;
  }
  TKEvent hit = TKControlEvent(kTKEventControlHit, c, kTKPartList);
  hit.row = TKListFindRow(c, rowID) >= 0 ? TKListFindRow(c, rowID) : row;
  hit.column = column;
  hit.clickCount = down.clickCount;
  hit.modifiers = down.modifiers;
  // A notice: nothing follows from whether anyone handled it.
  QVIgnoreStatus(TKSendEvent(hit));
}

QVStatus TKListKey(TKControl* c, const TKEvent& key) {
  TKListData& L = *c->list;
  if (L.editRow >= 0) {
    if (key.charCode == kTKKeyReturn || key.charCode == kTKKeyEnter || key.charCode == kTKKeyTab) {
      TKListEndEditing(c, true);
      return kQVNoErr;
    }
    if (key.charCode == kTKKeyEscape) {
      TKListEndEditing(c, false);
    } else if (key.charCode == kTKKeyBackspace) {
      if (!L.editText.empty()) L.editText.resize(size_t(TKPrevCharOffset(L.editText, int32_t(L.editText.size()))));
    } else if (key.text[0] && static_cast<unsigned char>(key.text[0]) >= 32) {
      L.editText += key.text;
    }
    TKDrawControl(c);
    return kQVNoErr;
  }
  if (key.charCode == kTKKeyUp || key.charCode == kTKKeyDown) {
    int32_t n = int32_t(L.rows.size());
    if (n == 0) return kQVNoErr;
    int32_t row = L.selected < 0 ? 0 : L.selected + (key.charCode == kTKKeyUp ? -1 : 1);
    row = std::clamp(row, 0, n - 1);
    TKListSelectRow(c, row);
    Notify(c, kTKListSelectionChanged, L.rows[size_t(row)].id);
    if (!TKControlAlive(c)) return kQVNoErr;
    TKControlHit(c, kTKPartList, key.modifiers);
    return kQVNoErr;
  }
  // Right opens the selected container, left closes it.
  if ((key.charCode == kTKKeyRight || key.charCode == kTKKeyLeft) && L.selected >= 0) {
    int32_t id = L.rows[size_t(L.selected)].id;
    if (key.charCode == kTKKeyRight) TKListOpenContainer(c, id);
    else TKListCloseContainer(c, id);
    return kQVNoErr;
  }
  return kQVErrNotHandled;
}
