/*
 * Tests the XML layer: writers that put tags and escaped values on a stdio stream, indented by one
 * level shared by the whole process, the bounded escaper, the mapping from a failed write's errno
 * to a status, output files that replace their destination only on commit, and two readers, one
 * giving a libxml document and one an XMLTree. Open tags write at the current level and then raise
 * it, and close tags lower it and then write, so the calls must pair up for the output to nest.
 * Both readers get the same malformed or hostile inputs and must refuse each.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_contents.h"
#include "support/output_file.h"
#include "support/xml_read.h"
#include "support/xml_write.h"
#include "tests/scratch_folder.h"

namespace {

// Collects what the writers put on a stream.
struct Capture {
  char* bytes = nullptr;
  size_t size = 0;
  // The memory stream grows bytes and size as it writes, but they are brought up to date only on a
  // flush or close, which is why Text flushes first.
  FILE* stream = open_memstream(&bytes, &size);
  // The stream is closed before the buffer is freed, since the buffer is the stream's until then.
  ~Capture() {
    if (stream) std::fclose(stream);
    std::free(bytes);
  }
  std::string Text() {
    std::fflush(stream);
    return std::string(bytes, size);
  }
};

// The indent level is process-wide, so each test starts and ends at 0 and cannot skew another's
// output.
struct XMLLayer : testing::Test {
  void SetUp() override { XMLSetIndentLevel(0); }
  void TearDown() override { XMLSetIndentLevel(0); }
};

}  // namespace

TEST_F(XMLLayer, TagsIndentByTheProcessWideLevel) {
  Capture c;
  EXPECT_EQ(XMLWriteOpenTag(c.stream, "A", ""), 4);  // "<A>\n"
  EXPECT_EQ(XMLIndentLevel(), 1);
  EXPECT_EQ(XMLWriteTextElement(c.stream, "T", "a<b & \"c\" > ~d"), kQVNoErr);
  // Attributes follow the name; B's children are written at level 2.
  XMLWriteOpenTag(c.stream, "B", "k=\"v\"");
  EXPECT_EQ(kQVNoErr, XMLWriteEmptyElement(c.stream, "E", ""));
  EXPECT_EQ(kQVNoErr, XMLWriteFloatElement(c.stream, "F", 1.0f));
  EXPECT_EQ(kQVNoErr, XMLWriteLongElement(c.stream, "L", -7));
  // A value beyond 32 bits is written whole.
  EXPECT_EQ(kQVNoErr, XMLWriteLongLongElement(c.stream, "LL", 5000000000LL));
  EXPECT_EQ(kQVNoErr, XMLWriteBoolElement(c.stream, "Y", true));
  EXPECT_EQ(kQVNoErr, XMLWriteBoolElement(c.stream, "N", false));
  std::string tilde = "x~y<";
  EXPECT_EQ(kQVNoErr, XMLWriteStringElement(c.stream, "S", &tilde));
  // A null string writes an open and close pair with nothing between, not an empty-element tag.
  EXPECT_EQ(kQVNoErr, XMLWriteStringElement(c.stream, "None", nullptr));
  XMLWriteCloseTag(c.stream, "B");
  // Close tags return their byte count, 5 for the closing A line, and bring the level back to 0.
  EXPECT_EQ(XMLWriteCloseTag(c.stream, "A"), 5);
  EXPECT_EQ(XMLIndentLevel(), 0);
  EXPECT_EQ(c.Text(),
            "<A>\n"
            "\t<T>a&lt;b &amp; &quot;c&quot; &gt; ~d</T>\n"
            "\t<B k=\"v\">\n"
            "\t\t<E/>\n"
            "\t\t<F>1.000000</F>\n"
            "\t\t<L>-7</L>\n"
            "\t\t<LL>5000000000</LL>\n"
            "\t\t<Y>TRUE</Y>\n"
            "\t\t<N>FALSE</N>\n"
            "\t\t<S>x~y&lt;</S>\n"
            "\t\t<None></None>\n"
            "\t</B>\n"
            "</A>\n");
}

TEST_F(XMLLayer, IndentStepsAndItsFiftyTabLimit) {
  Capture c;
  // The level is used before a positive step and after a negative one: from 0, +2 writes nothing
  // and leaves 2, then -1 drops to 1 and writes one tab.
  EXPECT_EQ(XMLWriteIndent(c.stream, 2), 0);
  EXPECT_EQ(XMLWriteIndent(c.stream, -1), 1);
  XMLSetIndentLevel(80);
  // A level of 80 is capped at 50 tabs, and a negative level writes none.
  EXPECT_EQ(XMLWriteIndent(c.stream, 0), 50);
  XMLSetIndentLevel(-3);
  EXPECT_EQ(XMLWriteIndent(c.stream, 0), 0);
  EXPECT_EQ(c.Text(), "\t" + std::string(50, '\t'));
}

TEST_F(XMLLayer, EscapedStringsAndTheBoundedEscaper) {
  Capture c;
  // Quotes, angle brackets and ampersands become entities; a tilde passes through.
  EXPECT_EQ(kQVNoErr, XMLWriteEscapedString(c.stream, "<a href=\"x\">&</a>~"));
  EXPECT_EQ(c.Text(), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;~");
  EXPECT_EQ(XMLEscapedText("a&b"), "a&amp;b");

  struct Case {
    const char* source;
    size_t size;
    QVStatus status;
    const char* out;
  };
  // Sizes count the terminator: a&amp;b is 7 characters, so 8 fits exactly; at 7 the copy stops
  // after the whole &amp;, and at 6 it stops before it.
  const Case cases[] = {
      {"a&b", 10, kQVNoErr, "a&amp;b"},
      {"a&b", 8, kQVNoErr, "a&amp;b"},  // exactly fits with its terminator
      {"a&b", 7, kQVErrMemory, "a&amp;"},
      {"a&b", 6, kQVErrMemory, "a"},  // never half an entity
      {"abc", 1, kQVErrMemory, ""},
      {"", 1, kQVNoErr, ""},
  };
  for (const Case& k : cases) {
    char buffer[16];
    // Prefilled with Z so that buffer[size] shows whether anything went past the given size; every
    // size here is below 16.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(XMLEscapeText(k.source, buffer, k.size), k.status) << k.source << " in " << k.size;
    EXPECT_STREQ(buffer, k.out) << k.source << " in " << k.size;
    EXPECT_EQ(buffer[k.size], 'Z') << "wrote past the buffer";
  }
  // A null buffer of size 0 fails just like a buffer that is too small.
  EXPECT_EQ(XMLEscapeText("x", nullptr, 0), kQVErrMemory);
}

TEST_F(XMLLayer, AFailedWriteGivesTheErrorNumbersStatus) {
  FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  // Unbuffered, so each write reaches /dev/full at once and fails with ENOSPC there rather than at
  // close.
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(XMLWriteString(full, "x"), -34);
  EXPECT_EQ(XMLWriteTextElement(full, "T", "x"), -34);
  EXPECT_LT(XMLWriteOpenTag(full, "T", ""), 0);
  std::fclose(full);
  // Reset, whatever level the failed open tag left behind.
  XMLSetIndentLevel(0);

  struct Row {
    int err;
    QVStatus status;
  };
  const Row rows[] = {{ENOENT, -43}, {EIO, -36},      {ENOMEM, -108}, {EACCES, -54},   {EBUSY, -47},
                      {ETXTBSY, -47}, {EEXIST, -48},  {ENODEV, -21},  {ENOTDIR, -1407}, {EISDIR, -1302},
                      {EINVAL, -57},  {ENFILE, -42},  {EFBIG, -1310}, {ENOSPC, -34},   {EROFS, -46},
                      {EPIPE, -50}};
  // Each errno maps to a fixed status; the ENOSPC row gives the -34 seen above.
  for (const Row& r : rows) EXPECT_EQ(QVStatusFromWriteErrno(r.err), r.status) << r.err;
}

TEST_F(XMLLayer, OutputFilesReplaceWholeOrNotAtAll) {
  std::string dir = MakeScratchFolder("out");
  std::string path = dir + "/a.txt";
  QVOutputFile file;
  ASSERT_EQ(QVOutputFileOpen(path.c_str(), &file), kQVNoErr);
  std::fputs("first", file.stream);
  ASSERT_EQ(QVOutputFileCommit(&file), kQVNoErr);
  // A destination that is a folder cannot be replaced; the folder stays.
  std::filesystem::create_directory(dir + "/folder");
  // Opening succeeds even where the destination cannot be written; the failure shows at commit,
  // with the statuses the table gives EISDIR and ENOENT.
  ASSERT_EQ(QVOutputFileOpen((dir + "/folder").c_str(), &file), kQVNoErr);
  std::fputs("second", file.stream);
  EXPECT_EQ(QVOutputFileCommit(&file), -1302);
  ASSERT_EQ(QVOutputFileOpen((dir + "/missing/a.txt").c_str(), &file), kQVNoErr);
  EXPECT_EQ(QVOutputFileCommit(&file), -43);
  ASSERT_EQ(QVOutputFileOpen(path.c_str(), &file), kQVNoErr);
  std::fputs("abandoned", file.stream);
  // Abandoning drops the written text and leaves the earlier file as it was.
  QVOutputFileAbandon(&file);
  std::string text;
  ASSERT_EQ(PLReadFileContents(path.c_str(), 100, &text), kQVNoErr);
  EXPECT_EQ(text, "first");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder"));
  size_t entries = 0;
  // Only a.txt and the folder may remain: neither the failed commits nor the abandoned file leave
  // anything behind.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 2u) << "a temporary file was left behind";
}

// --- readers ---------------------------------------------------------------

namespace {

struct Doc {
  xmlDoc* doc;
  // doc is null when the reader refuses the text, and the destructor frees only a parsed document.
  explicit Doc(const std::string& text) : doc(XMLDocReadFromBytes(text.data(), text.size())) {}
  ~Doc() {
    if (doc) xmlFreeDoc(doc);
  }
  // Casting the document to a node lets the search functions start at the document itself.
  xmlNode* node() const { return reinterpret_cast<xmlNode*>(doc); }
};

std::unique_ptr<XMLTree> Tree(const std::string& text) { return XMLTreeCreateFromBytes(text.data(), text.size()); }

}  // namespace

TEST_F(XMLLayer, DocumentSearchIsDepthFirstAndIgnoresCase) {
  std::string nested = "<r>";
  // Ten wrappers put Deep far down inside the first child, ahead of the shallow deep in document
  // order.
  for (int i = 0; i < 10; ++i) nested += "<n" + std::to_string(i) + ">";
  nested += "<Deep>2.5 rest</Deep>";
  for (int i = 9; i >= 0; --i) nested += "</n" + std::to_string(i) + ">";
  nested += "<deep>9</deep></r>";
  Doc d(nested);
  ASSERT_TRUE(d.doc);
  bool found = false;
  // Asking for DEEP returns the nested Deep: the search goes depth first and ignores case.
  xmlNode* deep = XMLDocFindElement(d.node(), "DEEP", &found);
  ASSERT_TRUE(found);
  EXPECT_STREQ(reinterpret_cast<const char*>(deep->name), "Deep");
  // The float reader takes the leading number of 2.5 rest; a missing element reads as 0.
  EXPECT_FLOAT_EQ(XMLDocGetElementFloat(d.node(), "deep"), 2.5f);
  EXPECT_EQ(XMLDocGetElementFloat(d.node(), "missing"), 0.0f);
  EXPECT_EQ(XMLDocFindElement(d.node(), "missing", &found), nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(XMLDocFindElement(nullptr, "r", &found), nullptr);
  // The start node itself is not tested.
  xmlNode* root = XMLDocFindElement(d.node(), "r", nullptr);
  // Searching from r for r fails, since only the start node's descendants are compared.
  EXPECT_EQ(XMLDocFindElement(root, "r", nullptr), nullptr);

  // Texts: the node's own children come before deeper ones.
  Doc t("<r><a><x>deep</x></a><x>near</x><y/></r>");
  xmlNode* r = XMLDocFindElement(t.node(), "r", nullptr);
  EXPECT_STREQ(XMLDocGetElementText(r, "X"), "near");
  EXPECT_EQ(XMLDocGetElementText(r, "y"), nullptr);
}

TEST_F(XMLLayer, TreeValuesAndEntityFolding) {
  auto tree = Tree(
      "<root><On>true</On><Off>yes</Off><F>-1.25</F><L>42x</L><Big>99999999999</Big>"
      "<T>a&amp;b&tilde;c&TILDE;&nbsp;d&lt;&apos;</T><A>one<b/>two</A></root>");
  ASSERT_TRUE(tree);
  // Names match without regard to case; only true reads as true, so yes and a missing element are
  // false.
  EXPECT_TRUE(XMLTreeGetElementBool(tree.get(), "on"));
  EXPECT_FALSE(XMLTreeGetElementBool(tree.get(), "off"));
  EXPECT_FALSE(XMLTreeGetElementBool(tree.get(), "absent"));
  EXPECT_FLOAT_EQ(XMLTreeGetElementFloat(tree.get(), "f"), -1.25f);
  // A long is read from its leading digits; 99999999999 reads as 0.
  EXPECT_EQ(XMLTreeGetElementLong(tree.get(), "l"), 42);
  EXPECT_EQ(XMLTreeGetElementLong(tree.get(), "big"), 0);
  std::string text;
  // Entity names fold case: &tilde; and &TILDE; both give a tilde, and &nbsp; adds nothing.
  ASSERT_TRUE(XMLTreeCopyElementText(tree.get(), "t", &text));
  EXPECT_EQ(text, "a&b~c~d<");  // an unknown entity adds nothing, apos too
  ASSERT_TRUE(XMLTreeCopyElementText(tree.get(), "a", &text));
  // An element's text joins the text on either side of its empty child.
  EXPECT_EQ(text, "onetwo");
  EXPECT_FALSE(XMLTreeCopyElementText(tree.get(), "absent", &text));
  bool found = true;
  EXPECT_EQ(XMLTreeFindElement(tree.get(), "absent", &found), nullptr);
  EXPECT_FALSE(found);
}

TEST_F(XMLLayer, WrittenTextReadsBack) {
  Capture c;
  std::string name = "Grade ~1 <night> & \"day\"";
  XMLWriteOpenTag(c.stream, "Root", "");
  EXPECT_EQ(kQVNoErr, XMLWriteStringElement(c.stream, "Name", &name));
  EXPECT_EQ(kQVNoErr, XMLWriteFloatElement(c.stream, "Gain", 1.5f));
  EXPECT_EQ(kQVNoErr, XMLWriteBoolElement(c.stream, "On", true));
  XMLWriteCloseTag(c.stream, "Root");
  std::string text = c.Text();
  auto tree = Tree(text);
  ASSERT_TRUE(tree) << text;
  std::string back;
  ASSERT_TRUE(XMLTreeCopyElementText(tree.get(), "Name", &back));
  // The written, escaped name parses back to the same characters.
  EXPECT_EQ(back, name);
  EXPECT_FLOAT_EQ(XMLTreeGetElementFloat(tree.get(), "Gain"), 1.5f);
  EXPECT_TRUE(XMLTreeGetElementBool(tree.get(), "On"));
}

TEST_F(XMLLayer, HostileDocumentsAreRefused) {
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY a \"aaaaaaaaaa\">";
  for (int i = 1; i < 10; ++i)
    bomb += "<!ENTITY a" + std::to_string(i) + " \"" + std::string(10, ' ') + "\">";
  // Entity declarations in an inline DOCTYPE, each only ten characters long.
  bomb += "]><b>&a;</b>";
  // Empty input, unbalanced and unclosed tags, a DOCTYPE declaring entities, one naming an outside
  // DTD, bytes that are not UTF-8 and an embedded NUL, which the explicit length of 8 keeps.
  const std::string cases[] = {
      "",
      "<a><b></a>",
      "<a>unclosed",
      bomb,
      "<!DOCTYPE a SYSTEM \"http://example.invalid/x.dtd\"><a/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xff\xfe</a>",
      std::string("<a>\0</a>", 8),
  };
  for (const std::string& text : cases) {
    Doc d(text);
    EXPECT_EQ(d.doc, nullptr) << text;
    EXPECT_EQ(Tree(text), nullptr) << text;
  }
  std::string huge(kXMLMaxDocumentBytes + 1, ' ');
  // One byte over kXMLMaxDocumentBytes is refused.
  EXPECT_EQ(XMLDocReadFromBytes(huge.data(), huge.size()), nullptr);
  QVFileRef none;
  // A path to a file that is never made; both file readers return null for it.
  std::snprintf(none.path, sizeof none.path, "%s/absent.xml", MakeScratchFolder("none").c_str());
  EXPECT_EQ(XMLDocReadFromFSRef(&none), nullptr);
  EXPECT_EQ(XMLTreeCreateFromFSRef(&none), nullptr);
}
