// The sizes of a PDF document's images (see pdf_image_sizes.h).
#include "media/pdf_image_sizes.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "media/picture_budget.h"

namespace media {

namespace {

// How far an image's dictionary may reach on either side of its /Subtype.
constexpr size_t kDictionaryReach = 64 * 1024;
// References to integer objects followed in one document, each a search of
// the whole document: a size given by a reference past them is not known.
constexpr int kMaxResolutions = 64;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return IsSpace(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')' || c == '%';
}

size_t SkipSpace(std::string_view s, size_t at) {
  while (at < s.size() && IsSpace(s[at])) ++at;
  return at;
}

// The name `name` (with its slash) at `at`, ending there: the position after it.
bool NameAt(std::string_view s, size_t at, std::string_view name) {
  return s.substr(at, name.size()) == name && (at + name.size() == s.size() || IsDelimiter(s[at + name.size()]));
}

// A non-negative integer at `at` (a fraction is dropped); false when none.
bool IntegerAt(std::string_view s, size_t* at, uint64_t* value) {
  size_t i = *at;
  if (i < s.size() && s[i] == '+') ++i;
  const size_t first = i;
  uint64_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (v < (uint64_t(1) << 40)) v = v * 10 + uint64_t(s[i] - '0');
    ++i;
  }
  if (i == first) return false;
  while (i < s.size() && (s[i] == '.' || (s[i] >= '0' && s[i] <= '9'))) ++i;
  *at = i;
  *value = v;
  return true;
}

// The integer object "number generation obj <integer>" in the document.
bool ResolveInteger(std::string_view document, uint64_t number, uint64_t generation, uint64_t* value) {
  char head[48];
  const int n = std::snprintf(head, sizeof head, "%llu %llu obj", static_cast<unsigned long long>(number),
                              static_cast<unsigned long long>(generation));
  const std::string_view wanted(head, size_t(n));
  for (size_t at = document.find(wanted); at != std::string_view::npos; at = document.find(wanted, at + 1)) {
    if (at > 0 && !IsDelimiter(document[at - 1])) continue;
    size_t i = SkipSpace(document, at + wanted.size());
    if (IntegerAt(document, &i, value)) return true;
  }
  return false;
}

// The value of key (an integer, or a reference to one) within the
// dictionary's text; false when it is missing or not read.
bool DictionaryInteger(std::string_view document, std::string_view dictionary, std::string_view key,
                       uint64_t* value, int* resolutionsLeft) {
  for (size_t at = dictionary.find(key); at != std::string_view::npos; at = dictionary.find(key, at + 1)) {
    if (!NameAt(dictionary, at, key)) continue;
    size_t i = SkipSpace(dictionary, at + key.size());
    uint64_t first = 0;
    if (!IntegerAt(dictionary, &i, &first)) return false;
    // "N G R" is a reference to the integer object N.
    size_t j = SkipSpace(dictionary, i);
    uint64_t generation = 0;
    if (IntegerAt(dictionary, &j, &generation)) {
      j = SkipSpace(dictionary, j);
      const bool reference =
          j < dictionary.size() && dictionary[j] == 'R' && (j + 1 == dictionary.size() || IsDelimiter(dictionary[j + 1]));
      if (reference)
        return (*resolutionsLeft)-- > 0 && ResolveInteger(document, first, generation, value);
    }
    *value = first;
    return true;
  }
  return false;
}

}  // namespace

const char* PdfImageBudgetRefusal(const uint8_t* bytes, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(bytes), size);
  constexpr std::string_view kSubtype = "/Subtype";
  int resolutionsLeft = kMaxResolutions;
  // Each dictionary is looked for between the /Subtype before and the one
  // after, so that every byte is read a few times at most.
  size_t previous = 0;
  for (size_t at = document.find(kSubtype); at != std::string_view::npos;) {
    const size_t next = document.find(kSubtype, at + 1);
    const size_t value = SkipSpace(document, at + kSubtype.size());
    if (NameAt(document, at, kSubtype) && NameAt(document, value, "/Image")) {
      // The dictionary: from its object's "obj" to its stream's "stream".
      const size_t from = std::max(previous, at > kDictionaryReach ? at - kDictionaryReach : 0);
      const size_t to = std::min({next, document.size(), at + kDictionaryReach});
      size_t start = document.substr(from, at - from).rfind("obj");
      start = start == std::string_view::npos ? from : from + start;
      size_t end = document.substr(at, to - at).find("stream");
      end = end == std::string_view::npos ? to : at + end;
      const std::string_view dictionary = document.substr(start, end - start);
      uint64_t width = 0, height = 0;
      if (DictionaryInteger(document, dictionary, "/Width", &width, &resolutionsLeft) &&
          DictionaryInteger(document, dictionary, "/Height", &height, &resolutionsLeft))
        if (const char* refused = PictureBudgetRefusal(width, height, 4, "an image of the PDF document"))
          return refused;
    }
    previous = at;
    at = next;
  }
  return nullptr;
}

}  // namespace media
