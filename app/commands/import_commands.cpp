// File > Import Media. Each kind of import is a row: the panel's title, the
// kinds of file it offers and how the media library opens the choice.
#include "app/commands/import_commands.h"

#include <string>

#include "app/commands/media_services.h"
#include "app/library/reference_images.h"
#include "media/media_file.h"
#include "settings/file_panels.h"
#include "support/alerts.h"

namespace {

struct ImportKind {
  uint32_t command;
  const char* title;
  uint32_t dialogID;
  const QVFileTypeListEntry* types;
  uint8_t openMode;
};

const QVFileTypeListEntry kImages[] = {
    {QVFourCC("????"), ".*", "Images", nullptr},
    {0, nullptr, nullptr, nullptr},
};
// A movie is known by what the file holds, whatever its name: every file is
// offered.
const QVFileTypeListEntry kMovies[] = {
    {QVFourCC("????"), ".*", "Movies", nullptr},
    {0, nullptr, nullptr, nullptr},
};

// A single image is taken alone even when numbered siblings lie beside it;
// a sequence is the whole numbered run around the chosen frame.
const ImportKind kKinds[] = {
    {kAppCmdImportImage, "Import Image", QVFourCC("LdFi"), kImages, kQVMediaOpenSingleImage},
    {kAppCmdImportSequence, "Import Image Sequence", QVFourCC("LdSq"), kImages, 0},
    {kAppCmdImportMovie, "Import Movie", QVFourCC("LdMv"), kMovies, 0},
};

}  // namespace

QVStatus ImportMediaCommand(uint32_t command) {
  const ImportKind* kind = nullptr;
  for (const ImportKind& k : kKinds)
    if (k.command == command) kind = &k;
  if (!kind) return kQVErrParam;
  QVFileRef file;
  if (QVStatus status =
          QVGetFileSelectionSingle(&file, kind->title, "Import", nullptr, int32_t(kind->dialogID), kind->types))
    return status;
  const QVStatus status = MediaLoadSourceFile(file.path, kind->openMode);
  if (status != kQVNoErr)
    QVErrorAlert2("Velmora 3 UI", ImageLoadFailureText(file.path, " as the source", status), 1);
  return status;
}
