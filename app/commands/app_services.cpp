// The services the commands reach in the library and the media subsystems,
// as they stand until those subsystems put theirs in force. Each answers
// with an alert that names the feature, so a person who chooses a command
// the running program has no service for learns why nothing happened.
#include <cstdio>

#include "app/commands/app_commands.h"
#include "app/commands/commands_context.h"
#include "app/window/preferences_dialog.h"
#include "settings/prefs.h"
#include "support/alerts.h"

namespace {

constexpr const char* kTitle = "Velmora 3 UI";

QVStatus saveUserPresetAbsent(const VL_SettingsStruct*) {
  return AppServiceNotAvailable("Saving a user preset into the gallery");
}
void nothing() {}
QVStatus loadCDLAbsent(VL_SettingsStruct*) { return AppServiceNotAvailable("Loading ASC CDL files"); }
QVStatus saveCDLAbsent(const VL_SettingsStruct*) { return AppServiceNotAvailable("Saving ASC CDL files"); }
QVStatus export3DLUTAbsent(uint32_t, const VL_SettingsStruct*) { return AppServiceNotAvailable("3D LUT export"); }
QVStatus referenceImageAbsent(TKImage*, const char*) { return AppServiceNotAvailable("Saving reference images"); }
QVStatus chartAbsent(uint32_t) { return AppServiceNotAvailable("Grey-step chart matching"); }
bool noVideoOutput() { return false; }
bool noHostClip(QVOutputClip*) { return false; }
bool preferencesAbsent(int32_t*) {
  QVIgnoreStatus(AppServiceNotAvailable("The Preferences dialog"));
  return false;
}
bool runPreferences(int32_t* lastTab) { return RunPreferencesDialog(&gPrefsSettings, lastTab); }

const AppCommandServices kAbsent = {
    saveUserPresetAbsent, nothing,         nothing,          loadCDLAbsent,
    saveCDLAbsent,        export3DLUTAbsent, referenceImageAbsent, chartAbsent,
    nullptr,              nullptr,         preferencesAbsent, noVideoOutput,
    noHostClip,
};

}  // namespace

AppCommandServices AppInitialServices() {
  AppCommandServices services = kAbsent;
  services.runPreferencesDialog = runPreferences;
  return services;
}

AppCommandServices& AppServices() { return CommandsCtx().services; }
void AppResetServices() { CommandsCtx().services = AppInitialServices(); }
const AppCommandServices& AppAbsentServices() { return kAbsent; }

QVStatus AppServiceNotAvailable(const char* feature) {
  char message[256];
  std::snprintf(message, sizeof message, "%s is not available in this version of Velmora.", feature);
  QVErrorAlert(kTitle, message, 1);
  return kQVErrUnimplemented;
}
