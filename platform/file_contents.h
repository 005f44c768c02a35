// Whole-file reading and replacing for the small files the programs keep:
// presets, curves, LUTs, preference domains. A replaced file is never left
// half written: the new contents go to a temporary file beside it, every
// write, the fsync and the close are checked, and only then is the temporary
// file renamed over the old one (and the folder synchronised).
#pragma once

#include <cstddef>
#include <string>

#include "platform/status.h"

// Temporary files are named ".velmora-<file>.tmp-XXXXXX" beside the file
// they replace (six letters or digits in place of the X's), and carry a mark
// naming that file, so that a clean-up removes only files it can prove are
// ours.
constexpr const char* kPLTempFilePrefix = ".velmora-";
constexpr const char* kPLTempFileMark = ".tmp-";

// Opens a file named from outside (by the user, a script, a project) for
// reading, taking only a regular file and never waiting: the open itself
// does not block (a named pipe with no writer would hold it for ever), the
// kind is judged on the open descriptor, and only then are its reads made
// blocking again. The descriptor (close-on-exec), or -1 with *status:
// kQVErrFileNotFound, kQVErrNotAFile for a folder, named pipe, device or
// socket, or the status of the call that failed.
int PLOpenRegularFile(const char* path, QVStatus* status);
// The same check for a reader that opens the file by name itself (FFmpeg):
// kQVNoErr when the path names a regular file, else the status above.
QVStatus PLCheckRegularFile(const char* path);
// The reason of a failed PLOpenRegularFile or PLReadFileContents in words
// ("no such file", "not a regular file (...)", "permission denied", ...).
const char* PLReadFailureReason(QVStatus status);
// "Cannot open "<path>": <reason> (error <status>)", for an alert.
std::string PLReadFailureText(const char* path, QVStatus status);

// The whole file in out, opened as PLOpenRegularFile opens it.
// kQVErrFileNotFound when it does not exist, kQVErrNotAFile when it is not a
// regular file, kQVErrParam when it is larger than maxBytes, another status
// when it cannot be read; out is then empty.
QVStatus PLReadFileContents(const char* path, size_t maxBytes, std::string* out);

// A replacement being written: a new file with a unique name beside the file
// it will replace (".velmora-<file>.tmp-XXXXXX"), made exclusively, so a
// link planted under any name is never followed, marked (an extended
// attribute naming the file it replaces) and locked while it is written, so
// that PLRemoveLeftReplacements tells a live writer's file from one left by a
// writer that was killed, and either from a file of the user's.
struct PLReplacement {
  int fd = -1;        // write the new contents here
  std::string temp;   // the temporary file's path
  std::string path;   // the file it replaces
  unsigned mode = 0666;
  int folder = -1;    // the folder's descriptor when made by PLBeginReplacementIn (not owned)
};
// The user's file-creation mask (umask), read without changing it.
unsigned PLFileCreationMask();
// Makes the temporary file for `path`; the new file will have `mode` less
// the file-creation mask, as a file open() makes would: 0666 for an ordinary
// file, 0600 for one private to the user. On failure of this and of
// PLCommitReplacement, errno tells the system's reason.
QVStatus PLBeginReplacement(const char* path, unsigned mode, PLReplacement* r);
// The same inside the folder open on `folder` (a descriptor the caller
// holds open until the commit): the temporary file is made and renamed by
// name within that folder, so a folder swapped for another, or for a link,
// after it was opened can't redirect the file. `path` names the file in
// messages; its last name is the file's name in the folder.
QVStatus PLBeginReplacementIn(int folder, const char* path, unsigned mode, PLReplacement* r);
// Gives the temporary file its mode, syncs and closes it and renames it over
// the file (then syncs the folder). On failure the temporary file is removed
// and the old file is untouched.
QVStatus PLCommitReplacement(PLReplacement* r);
// Closes and removes the temporary file.
void PLAbandonReplacement(PLReplacement* r);
// Removes the temporary files beside `path` that writers which were killed
// left behind: only a regular file of this user with our name and our mark
// for that file, which no live writer holds. Files of the user's that are
// merely named alike, links and a live writer's file stay.
void PLRemoveLeftReplacements(const char* path);
// The same for every file of the folder, whatever file each was to replace.
// Writers that put files into a folder call it before they start, so that
// what an earlier, killed run left there goes.
void PLRemoveLeftReplacementsIn(const char* folder);

// Puts the bytes in place of the file at path, which then has the given mode
// less the file-creation mask (0666 unless said; 0600 for a file private to
// the user). On failure the old file is untouched and no temporary file
// remains.
QVStatus PLReplaceFileContents(const char* path, const void* bytes, size_t length, unsigned mode = 0666);
// The same, with the error number of the call that failed in *err (0 when
// none did), for callers that map it their own way.
QVStatus PLReplaceFileContentsReportingErrno(const char* path, const void* bytes, size_t length, unsigned mode,
                                             int* err);
// The same within the folder open on `folder` (see PLBeginReplacementIn);
// a negative `folder` writes by path as above.
QVStatus PLReplaceFileContentsIn(int folder, const char* path, const void* bytes, size_t length, unsigned mode,
                                 int* err);
