// Small files whose headers claim pictures far past the picture budget
// (picture_budget.h), made at test time: each would cost gigabytes if a
// reader decoded it before judging its size.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/media/media_test_files.h"
#include "tests/media/peer_tools.h"

namespace huge_files {

inline void Put32(std::vector<uint8_t>* b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b->push_back(uint8_t(v >> s));
}

inline uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

inline void PngChunk(std::vector<uint8_t>* png, const char* type, const std::vector<uint8_t>& data) {
  Put32(png, uint32_t(data.size()));
  const size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), data.begin(), data.end());
  Put32(png, Crc32(png->data() + start, png->size() - start));
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  ASSERT_EQ(std::fclose(f), 0);
}

inline void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A 16-bit RGBA PNG claiming 16000 x 16000 pixels (2 GB decoded), with one
// row of data: a stored deflate block of zeros.
inline void WriteHugePng(const std::string& path) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(&header, 16000);
  Put32(&header, 16000);
  header.insert(header.end(), {16, 6, 0, 0, 0});
  PngChunk(&png, "IHDR", header);
  const std::vector<uint8_t> row(1025, 0);
  std::vector<uint8_t> deflated = {0x78, 0x01, 0x00, uint8_t(row.size()), uint8_t(row.size() >> 8),
                                   uint8_t(~row.size()), uint8_t(~row.size() >> 8)};
  deflated.insert(deflated.end(), row.begin(), row.end());
  PngChunk(&png, "IDAT", deflated);
  PngChunk(&png, "IEND", {});
  WriteBytes(path, png);
}

// A baseline JPEG's frame header claiming 16000 x 16000, after a comment.
inline void WriteHugeJpeg(const std::string& path) {
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x06, 'b', 'i', 'g', '!'};
  jpeg.insert(jpeg.end(), {0xFF, 0xC0, 0x00, 0x11, 8, 0x3E, 0x80, 0x3E, 0x80, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  WriteBytes(path, jpeg);
}

// A tiled 8-bit RGB TIFF of 16000 x 16000 of which only the first tile
// was written (LZW-compressed zeros).
inline void WriteHugeTiledTiff(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16000u);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 16000u);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_TILEWIDTH, 256u);
  TIFFSetField(t, TIFFTAG_TILELENGTH, 256u);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  std::vector<uint8_t> tile(256 * 256 * 3, 0);
  ASSERT_EQ(TIFFWriteEncodedTile(t, 0, tile.data(), tmsize_t(tile.size())), tmsize_t(tile.size()));
  ASSERT_EQ(TIFFWriteDirectory(t), 1);
  TIFFClose(t);
}

// A 10-bit DPX file made by our writer, its header changed to claim
// 16384 x 16384 pixels and the file made that long with a hole (1 GiB that
// takes no disk).
inline void WriteSparseHugeDpx(const std::string& folder, const std::string& name) {
  WriteTestDPX(folder, name, 4, 2);
  const std::string path = folder + "/" + name;
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  uint8_t magic[4];
  ASSERT_EQ(::pread(fd, magic, 4, 0), 4);
  const bool big = std::memcmp(magic, "SDPX", 4) == 0;
  auto put = [&](off_t at, uint32_t v) {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(big ? v >> (24 - 8 * i) : v >> (8 * i));
    ASSERT_EQ(::pwrite(fd, b, 4, at), 4);
  };
  put(16, 0xFFFFFFFFu);  // the total size: undefined
  put(772, 16384);
  put(776, 16384);
  uint8_t offset[4];
  ASSERT_EQ(::pread(fd, offset, 4, 4), 4);
  const uint32_t dataOffset = big ? uint32_t(offset[0]) << 24 | offset[1] << 16 | offset[2] << 8 | offset[3]
                                  : uint32_t(offset[3]) << 24 | offset[2] << 16 | offset[1] << 8 | offset[0];
  ASSERT_EQ(::ftruncate(fd, off_t(dataOffset) + off_t(16384) * 16384 * 4), 0);
  ::close(fd);
}

// A 10-bit RGB Cineon file's header claiming 16384 x 16384 pixels, the file
// made long enough with a hole.
inline void WriteSparseHugeCineon(const std::string& path) {
  std::vector<uint8_t> header(1964, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  };
  put(0, 0x802A5FD7u);
  put(4, 1964);
  header[193] = 3;
  header[198] = 10;
  put(200, 16384);
  put(204, 16384);
  WriteBytes(path, header);
  ASSERT_EQ(::truncate(path.c_str(), off_t(1964) + off_t(16384) * 16384 * 4), 0);
}

// A Motion JPEG movie of 64 x 64 made by ffmpeg, its sample description
// changed to claim 16000 x 16000.
inline bool WriteHugeMjpegMovie(const std::string& path) {
  if (!HaveTool("ffmpeg")) return false;
  const std::string small = path + ".small.mov";
  if (RunTool("ffmpeg -nostdin -y -f lavfi -i color=c=gray:s=64x64:d=0.04 -c:v mjpeg -frames:v 1 '" + small + "'") != 0)
    return false;
  FILE* f = std::fopen(small.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
  std::fclose(f);
  // The visual sample entry: size, type 'jpeg', then 24 bytes before its
  // 16-bit width and height.
  bool patched = false;
  for (size_t i = 4; i + 32 <= bytes.size() && !patched; ++i)
    if (std::memcmp(&bytes[i], "jpeg", 4) == 0 && bytes[i - 4] == 0 && i + 28 + 4 <= bytes.size() &&
        bytes[i + 28] == 0 && bytes[i + 29] == 64 && bytes[i + 30] == 0 && bytes[i + 31] == 64) {
      bytes[i + 28] = 0x3E, bytes[i + 29] = 0x80, bytes[i + 30] = 0x3E, bytes[i + 31] = 0x80;
      patched = true;
    }
  if (!patched) return false;
  WriteBytes(path, bytes);
  return true;
}

// A PDF document of the given objects, with its cross-reference table.
inline std::string PdfDocument(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t at : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A page of 600 points drawing an image claiming 30000 x 30000 grey pixels
// (its width given through a reference), whose data is a few bytes.
inline std::string PdfWithHugeImage() {
  const std::string content = "q 600 0 0 600 0 0 cm /Im Do Q";
  return PdfDocument({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Resources << /XObject << /Im 5 0 R "
                      ">> >> /Contents 4 0 R >>",
                      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                      "<< /Type /XObject /Subtype /Image /Width 6 0 R /Height 30000 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8 /Length 4 >>\nstream\n\x80\x80\x80\x80\nendstream",
                      "30000"});
}

// The bytes compressed as a Flate stream holds them.
inline std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(uLong(bytes.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                      uLong(bytes.size()), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// `count` spaces and then `tail`, compressed a megabyte at a time, so that
// contents of any length are made without holding them.
inline std::string DeflatedAfterSpaces(size_t count, const std::string& tail) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 9), Z_OK);
  const std::string spaces(size_t(1) << 20, ' ');
  std::string out;
  char buffer[1 << 16];
  auto run = [&](const std::string& in, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  };
  for (size_t left = count; left > 0; left -= std::min(left, spaces.size()))
    run(spaces.substr(0, std::min(left, spaces.size())), Z_NO_FLUSH);
  run(tail, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// A stream object's text: its dictionary's entries (Length added), its data.
inline std::string PdfStream(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Contents drawing an inline image of width x height grey pixels (a few
// bytes of data).
inline std::string InlineImageContents(const char* width, const char* height) {
  return std::string("q 600 0 0 600 0 0 cm BI /W ") + width + " /H " + height +
         " /CS /G /BPC 8 ID \x80\x80\x80\x80 EI Q";
}

// A page of 600 points whose contents are the stream given.
inline std::string PdfPageOfContents(const std::string& contentsStream) {
  return PdfDocument({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents 4 0 R >>", contentsStream});
}

// A page whose contents draw an inline image claiming 30000 x 30000 grey
// pixels, the contents Flate-compressed when asked.
inline std::string PdfWithHugeInlineImage(bool compressed) {
  const std::string content = InlineImageContents("30000", "30000");
  return PdfPageOfContents(compressed ? PdfStream("/Filter /FlateDecode", Deflated(content)) : PdfStream("", content));
}

// A PDF 1.5 document of the given objects (numbered from 1) of which those
// numbered in `packed` are kept in a Flate-compressed object stream, found
// through a cross-reference stream, as current writers keep them.
inline std::string PdfWithObjectStream(const std::vector<std::string>& objects, const std::vector<size_t>& packed) {
  const size_t streamNumber = objects.size() + 1, xrefNumber = objects.size() + 2;
  // Each object's entry: type 1 (at an offset) or 2 (in the object stream, at an index).
  std::vector<std::pair<uint8_t, size_t>> entries(xrefNumber + 1, {0, 0});
  std::string header, body;
  for (size_t k = 0; k < packed.size(); ++k) {
    header += std::to_string(packed[k]) + " " + std::to_string(body.size()) + " ";
    body += objects[packed[k] - 1] + "\n";
    entries[packed[k]] = {2, k};
  }
  std::string pdf = "%PDF-1.5\n";
  auto put = [&](size_t number, const std::string& text) {
    entries[number] = {1, pdf.size()};
    pdf += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
  };
  for (size_t n = 1; n <= objects.size(); ++n)
    if (entries[n].first != 2) put(n, objects[n - 1]);
  put(streamNumber, PdfStream("/Type /ObjStm /N " + std::to_string(packed.size()) + " /First " +
                                  std::to_string(header.size()) + " /Filter /FlateDecode",
                              Deflated(header + body)));
  entries[xrefNumber] = {1, pdf.size()};
  std::string table;
  for (size_t n = 0; n < entries.size(); ++n) {
    const size_t field2 = entries[n].first == 2 ? streamNumber : entries[n].second;
    const size_t field3 = entries[n].first == 2 ? entries[n].second : n == 0 ? 65535 : 0;
    table += char(entries[n].first);
    for (int s = 24; s >= 0; s -= 8) table += char(uint8_t(field2 >> s));
    table += char(uint8_t(field3 >> 8));
    table += char(uint8_t(field3));
  }
  const size_t xref = pdf.size();
  pdf += std::to_string(xrefNumber) + " 0 obj\n" +
         PdfStream("/Type /XRef /Size " + std::to_string(entries.size()) + " /W [1 4 2] /Root 1 0 R", table) +
         "\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A page drawing an image XObject of width x 30000 grey pixels whose
// width is object 6, an integer kept in the object stream with the page
// objects.
inline std::string PdfWithImageSizedInAnObjectStream(const char* width = "30000") {
  const std::string content = "q 600 0 0 600 0 0 cm /Im Do Q";
  return PdfWithObjectStream(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Resources << /XObject << /Im 5 0 R >> >> "
       "/Contents 4 0 R >>",
       PdfStream("", content),
       PdfStream("/Type /XObject /Subtype /Image /Width 6 0 R /Height 30000 /ColorSpace /DeviceGray "
                 "/BitsPerComponent 8",
                 "\x80\x80\x80\x80"),
       width},
      {1, 2, 3, 6});
}

// An empty page of 32768 x 32768 points, drawn at 8192 x 8192 pixels.
inline std::string PdfWithHugePage() {
  return PdfDocument({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 32768 32768] >>"});
}

}  // namespace huge_files
