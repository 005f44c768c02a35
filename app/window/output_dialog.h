// The dialog that starts an output job: the output's format (a movie or a
// device movie; a DPX, JPEG or TIFF sequence), its size and how the picture
// meets it, and by format the codec, frame rate and data rate of a movie or
// the encoding and codes of DPX frames.
#pragma once

#include <cstdint>
#include <string>

struct TKControl;
struct TKMenu;
struct TKWindow;

constexpr int32_t kOutputFormatMenuID = 221;
constexpr int32_t kOutputCodecMenuID = 222;
constexpr int32_t kOutputScaleMenuID = 223;
constexpr int32_t kOutputRateMenuID = 224;
constexpr int32_t kOutputEncodingMenuID = 225;

struct OutputDialogChoice {
  uint32_t format;  // kQVOutputMovie ... kQVOutputTIFFSequence
  uint32_t codec;   // movies: kQVCodecJPEG, kQVCodecProRes422 or kQVCodecH264
  // The output's size, 0 x 0 for the source's; filling it (the picture cut
  // to it) or fitted inside it (black around), proportions kept either way.
  uint32_t width = 0, height = 0;
  bool fill = false;
  // Movies: the frame rate (whole frames a second, over 1.001 with
  // dropRate; 0 the source's) and the average data rate in bytes a second
  // (0 the codec's choice; H.264 and the device movie use it).
  uint32_t frameRate = 0;
  bool dropRate = false;
  uint32_t dataRate = 0;
  // DPX frames: logarithmic (printing density) or linear, the codes of
  // white and black, and the gamma (the gamma multiplier when logarithmic).
  bool dpxLogarithmic = false;
  uint32_t dpxWhite = 1023, dpxBlack = 0;
  float dpxGamma = 1.0f;
};

struct OutputDialog {
  TKWindow* window = nullptr;
  TKMenu* formatMenu = nullptr;
  TKMenu* codecMenu = nullptr;
  TKMenu* scaleMenu = nullptr;
  TKMenu* rateMenu = nullptr;
  TKMenu* encodingMenu = nullptr;
  TKControl* format = nullptr;
  TKControl* codec = nullptr;  // movies only
  TKControl* width = nullptr;
  TKControl* height = nullptr;
  TKControl* scale = nullptr;
  TKControl* rate = nullptr;      // movies only
  TKControl* dataRate = nullptr;  // movies only: megabits a second
  TKControl* encoding = nullptr;  // sequences only
  TKControl* white = nullptr;
  TKControl* black = nullptr;
  TKControl* gamma = nullptr;
  TKControl* problem = nullptr;  // says why Render does not start
  TKControl* ok = nullptr;
  TKControl* cancel = nullptr;
};

// Runs the modal dialog for a movie (movie true) or an image sequence of a
// source of sourceWidth x sourceHeight, starting from *choice (a format of
// the other family starts from the family's first). True with the choice
// on Render, false on Cancel. Render with a field that cannot be taken
// (a size outside 16 to 16,384, an odd size for a movie, codes out of
// order) keeps the dialog open and says why in it.
bool RunOutputDialog(bool movie, uint32_t sourceWidth, uint32_t sourceHeight, OutputDialogChoice* choice);

// The choice the dialog's fields give; empty *problem when they can be taken.
OutputDialogChoice OutputDialogRead(const OutputDialog& dialog, bool movie, uint32_t sourceWidth,
                                    uint32_t sourceHeight, std::string* problem);

// Called with the dialog just before its modal loop starts (tests choose
// there); null removes it.
void SetOutputDialogOpenedHook(void (*hook)(OutputDialog* dialog));
