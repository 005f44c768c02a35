// The preset save and load commands: the panels, then the file.
#include <cstring>
#include <memory>
#include <new>

#include "platform/fourcc.h"
#include "settings/file_panels.h"
#include "settings/preset_file.h"

namespace {

// Each type list holds the one preset type and ends with an all-null entry.
const QVFileTypeListEntry kSaveTypes[] = {
    {kCCPresetFileType, ".vlpreset", "Velmora Preset (*.vlpreset)", nullptr},
    {0, nullptr, nullptr, nullptr},
};
const QVFileTypeListEntry kLoadTypes[] = {
    {kCCPresetFileType, ".vlpreset", "Settings", nullptr},
    {0, nullptr, nullptr, nullptr},
};

}  // namespace

QVStatus CCSaveCurrentSettings(const VL_SettingsStruct* settings, std::string* path) {
  if (!settings) return kQVErrParam;
  QVFileRef folder;
  std::string name;
  QVPutFileReply reply;
  QVStatus status = QVPutFileSelection(&folder, &name, &reply, "Save Correction Settings As", "Save", nullptr,
                                       int32_t(QVFourCC("SvSt")), kCCPresetExtension, "untitled preset",
                                       0, kSaveTypes);
  if (status != kQVNoErr) return status;
  // The path is filled in before the write, so the caller has it to name in a failure report even
  // when the save fails.
  if (path) *path = std::string(folder.path) + "/" + name;
  status = CCSaveSettingsToRefAndString(&folder, name, settings);
  // The put-file reply is completed after the write whatever its result; the write's status is
  // what is returned.
  QVPutFileComplete(&reply);
  return status;
}

QVStatus CCLoadCurrentSettings(VL_SettingsStruct* settings) {
  if (!settings) return kQVErrParam;
  QVFileRef file;
  QVStatus status = QVGetFileSelectionSingle(&file, "Load Correction Settings", "Load", nullptr,
                                             int32_t(QVFourCC("LdSt")), kLoadTypes);
  if (status != kQVNoErr) return status;
  // The file is read into a separate zeroed record set to defaults, so blocks the file lacks keep
  // their defaults and a rejected or unreadable file never touches the caller's record.
  std::unique_ptr<VL_SettingsStruct> loaded(new (std::nothrow) VL_SettingsStruct);
  if (!loaded) return kQVErrMemory;
  std::memset(loaded.get(), 0, sizeof *loaded);
  VL_SetDefaultControlValues(loaded.get(), kVLMaskAll);
  status = CCLoadSettingsFromRef(&file, loaded.get());
  // Copied over the caller's record only on kQVNoErr.
  if (status == kQVNoErr) std::memcpy(settings, loaded.get(), sizeof *settings);
  return status;
}
