// The sizes of a PDF document's images (see pdf_image_sizes.h).
#include "media/pdf_image_sizes.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/picture_budget.h"

namespace media {

namespace {

// How far an image's dictionary may reach on either side of its /Subtype,
// and a stream's dictionary before its "stream" keyword.
constexpr size_t kDictionaryReach = 64 * 1024;
// How long an inline image's dictionary, from its BI to its ID, may be in a
// compressed stream, where it is held until its ID arrives.
constexpr size_t kMaxInlineDictionary = size_t(1) << 20;
// Images whose sizes are references, remembered until the references are found.
constexpr size_t kMaxPendingImages = 4096;
// The inflated text of one object stream kept to find objects in it.
constexpr size_t kMaxObjectStream = size_t(16) << 20;
// The bytes inflated in a chunk.
constexpr size_t kChunk = 64 * 1024;

constexpr const char* kWhat = "an image of the PDF document";
constexpr const char* kUnmeasured =
    "the sizes of the PDF document's images are not found within what is looked through (128 MiB of compressed "
    "contents, 4096 images sized by reference)";
static_assert(kPdfInflateLimit == size_t(128) << 20, "the refusal names the limit");

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return IsSpace(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')' || c == '%';
}

size_t SkipSpace(std::string_view s, size_t at) {
  while (at < s.size() && IsSpace(s[at])) ++at;
  return at;
}

// The name `name` (with its slash) at `at`, ending there.
bool NameAt(std::string_view s, size_t at, std::string_view name) {
  return s.substr(at, name.size()) == name && (at + name.size() == s.size() || IsDelimiter(s[at + name.size()]));
}

// The word `word` at `at`, a whole token: delimited on both sides.
bool WordAt(std::string_view s, size_t at, std::string_view word) {
  return s.substr(at, word.size()) == word && (at == 0 || IsDelimiter(s[at - 1])) &&
         (at + word.size() == s.size() || IsDelimiter(s[at + word.size()]));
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

using ObjectId = std::pair<uint64_t, uint64_t>;  // number, generation

// A key's value in a dictionary's text: an integer, or a reference "N G R"
// to an object holding one.
struct Value {
  bool found = false;      // the integer is known
  bool reference = false;  // a reference, not (yet) found
  uint64_t integer = 0;
  ObjectId object{0, 0};
};

Value KeyValue(std::string_view dictionary, std::string_view key) {
  Value v;
  for (size_t at = dictionary.find(key); at != std::string_view::npos; at = dictionary.find(key, at + 1)) {
    if (!NameAt(dictionary, at, key)) continue;
    size_t i = SkipSpace(dictionary, at + key.size());
    uint64_t first = 0;
    if (!IntegerAt(dictionary, &i, &first)) return v;
    size_t j = SkipSpace(dictionary, i);
    uint64_t generation = 0;
    if (IntegerAt(dictionary, &j, &generation)) {
      j = SkipSpace(dictionary, j);
      if (j < dictionary.size() && dictionary[j] == 'R' && (j + 1 == dictionary.size() || IsDelimiter(dictionary[j + 1]))) {
        v.reference = true;
        v.object = {first, generation};
        return v;
      }
    }
    v.found = true;
    v.integer = first;
    return v;
  }
  return v;
}

// The first of the keys that the dictionary holds (an inline image's keys
// may be abbreviated).
Value InlineValue(std::string_view dictionary, std::string_view key, std::string_view abbreviation) {
  Value v = KeyValue(dictionary, key);
  return v.found ? v : KeyValue(dictionary, abbreviation);
}

// An image whose size is given by references to integer objects.
struct PendingImage {
  Value width, height;
};

// The references wanted: the integer each object holds, once found.
using Wanted = std::map<ObjectId, Value>;

// The next `word` from `at` on, a whole token. In text still arriving
// (not `complete`) a word touching its end is not yet known to be whole.
size_t NextWord(std::string_view text, size_t at, std::string_view word, bool complete) {
  for (at = text.find(word, at); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (!complete && at + word.size() >= text.size()) return std::string_view::npos;
    if (WordAt(text, at, word)) return at;
  }
  return std::string_view::npos;
}

struct InlineJudgement {
  const char* refused = nullptr;  // the first image past the budget
  bool unmeasured = false;        // a dictionary past kMaxInlineDictionary
  size_t done = 0;                // the text judged, which need not be kept
};

// Each inline image in the text: "BI", then its dictionary up to the "ID"
// operator however far that is (a BI before it is part of the dictionary),
// with its /W or /Width and /H or /Height. Text still arriving (not
// `complete`) is judged as far as whole dictionaries have arrived.
InlineJudgement JudgeInlineImages(std::string_view text, bool complete) {
  InlineJudgement j;
  size_t at = 0;
  for (;;) {
    const size_t begin = NextWord(text, at, "BI", complete);
    if (begin == std::string_view::npos) break;
    const size_t id = NextWord(text, begin + 2, "ID", complete);
    if (id == std::string_view::npos) {
      if (complete) break;  // no data follows: no image is drawn
      j.unmeasured = text.size() - begin > kMaxInlineDictionary;
      j.done = begin;
      return j;
    }
    const std::string_view dictionary = text.substr(begin + 2, id - begin - 2);
    const Value width = InlineValue(dictionary, "/Width", "/W");
    const Value height = InlineValue(dictionary, "/Height", "/H");
    if (width.found && height.found &&
        (j.refused = PictureBudgetRefusal(width.integer, height.integer, 4, kWhat)) != nullptr)
      return j;
    at = id + 2;
  }
  // The last bytes may begin a BI whose end has not arrived.
  j.done = complete ? text.size() : std::max(at, text.size() > 3 ? text.size() - 3 : 0);
  return j;
}

// Inline images in text that arrives in pieces: what is judged is let go.
class InlineScan {
 public:
  InlineJudgement add(const char* bytes, size_t size) {
    window_.append(bytes, size);
    const InlineJudgement j = JudgeInlineImages(window_, false);
    window_.erase(0, j.done);
    return j;
  }
  InlineJudgement finish() { return JudgeInlineImages(window_, true); }

 private:
  std::string window_;
};

// The objects of an object stream that are wanted ("N1 O1 N2 O2 ..." then
// the objects, each at /First plus its offset; their generation is 0).
void FindInObjectStream(std::string_view dictionary, std::string_view text, Wanted* wanted) {
  const Value count = KeyValue(dictionary, "/N");
  const Value first = KeyValue(dictionary, "/First");
  if (!count.found || !first.found || first.integer > text.size()) return;
  const std::string_view header = text.substr(0, size_t(first.integer));
  size_t at = 0;
  for (uint64_t n = 0; n < count.integer; ++n) {
    uint64_t number = 0, offset = 0;
    at = SkipSpace(header, at);
    if (!IntegerAt(header, &at, &number)) return;
    at = SkipSpace(header, at);
    if (!IntegerAt(header, &at, &offset)) return;
    auto it = wanted->find({number, 0});
    if (it == wanted->end() || it->second.found || offset > text.size() - first.integer) continue;
    size_t i = SkipSpace(text, size_t(first.integer + offset));
    it->second.found = IntegerAt(text, &i, &it->second.integer);
  }
}

// The integer token that ends at `end`: its first character, or npos.
size_t NumberBefore(std::string_view s, size_t end, uint64_t* value) {
  size_t start = end;
  while (start > 0 && s[start - 1] >= '0' && s[start - 1] <= '9') --start;
  if (start == end || end - start > 20 || (start > 0 && !IsDelimiter(s[start - 1]))) return std::string_view::npos;
  size_t i = start;
  IntegerAt(s, &i, value);
  return start;
}

// The wanted objects that stand in the file as "N G obj <integer>": one
// pass over every "obj" keyword.
void FindInFile(std::string_view document, Wanted* wanted) {
  for (size_t at = document.find("obj"); at != std::string_view::npos; at = document.find("obj", at + 3)) {
    if (!WordAt(document, at, "obj") || at == 0 || !IsSpace(document[at - 1])) continue;
    uint64_t number = 0, generation = 0;
    size_t i = at;
    while (i > 0 && IsSpace(document[i - 1])) --i;
    i = NumberBefore(document, i, &generation);
    if (i == std::string_view::npos || i == 0 || !IsSpace(document[i - 1])) continue;
    while (i > 0 && IsSpace(document[i - 1])) --i;
    if (NumberBefore(document, i, &number) == std::string_view::npos) continue;
    auto it = wanted->find({number, generation});
    if (it == wanted->end() || it->second.found) continue;
    size_t v = SkipSpace(document, at + 3);
    it->second.found = IntegerAt(document, &v, &it->second.integer);
  }
}

// The document's streams held in Flate compression, inflated within a
// budget shared by all: inline images in each are judged, and the wanted
// objects looked for in object streams.
class StreamWalk {
 public:
  StreamWalk(std::string_view document, Wanted* wanted) : document_(document), wanted_(wanted) {}

  // The first inline image past the budget, or null; exhausted() says
  // whether the budget ran out before every stream was read.
  const char* run() {
    // A stream's dictionary lies after the keyword before (the previous
    // stream's "endstream"), so that every byte is looked at once.
    size_t previous = 0;
    for (size_t at = document_.find("stream"); at != std::string_view::npos;) {
      size_t next = at + 6;
      if (!(at >= 3 && document_.substr(at - 3, 3) == "end"))
        if (const char* refused = stream(previous, at, &next)) return refused;
      if (exhausted_) return nullptr;
      previous = at + 6;
      at = document_.find("stream", next);
    }
    return nullptr;
  }
  bool exhausted() const { return exhausted_; }

 private:
  // The stream whose keyword is at `at`, its dictionary after `previous`;
  // *next is set past its data when it was read.
  const char* stream(size_t previous, size_t at, size_t* next) {
    size_t data = at + 6;
    if (data < document_.size() && document_[data] == '\r') ++data;
    if (data < document_.size() && document_[data] == '\n') ++data;
    if (data == at + 6) return nullptr;
    const size_t from = std::max(previous, at > kDictionaryReach ? at - kDictionaryReach : 0);
    const size_t obj = document_.substr(from, at - from).rfind("obj");
    if (obj == std::string_view::npos) return nullptr;
    const std::string_view dictionary = document_.substr(from + obj + 3, at - from - obj - 3);
    size_t close = dictionary.find_last_not_of(" \t\r\n\f");
    if (close == std::string_view::npos || close < 1 || dictionary.substr(close - 1, 2) != ">>") return nullptr;
    if (IsNamed(dictionary, "/Subtype", "/Image") || !FlateAlone(dictionary)) return nullptr;
    const bool objectStream = IsNamed(dictionary, "/Type", "/ObjStm") && Unresolved();
    return inflate(dictionary, data, objectStream, next);
  }

  // Whether the dictionary's key has the name as its value.
  static bool IsNamed(std::string_view dictionary, std::string_view key, std::string_view name) {
    for (size_t at = dictionary.find(key); at != std::string_view::npos; at = dictionary.find(key, at + 1))
      if (NameAt(dictionary, at, key) && NameAt(dictionary, SkipSpace(dictionary, at + key.size()), name)) return true;
    return false;
  }

  // Whether the stream's one filter is Flate, without a predictor.
  static bool FlateAlone(std::string_view dictionary) {
    if (dictionary.find("/Predictor") != std::string_view::npos) return false;
    for (size_t at = dictionary.find("/Filter"); at != std::string_view::npos; at = dictionary.find("/Filter", at + 1)) {
      if (!NameAt(dictionary, at, "/Filter")) continue;
      size_t i = SkipSpace(dictionary, at + 7);
      const bool array = i < dictionary.size() && dictionary[i] == '[';
      if (array) i = SkipSpace(dictionary, i + 1);
      size_t after = 0;
      if (NameAt(dictionary, i, "/FlateDecode")) after = i + 12;
      else if (NameAt(dictionary, i, "/Fl")) after = i + 3;
      else return false;
      after = SkipSpace(dictionary, after);
      return !array || (after < dictionary.size() && dictionary[after] == ']');
    }
    return false;
  }

  bool Unresolved() const {
    return std::any_of(wanted_->begin(), wanted_->end(), [](const auto& w) { return !w.second.found; });
  }

  const char* inflate(std::string_view dictionary, size_t data, bool objectStream, size_t* next) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return nullptr;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(document_.data() + data));
    const size_t available = document_.size() - data;
    z.avail_in = uInt(std::min<size_t>(available, UINT32_MAX));
    InlineScan scan;
    std::string kept;
    const char* refused = nullptr;
    int status = Z_OK;
    while (status == Z_OK && !refused) {
      const size_t room = std::min(kChunk, budget_);
      if (room == 0) {
        exhausted_ = true;
        break;
      }
      z.next_out = reinterpret_cast<Bytef*>(chunk_.data());
      z.avail_out = uInt(room);
      status = ::inflate(&z, Z_NO_FLUSH);
      const size_t made = room - z.avail_out;
      budget_ -= made;
      if (made == 0 && status == Z_OK) break;  // the input ended without the stream's end
      const InlineJudgement j = scan.add(chunk_.data(), made);
      refused = j.refused;
      if (j.unmeasured) {
        exhausted_ = true;
        break;
      }
      if (objectStream) {
        if (kept.size() + made > kMaxObjectStream) {
          exhausted_ = true;
          break;
        }
        kept.append(chunk_.data(), made);
      }
    }
    *next = data + size_t(z.total_in);
    inflateEnd(&z);
    if (!refused && !exhausted_) refused = scan.finish().refused;
    if (!refused && objectStream && !exhausted_) FindInObjectStream(dictionary, kept, wanted_);
    return refused;
  }

  std::string_view document_;
  Wanted* wanted_;
  size_t budget_ = kPdfInflateLimit;
  bool exhausted_ = false;
  std::string chunk_ = std::string(kChunk, '\0');  // on the heap: readers may run on small stacks
};

}  // namespace

const char* PdfImageBudgetRefusal(const uint8_t* bytes, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(bytes), size);
  constexpr std::string_view kSubtype = "/Subtype";
  // Whether some image's size is past what is looked through.
  bool unmeasured = false;
  std::vector<PendingImage> pending;
  Wanted wanted;
  // Image dictionaries as they stand in the file. Each is looked for
  // between the /Subtype before and the one after, so that every byte is
  // read a few times at most.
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
      const PendingImage image{KeyValue(dictionary, "/Width"), KeyValue(dictionary, "/Height")};
      if (image.width.found && image.height.found) {
        if (const char* refused = PictureBudgetRefusal(image.width.integer, image.height.integer, 4, kWhat))
          return refused;
      } else if (image.width.reference || image.height.reference) {
        if (pending.size() < kMaxPendingImages) {
          pending.push_back(image);
          for (const Value* side : {&image.width, &image.height})
            if (side->reference) wanted.emplace(side->object, Value{});
        } else {
          unmeasured = true;
        }
      }
    }
    previous = at;
    at = next;
  }
  if (!wanted.empty()) FindInFile(document, &wanted);
  // Inline images in the file's own bytes (contents not compressed), then
  // in the compressed streams, where the object streams are read too.
  if (const char* refused = JudgeInlineImages(document, true).refused) return refused;
  StreamWalk walk(document, &wanted);
  if (const char* refused = walk.run()) return refused;
  unmeasured = unmeasured || walk.exhausted();
  for (const PendingImage& image : pending) {
    Value width = image.width, height = image.height;
    if (width.reference) width = wanted[width.object];
    if (height.reference) height = wanted[height.object];
    if (width.found && height.found) {
      if (const char* refused = PictureBudgetRefusal(width.integer, height.integer, 4, kWhat)) return refused;
    }
  }
  // An image whose size was not looked for, or contents not looked
  // through, may be past the budget: the document is refused.
  if (unmeasured) return kUnmeasured;
  return nullptr;
}

}  // namespace media
