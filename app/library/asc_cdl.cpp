// ASC CDL files written through the XML writers and read through the
// document readers.
#include "app/library/asc_cdl.h"

#include <libxml/tree.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "app/state/save_failure.h"
#include "core/processing_tables.h"
#include "core/settings_ranges.h"
#include "platform/file_contents.h"
#include "platform/fourcc.h"
#include "settings/file_panels.h"
#include "settings/prefs.h"
#include "support/alerts.h"
#include "support/files.h"
#include "support/output_file.h"
#include "support/time_text.h"
#include "support/xml_read.h"
#include "support/xml_write.h"

namespace {

constexpr const char* kAlertTitle = "Velmora 3 UI";

// A gamma at or below zero, or NaN since the comparison then fails, counts as 1, so the power
// export never divides by a non-positive factor; gamma 2 gives 2, gamma -1 gives 1.
float GammaFactor(float gamma) { return gamma > 0.0f ? gamma : 1.0f; }

// Keeps the first failure. The next status is computed as an argument before Keep runs, so every
// later write is still attempted while the earliest error is the one returned.
QVStatus Keep(QVStatus status, QVStatus next) { return status != kQVNoErr ? status : next; }
// The tag writers return a count that is negative on failure; a negative count becomes that
// status, and zero or more becomes kQVNoErr.
QVStatus TagStatus(int32_t printed) { return printed < 0 ? QVStatus(printed) : kQVNoErr; }

// Four decimals, space separated: {1, 0.5, 2} is written as "1.0000 0.5000 2.0000".
QVStatus WriteTriple(FILE* stream, const char* name, const float v[3]) {
  char text[128];
  std::snprintf(text, sizeof text, "%1.4f %1.4f %1.4f", double(v[0]), double(v[1]), double(v[2]));
  return XMLWriteTextElement(stream, name, text);
}

// Writes the two header comments, then opens the elements from outside in and closes them in
// reverse, folding each write's status through Keep so the first failure is the result.
QVStatus WriteBody(FILE* stream, const VL_SettingsStruct* settings, const std::string& name, const char* mediaPath,
                   int32_t id) {
  ASCCDLValues v;
  ASCCDLFromSettings(settings, &v);
  char date[128], line[256];
  QVGetCurrentDateTimeAsCString(date, sizeof date, true, true);
  QVStatus status = XMLWriteString(stream, "<!-- Creator: Quorvane Velmora v3.0.14(309)   -->\n");
  std::snprintf(line, sizeof line, "<!-- Date:    %s         -->\n", date);
  status = Keep(status, XMLWriteString(stream, line));
  status = Keep(status, TagStatus(XMLWriteOpenTag(stream, "ColorDecisionList", "xmlns=\"urn:ASC:CDL:v1.01\"")));
  status = Keep(status, TagStatus(XMLWriteOpenTag(stream, "ColorDecision", "")));
  // MediaRef only for a non-empty path; the path is XML-escaped so a quote or ampersand in it
  // cannot break the ref attribute.
  if (mediaPath && *mediaPath) {
    std::string attribute = "ref=\"" + XMLEscapedText(mediaPath) + "\"";
    status = Keep(status, XMLWriteEmptyElement(stream, "MediaRef", attribute.c_str()));
  }
  // The correction's own name is its id, by which other tools select it.
  std::snprintf(line, sizeof line, "id=\"urn:QuorvaneVL:cdl:cc%08ld\"", long(id));
  // %08ld zero-pads the id to eight digits: id 100 gives "cc00000100".
  status = Keep(status, TagStatus(XMLWriteOpenTag(stream, "ColorCorrection", line)));
  status = Keep(status, TagStatus(XMLWriteOpenTag(stream, "SOPNode", "")));
  // The Description carries the name passed in, which WriteASCCDL gives as the file's own name.
  status = Keep(status, XMLWriteStringElement(stream, "Description", &name));
  status = Keep(status, WriteTriple(stream, "Slope", v.slope));
  status = Keep(status, WriteTriple(stream, "Offset", v.offset));
  status = Keep(status, WriteTriple(stream, "Power", v.power));
  status = Keep(status, TagStatus(XMLWriteCloseTag(stream, "SOPNode")));
  status = Keep(status, TagStatus(XMLWriteOpenTag(stream, "SatNode", "")));
  status = Keep(status, XMLWriteFloatElement(stream, "Saturation", v.saturation));
  status = Keep(status, TagStatus(XMLWriteCloseTag(stream, "SatNode")));
  status = Keep(status, TagStatus(XMLWriteCloseTag(stream, "ColorCorrection")));
  status = Keep(status, TagStatus(XMLWriteCloseTag(stream, "ColorDecision")));
  return Keep(status, TagStatus(XMLWriteCloseTag(stream, "ColorDecisionList")));
}

// Shows the reason after the "Invalid CDL - " prefix; a reason too long for the 160-byte buffer is
// cut short by snprintf.
void InvalidCDL(const char* reason) {
  char message[160];
  std::snprintf(message, sizeof message, "Invalid CDL - %s", reason);
  QVErrorAlert(kAlertTitle, message, 1);
}

// A value the field at that offset may hold.
bool InRange(size_t offset, float value) {
  // Needed because a field without a range entry accepts anything, so NaN or an infinity would
  // otherwise pass.
  if (!std::isfinite(value)) return false;
  const VLSettingsFieldRange* range = VL_FindSettingsFieldRange(uint32_t(offset));
  // No range entry means any finite value fits; otherwise both bounds are inclusive.
  return !range || (value >= range->min && value <= range->max);
}

// Exactly three finite numbers, nothing else but white space.
bool ParseTriple(const char* text, float out[3]) {
  if (!text) return false;
  size_t length = std::strlen(text), at = 0;
  for (int i = 0; i < 3; ++i) {
    size_t used = 0;
    // Each number is parsed from the current position, and used says how many characters it took.
    if (!XMLParseFloatPrefix(text + at, length - at, &out[i], &used) || !std::isfinite(out[i])) return false;
    at += used;
    // The first two numbers must be followed by a space, tab or line end, so "1,2,3" fails at the
    // comma.
    if (i < 2 && (at >= length || !std::strchr(" \t\r\n", text[at]))) return false;
  }
  // Only white space may follow the third number: "1 2 3 4" fails at the 4.
  for (; at < length; ++at)
    if (!std::strchr(" \t\r\n", text[at])) return false;
  return true;
}

// The offset of a channel field of the RGB master.
size_t ChannelOffset(int c, size_t field) {
  // The record offset of channel c's field, which keys the range table; c = 2 adds two
  // VL_ChannelControls sizes.
  return offsetof(VL_SettingsStruct, rgb) + offsetof(VL_PrimaryControls, channel) +
         size_t(c) * sizeof(VL_ChannelControls) + field;
}

// The element's three numbers into one field of the three RGB master
// channels (as reciprocals for the power), only when all three parse and
// fit the field's range; a reciprocal needs a number above zero.
bool TakeChannels(xmlNode* sop, const char* element, size_t field, bool reciprocal, VL_RGBControls* rgb) {
  // All three values are checked before any is stored, so a failure on the third channel leaves
  // the first two unchanged.
  float v[3];
  if (!ParseTriple(XMLDocGetElementText(sop, element), v)) return false;
  for (int c = 0; c < 3; ++c) {
    // Zero, negative or NaN power is refused before the reciprocal is taken.
    if (reciprocal && !(v[c] > 0.0f)) return false;
    // Undoes the export's reciprocal: power 0.5 becomes gamma 2.
    if (reciprocal) v[c] = 1.0f / v[c];
    // The range check applies to the converted gamma, not to the power in the file.
    if (!InRange(ChannelOffset(c, field), v[c])) return false;
  }
  for (int c = 0; c < 3; ++c)
    std::memcpy(reinterpret_cast<uint8_t*>(&rgb->channel[c]) + field, &v[c], sizeof(float));
  return true;
}

}  // namespace

void ASCCDLFromSettings(const VL_SettingsStruct* settings, ASCCDLValues* v) {
  // What renders: a section switched off exports as neutral.
  VL_SettingsStruct rendered;
  // Every value below comes from the rendered copy, never from the record itself.
  VL_RenderedSettings(settings, &rendered);
  const VL_HSLControls& hsl = rendered.hsl[kVLRangeMaster];
  const VL_RGBControls& rgb = rendered.rgb[kVLRangeMaster];
  for (int c = 0; c < 3; ++c) {
    // Gains multiply: HSL gain 1, RGB gain 1.2 and channel gain 0.5 give slope 0.6.
    v->slope[c] = hsl.gain * rgb.gain * rgb.channel[c].gain;
    v->offset[c] = hsl.pedestal + rgb.pedestal + rgb.channel[c].ped;
    // Gammas 2, 1 and 0 give factors 2, 1 and 1, so the power is 0.5.
    v->power[c] = 1.0f / (GammaFactor(hsl.gamma) * GammaFactor(rgb.gamma) * GammaFactor(rgb.channel[c].gamma));
  }
  // Saturation is held in percent: 100 exports as 1.0.
  v->saturation = hsl.saturation * 0.01f;
}

QVStatus WriteASCCDL(const VL_SettingsStruct* settings, const QVFileRef* folder, const std::string& name,
                     const char* mediaPath) {
  if (!settings || !folder) return kQVErrParam;
  char path[kQVMaxPath];
  // A path that cannot be joined, for example one too long for kQVMaxPath, fails before any file
  // is opened.
  if (!PLJoinPath(folder->path, name.c_str(), path, sizeof path)) return kQVErrParam;
  QVOutputFile file;
  QVStatus status = QVOutputFileOpen(path, &file);
  if (status != kQVNoErr) return status;
  // The indentation is saved because a failed write can stop partway through the nesting.
  const int32_t level = XMLIndentLevel();
  status = WriteBody(file.stream, settings, name, mediaPath, gPrefsSettings.cdlID);
  XMLSetIndentLevel(level);  // a failed file leaves the next one's indentation alone
  if (status != kQVNoErr) {
    // Abandoning discards the partial output, so no half-written file appears.
    QVOutputFileAbandon(&file);
    return status;
  }
  status = QVOutputFileCommit(&file);
  if (status != kQVNoErr) return status;
  // The id counts on only after a commit succeeds, so a failed save does not use up a number.
  ++gPrefsSettings.cdlID;
  // The file is written; its type codes are a courtesy the file system may not keep.
  QVIgnoreStatus(QVChangeTypeAndCreatorFromPath(path, kASCCDLCreator, kASCCDLFileType));
  return kQVNoErr;
}

QVStatus SaveASCCDL(const VL_SettingsStruct* settings, const char* mediaPath) {
  static const QVFileTypeListEntry kTypes[] = {
      {QVFourCC("TEXT"), ".cdl", "Color Decision Lists (*.cdl)", nullptr},
      {0, nullptr, nullptr, nullptr},
  };
  QVFileRef folder;
  std::string name;
  QVPutFileReply reply;
  // A cancelled or failed panel returns its status at once, and nothing is written.
  QVStatus status = QVPutFileSelection(&folder, &name, &reply, "Save ASC CDL", "Save", nullptr,
                                       int32_t(QVFourCC("Excd")), "cdl", "Untitled ASC CDL", kASCCDLCreator, kTypes,
                                       "Color Decision Lists (*.cdl)");
  if (status != kQVNoErr) return status;
  status = WriteASCCDL(settings, &folder, name, mediaPath);
  // The panel is completed whether or not the write succeeded.
  QVPutFileComplete(&reply);
  // Given every status, with the path built as folder, slash, name.
  UIReportSaveFailure(std::string(folder.path) + "/" + name, status);
  return status;
}

QVStatus ReadASCCDL(VL_SettingsStruct* settings, const QVFileRef* file) {
  if (!settings || !file) return kQVErrParam;
  // Read whole and without waiting: a named pipe, a folder or a device is
  // refused with the file's name and the reason.
  std::string bytes;
  // The read is capped at kXMLMaxDocumentBytes.
  if (const QVStatus status = PLReadFileContents(file->path, kXMLMaxDocumentBytes, &bytes); status != kQVNoErr) {
    QVErrorAlert(kAlertTitle, PLReadFailureText(file->path, status).c_str(), 1);
    return status;
  }
  xmlDoc* doc = XMLDocReadFromBytes(bytes.data(), bytes.size());
  if (!doc) {
    InvalidCDL("Not a readable XML document");
    return kQVErrParam;
  }
  const char* missing = nullptr;
  // Each search runs inside the element found before it, and the chain stops at the first one
  // missing.
  xmlNode* list = XMLDocFindElement(reinterpret_cast<xmlNode*>(doc), "ColorDecisionList", nullptr);
  xmlNode* correction = list ? XMLDocFindElement(list, "ColorCorrection", nullptr) : nullptr;
  xmlNode* sop = correction ? XMLDocFindElement(correction, "SOPNode", nullptr) : nullptr;
  // Names the outermost element of the chain that is missing.
  if (!list)
    missing = "Missing ColorDecisionList element";
  else if (!correction)
    missing = "Missing ColorCorrection element";
  else if (!sop)
    missing = "Missing SOPNode element";
  if (missing) {
    // The document is freed before the alert, on this exit as on every other.
    xmlFreeDoc(doc);
    InvalidCDL(missing);
    return kQVErrParam;
  }

  // Everything is checked into a copy; the record changes only at the end.
  VL_SettingsStruct result = *settings;
  // Values land in the copy's RGB master range; its overall gain, gamma and pedestal are not
  // touched.
  VL_RGBControls& rgb = result.rgb[kVLRangeMaster];
  bool took = TakeChannels(sop, "Slope", offsetof(VL_ChannelControls, gain), false, &rgb);
  // TakeChannels comes first in the ||, so every element is tried even after an earlier one was
  // taken; with took first, short-circuiting would skip it.
  took = TakeChannels(sop, "Offset", offsetof(VL_ChannelControls, ped), false, &rgb) || took;
  took = TakeChannels(sop, "Power", offsetof(VL_ChannelControls, gamma), true, &rgb) || took;
  // The RGB section and its master range are switched on only when at least one triple was taken.
  if (took) {
    result.rgbEnable = 1;
    rgb.enable = 1;
  }
  if (xmlNode* sat = XMLDocFindElement(correction, "SatNode", nullptr)) {
    float s[1];
    const char* text = XMLDocGetElementText(sat, "Saturation");
    size_t used = 0;
    // The Saturation text must be one number followed by white space only, so "1.2x" is refused.
    bool whole = text && XMLParseFloatPrefix(text, std::strlen(text), &s[0], &used) &&
                 std::strspn(text + used, " \t\r\n") == std::strlen(text + used);
    const size_t offset = offsetof(VL_SettingsStruct, hsl) + offsetof(VL_HSLControls, saturation);
    // The file value is scaled to percent before the range check: 1.2 becomes 120.
    if (whole && InRange(offset, s[0] * 100.0f)) {
      result.hsl[kVLRangeMaster].saturation = s[0] * 100.0f;
      result.hslEnable = 1;
      result.hslControlsEnable = 1;
      result.hsl[kVLRangeMaster].enable = 1;
      took = true;
    }
  }
  // Freed before the outcome, because nothing read later points into the document.
  xmlFreeDoc(doc);
  // With nothing taken, the caller's record stays exactly as it was.
  if (!took) {
    InvalidCDL("No usable Slope, Offset, Power or Saturation values");
    return kQVErrParam;
  }
  *settings = result;
  return kQVNoErr;
}

QVStatus LoadASCCDL(VL_SettingsStruct* settings, QVFileRef* chosen) {
  static const QVFileTypeListEntry kTypes[] = {
      {QVFourCC("TEXT"), ".cdl", "Color Decision List (*.cdl)", nullptr},
      {0, nullptr, nullptr, nullptr},
  };
  QVFileRef file;
  QVStatus status =
      QVGetFileSelectionSingle(&file, "Load ASC CDL", "Load", nullptr, int32_t(QVFourCC("Lmcd")), kTypes);
  if (status != kQVNoErr) return status;
  status = ReadASCCDL(settings, &file);
  // chosen is written only when the read succeeded.
  if (status == kQVNoErr && chosen) *chosen = file;
  return status;
}
