// The external-preview library's connection over a session and the frame
// sent to it after every redraw.
#include "app/views/preview_outputs.h"
#include "app/views/preview_outputs_internal.h"
#include "app/views/views_context.h"
#include "platform/external_preview.h"
#include "settings/prefs.h"

namespace {

// The connection, and the access count when the program first found the
// library.
ViewsContext::ExternalPreview& Feed() { return ViewsCtx().externalPreview; }
VUZerEConnection& Connection() { return ViewsCtx().externalPreview.connection; }

void closeConnection() {
  // A close the library refuses leaves nothing for us to do: the record is cleared.
  QVIgnoreStatus(VUZerE_CloseGlowcastConnection(&Connection()));
  Connection() = VUZerEConnection{0, 0};
}

VUZerEPicture pictureOf(TKImage* image) {
  return VUZerEPicture{TKImagePixels(image), TKImageWidth(image), TKImageHeight(image), TKImageRowBytes(image)};
}

}  // namespace

bool ExternalPreviewAvailable() {
  const bool available = VUZerE_IsGlowcastAvailable();
  if (available && !Feed().countKept) {
    Feed().countKept = true;
    Feed().startCount = VUZerE_GetAccessCount();
  }
  return available;
}

bool ExternalPreviewConnected() { return Connection().connection != 0; }

void OpenExternalPreview() {
  // A connection kept over the last session gets its output back; otherwise
  // a new connection is opened.
  if (ExternalPreviewConnected())
    QVIgnoreStatus(VUZerE_OutputOn());  // an output that stays off shows nothing, as without the library
  else if (VUZerE_OpenGlowcastConnection(&Connection()) != 0)
    Connection() = VUZerEConnection{0, 0};
  OutputExternalPreviewFrame();
}

// The connection is kept for the next session, its output off, only while
// the library is still the chosen device and word 1 does not ask for a
// close; a device changed away closes it, so no frame reaches it after.
void CloseExternalPreview() {
  if (!ExternalPreviewConnected()) return;
  if (Connection().word1 < 1 && gPrefsSettings.externalPreviewDevice == kPreviewDeviceExternal)
    QVIgnoreStatus(VUZerE_OutputOff());  // the connection stays for the next session either way
  else
    closeConnection();
}

// At quit every connection still open is closed, kept or not (the library
// counted no other user at start-up, or this one keeps it).
void ExternalPreviewQuit() {
  if (ExternalPreviewConnected()) closeConnection();
}

void OutputExternalPreviewFrame() {
  if (!ExternalPreviewConnected()) return;
  TKImage* picture = PreviewViewPicture();
  VUZerERect bounds{0, 0, 0, 0};
  VUZerE_GetPreviewBounds(&Connection(), &bounds);
  const int32_t width = int32_t(bounds.right) - bounds.left, height = int32_t(bounds.bottom) - bounds.top;
  // No bounds given, or empty ones: no frame this time.
  if (!picture || width <= 0 || height <= 0) return;
  TKImage* temporary = TKImageCreate(width, height);
  if (!temporary) return;
  VUZerEPicture source = pictureOf(picture);
  VUZerEPicture destination = pictureOf(temporary);
  // Each step the library refuses leaves the picture as the step before made it.
  QVIgnoreStatus(VUZerE_DoImageScaling(&Connection(), &source, &destination));
  QVIgnoreStatus(VUZerE_DisplayTestInstruments(source.pixels, source.height, source.width, source.rowBytes,
                                               &Connection(), &destination));
  QVIgnoreStatus(VUZerE_DisplayOverlays(&Connection(), &destination));
  QVIgnoreStatus(VUZerE_OutputGWorld(&Connection(), &destination));
  QVIgnoreStatus(VUZerE_SetLastOutput(&Connection(), 10));
  TKImageDispose(temporary);
}
