// The one table of 3D LUT exports, and the save operation they share.
#include "app/library/lut3d_internal.h"
#include "app/state/save_failure.h"
#include "platform/fourcc.h"
#include "settings/file_panels.h"

namespace {

using PlainWriter = QVStatus (*)(const VL_SettingsStruct*, const QVFileRef*, const std::string&, int32_t, QVFileRef*);

// Fits a writer that needs no bit depths or flavour to the table's writer signature; the format
// argument is dropped.
template <PlainWriter writer>
QVStatus Plain(const VL_SettingsStruct* settings, const QVFileRef* folder, const std::string& name, int32_t divisions,
               const LUT3DFormat&, QVFileRef* result) {
  return writer(settings, folder, name, divisions, result);
}

// Academy/ASC files also take the format's input and output bit depths.
QVStatus Academy(const VL_SettingsStruct* settings, const QVFileRef* folder, const std::string& name,
                 int32_t divisions, const LUT3DFormat& f, QVFileRef* result) {
  return WriteAcademyLUT(settings, folder, name, divisions, f.inputBits, f.outputBits, result);
}

// Every .3dl format shares this writer; the bit depths and the flavour from its row are what tell
// them apart.
QVStatus ThreeDL(const VL_SettingsStruct* settings, const QVFileRef* folder, const std::string& name,
                 int32_t divisions, const LUT3DFormat& f, QVFileRef* result) {
  return Write3dlLUT(settings, folder, name, divisions, f.inputBits, f.outputBits, f.flavour, result);
}

constexpr const char* kSaveTitle = "Save LUT File As";
constexpr const char* k3dlFilter = "3D LUTs (*.3dl)";

// Each row gives the command, a display name, the extension, the divisions, the writer, the
// default file name, the panel filter, the panel title, the input and output bits, and the
// flavour. Only Academy and the .3dl rows set bits (10 in, 12 out) and a flavour; every other row
// leaves them 0. Truelight writes 15 divisions and the rest 16. Each command appears in only one
// row, so a lookup by command is unambiguous.
const LUT3DFormat kFormats[] = {
    {QVFourCC("FElA"), "Academy/ASC XML", "lut", 16, Academy, "LUT_untitled_AcademyLUT", "Academy LUT (*.lut)",
     kSaveTitle, 10, 12, 0},
    {QVFourCC("FEaL"), "Lustre", "3dl", 16, ThreeDL, "LUT_Untitled_Lustre", k3dlFilter,
     "Save Lustre 3D LUT File As", 10, 12, 1},
    {QVFourCC("FEaF"), "Flame", "3dl", 16, ThreeDL, "LUT_Untitled_Flame", k3dlFilter, "Save Flame 3D LUT File As",
     10, 12, 2},
    {QVFourCC("FEaS"), "Smoke", "3dl", 16, ThreeDL, "LUT_Untitled_Smoke", k3dlFilter, "Save Smoke 3D LUT File As",
     10, 12, 3},
    {QVFourCC("FEaG"), "Autodesk", "3dl", 16, ThreeDL, "LUT_Untitled_Autodesk", k3dlFilter,
     "Save Autodesk 3D LUT File As", 10, 12, 4},
    {QVFourCC("FElH"), "HDLinkPro", "3dl", 16, ThreeDL, "LUT_Untitled_HDLinkPro", k3dlFilter,
     "Save HDLinkPro 3D LUT File As", 10, 12, 6},
    {QVFourCC("FElc"), "Cinetal", "a3d", 16, Plain<WriteCinetalLUT>, "LUT_Untitled_Cinetal",
     "Cinetal LUT Files (*.a3d)", kSaveTitle, 0, 0, 0},
    {QVFourCC("FElL"), "Thomson LUTher", "txt", 16, Plain<WriteLUTherLUT>, "LUT_Untitled_LUTher",
     "LUTher LUT Files (*.txt)", kSaveTitle, 0, 0, 0},
    {QVFourCC("FElG"), "Panavision GDP", "txt", 16, Plain<WritePanavisionGDPLUT>, "LUT_Untitled_PanaGDP",
     "Panavision GDP LUT Files (*.txt)", kSaveTitle, 0, 0, 0},
    {QVFourCC("FElP"), "Pogle", "m3d", 16, Plain<WritePogleLUT>, "LUT_Untitled_Pogle", "Pogle LUT Files (*.m3d)",
     kSaveTitle, 0, 0, 0},
    {QVFourCC("FElS"), "Scratch", "lut", 16, Plain<WriteScratchLUT>, "LUT_Untitled_Scratch", "LUT Files (*.lut)",
     kSaveTitle, 0, 0, 0},
    {QVFourCC("FElT"), "Truelight", "cube", 15, Plain<WriteTruelightCube>, "LUT_Untitled_Truelight",
     "Truelight Cube Files (*.cube)", "Save Truelight Cube File As", 0, 0, 0},
};

}  // namespace

// The count comes from the array's size, so adding a row needs no other change; count may be null.
const LUT3DFormat* LUT3DFormats(size_t* count) {
  if (count) *count = sizeof kFormats / sizeof kFormats[0];
  return kFormats;
}

// A linear search over the table that returns null when no row has the command.
const LUT3DFormat* LUT3DFormatForCommand(uint32_t commandID) {
  for (const LUT3DFormat& f : kFormats)
    if (f.command == commandID) return &f;
  return nullptr;
}

// result is passed on to the writer unchanged and may be null.
QVStatus LUT3DSave(const VL_SettingsStruct* settings, const LUT3DFormat& format, QVFileRef* result) {
  QVFileRef folder;
  std::string name;
  QVPutFileReply reply;
  // Each format remembers its own folder: the command is the panel's id.
  QVStatus status = QVPutFileSelection(&folder, &name, &reply, format.title, "Save", nullptr, int32_t(format.command),
                                       format.extension, format.defaultName, 0, nullptr, format.filter);
  // If the panel is cancelled or fails, nothing is written and nothing is reported.
  if (status != kQVNoErr) return status;
  status = format.writer(settings, &folder, name, format.divisions, format, result);
  // Runs whatever the writer returned, so the panel's reply is always completed once a name was
  // chosen.
  QVPutFileComplete(&reply);
  // The status goes with the full path to the failure report.
  UIReportSaveFailure(std::string(folder.path) + "/" + name, status);
  return status;
}

// An unknown command returns kQVErrParam without showing the panel.
QVStatus LUT3DExportCommand(uint32_t commandID, const VL_SettingsStruct* settings) {
  const LUT3DFormat* format = LUT3DFormatForCommand(commandID);
  return format ? LUT3DSave(settings, *format, nullptr) : kQVErrParam;
}
