// Files written through a memory stream and put in place whole.
#include "support/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_contents.h"
#include "support/alerts.h"

namespace {

struct ErrnoStatus {
  int err;
  QVStatus status;
};

constexpr ErrnoStatus kErrnoStatuses[] = {
    {ENOENT, -43}, {EIO, -36},     {ENOMEM, -108},  {EACCES, -54}, {EPERM, -54}, {EBUSY, -47},
    {ETXTBSY, -47}, {EEXIST, -48}, {ENODEV, -21},   {ENOTDIR, -1407}, {EISDIR, -1302},
    {EINVAL, -57}, {ENFILE, -42},  {EFBIG, -1310},  {ENOSPC, -34}, {EDQUOT, -34}, {EROFS, -46},
};

struct Reason {
  QVStatus status;
  const char* text;
};

constexpr Reason kReasons[] = {
    {-43, "the folder does not exist"},     {-54, "permission denied"},
    {-34, "disk full"},                     {-1310, "the file is too large"},
    {-1302, "a folder of that name is in the way"}, {-1407, "a file stands where a folder is needed"},
    {-46, "the disk is read-only"},         {-47, "the file is busy"},
    {-108, "not enough memory"},            {-36, "an input/output error"},
    {-42, "too many files are open"},       {-50, "bad name or value"},
};

}  // namespace

std::string QVWriteFailureText(const char* path, QVStatus status) {
  std::string text = "the file could not be written";
  for (const Reason& r : kReasons)
    if (r.status == status) text = r.text;
  struct stat st;
  // A folder, or one it would be made in, that is there but is none (a
  // file, a named pipe, a device): not a missing folder. The nearest of
  // the path's folders that is there is the one named.
  if (status == -43 && path) {
    std::string folder = path;
    for (;;) {
      const size_t slash = folder.find_last_of('/');
      folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
      if (stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
          text = "\"" + folder + "\" is not a folder (a file, named pipe, device or socket stands there)";
        break;
      }
      if ((errno != ENOENT && errno != ENOTDIR) || slash == std::string::npos || slash == 0) break;
    }
  }
  // Refused where a name of another user's stands (a link or file in a
  // shared folder that keeps each user's names their own): say whose.
  if (status == -54 && path && lstat(path, &st) == 0 && st.st_uid != geteuid())
    text = std::string("the name is taken by ") + (S_ISLNK(st.st_mode) ? "a link" : "a file") +
           " of another user (user id " + std::to_string(st.st_uid) + "), which may not be replaced";
  return std::string("Cannot save \"") + (path ? path : "") + "\": " + text + " (error " + std::to_string(status) + ")";
}

void QVWriteFailureAlert(const char* title, const char* path, QVStatus status) {
  QVErrorAlert(title, QVWriteFailureText(path, status).c_str(), 1);
}

QVStatus QVStatusFromWriteErrno(int err) {
  for (const ErrnoStatus& row : kErrnoStatuses)
    if (row.err == err) return row.status;
  return kQVErrParam;
}

QVStatus QVOutputFileOpen(const char* path, QVOutputFile* file) {
  if (!file) return kQVErrParam;
  *file = QVOutputFile{};
  if (!path || !*path) return kQVErrParam;
  file->path = path;
  file->stream = open_memstream(&file->bytes, &file->size);
  return file->stream ? kQVNoErr : kQVErrMemory;
}

void QVOutputFileAbandon(QVOutputFile* file) {
  if (!file) return;
  if (file->stream) std::fclose(file->stream);
  std::free(file->bytes);
  file->stream = nullptr;
  file->bytes = nullptr;
  file->size = 0;
}

QVStatus QVOutputFileCommit(QVOutputFile* file) {
  if (!file || !file->stream) return kQVErrParam;
  bool streamFailed = std::ferror(file->stream) != 0;
  if (std::fclose(file->stream) != 0) streamFailed = true;
  file->stream = nullptr;
  if (streamFailed) {
    QVOutputFileAbandon(file);
    return QVStatusFromWriteErrno(ENOMEM);  // a memory stream fails only for want of memory
  }
  int err = 0;
  QVStatus status = PLReplaceFileContentsReportingErrno(file->path.c_str(), file->bytes, file->size, 0666, &err);
  if (status != kQVNoErr) status = QVStatusFromWriteErrno(err ? err : EIO);
  QVOutputFileAbandon(file);
  return status;
}
