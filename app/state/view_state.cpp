/*
 * Binds each name of the working correction, the frames, the pictures and the view selections to
 * its member of gUIState. The frame and picture pointers are members of the state object, and
 * these references only give shared access to them.
 */
#include "app/state/view_state.h"

#include "app/state/app_state.h"

// The names of the state the panes and controls use, in the state object.
VL_SettingsStruct& gUISettings = gUIState.settings;
VL_SettingsStruct& gUIDefaultSettings = gUIState.defaultSettings;

FBFrameStruct*& gSourceFrame = gUIState.sourceFrame;
FBFrameStruct*& gResultFrame = gUIState.resultFrame;
FBFrameStruct*& gReferenceFrame = gUIState.referenceFrame;
// A reference to the vector itself, so clearing or resizing it through this name changes the
// state's member.
std::vector<float>& gSourceAlpha = gUIState.sourceAlpha;

TKImage*& gResultGWorld = gUIState.resultPicture;
TKImage*& gSourceGWorld = gUIState.sourcePicture;
TKImage*& gReferenceGWorld = gUIState.referencePicture;
TKImage*& gSplitGWorld = gUIState.splitPicture;
TKImage*& gSplitMaskGWorld = gUIState.splitMaskPicture;
TKImage*& gSecondaryGWorld = gUIState.secondaryPicture;

ImageViewMode& gImageViewMode = gUIState.imageViewMode;
AnalysisPaneKind& gAnalysisPaneKind = gUIState.analysisPaneKind;
int32_t& gCorrectionTab = gUIState.correctionTab;
int32_t& gLevelsChannel = gUIState.levelsChannel;
int32_t& gPaneLayout = gUIState.paneLayout;
TKControl*& gCurrentImagePane = gUIState.currentImagePane;
bool& gUpdatesSuspended = gUIState.updatesSuspended;
