/*
 * Wraps SysV shared memory. It creates a segment exclusively under a key with mode 0600, opens one
 * by key, describes it, judges whether only this user can reach it, and attaches, detaches and
 * removes it. Each call turns the errno of shmget, shmctl or shmat into a QVStatus code or a null
 * address. PLShmStat asks shmctl first and, when read access is denied, parses the system's
 * segment table through PLShmInfoFromTable, so both paths fill the same PLShmInfo fields. A caller
 * opens or creates a segment, then stats it and checks PLShmIsPrivateToUser before attaching.
 */
#include "platform/shared_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

QVStatus PLShmCreate(int32_t key, size_t size, int32_t* id) {
  if (!id || size == 0) return kQVErrParam;
  // IPC_EXCL makes shmget fail with EEXIST instead of returning a segment that already has this
  // key, and that failure becomes kQVErrDuplicate.
  int result = shmget(key_t(key), size, IPC_CREAT | IPC_EXCL | 0600);
  if (result < 0) {
    if (errno == EEXIST) return kQVErrDuplicate;
    // EINVAL, ENOMEM and ENOSPC here concern the requested size or the system's limits on
    // segments, so all three map to kQVErrMemory.
    if (errno == EINVAL || errno == ENOMEM || errno == ENOSPC) return kQVErrMemory;
    return kQVErrIO;
  }
  *id = result;
  return kQVNoErr;
}

QVStatus PLShmOpen(int32_t key, int32_t* id) {
  if (!id) return kQVErrParam;
  // A size of 0 with no flags only looks up an existing segment: nothing is created and no size is
  // checked.
  int result = shmget(key_t(key), 0, 0);
  if (result < 0) return errno == ENOENT ? kQVErrFileNotFound : kQVErrIO;
  *id = result;
  return kQVNoErr;
}

namespace {

// The system's table of segments, as text.
std::string segmentTable() {
  std::string text;
  const int fd = open("/proc/sysvipc/shm", O_RDONLY | O_CLOEXEC);
  // An unreadable table gives empty text, which PLShmInfoFromTable answers with
  // kQVErrFileNotFound.
  if (fd < 0) return text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // The cap is checked before each append, so the text can pass 16 MiB by up to one 64 KiB
    // chunk. The next read then ends the loop, as end of file or an error other than EINTR does.
    if (n > 0 && text.size() < (size_t(16) << 20)) {
      text.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  close(fd);
  return text;
}

// A whole field of decimal (or, with base 8, octal) digits.
bool number(const std::string& field, int base, uint64_t* value) {
  // An empty field, or one longer than 20 characters, is refused before any digit is looked at.
  if (field.empty() || field.size() > 20) return false;
  uint64_t v = 0;
  for (char c : field) {
    const int d = c - '0';
    // A minus sign or any other non-digit falls outside 0..base-1, so negative fields are refused.
    // This is why the signed key in field 0 is never parsed.
    if (d < 0 || d >= base) return false;
    // This keeps v*base+d within UINT64_MAX. For example, base 10, v 1844674407370955161 and d 6
    // exceeds (UINT64_MAX-6)/10 = 1844674407370955160, so it is refused.
    if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return false;
    v = v * uint64_t(base) + uint64_t(d);
  }
  *value = v;
  return true;
}

}  // namespace

QVStatus PLShmInfoFromTable(const std::string& table, int32_t id, PLShmInfo* info) {
  if (!info) return kQVErrParam;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string field[14];
    int count = 0;
    while (count < 14 && words >> field[count]) ++count;
    // The heading line also has 14 fields or more, but its "shmid" text fails number() below, so
    // the row is skipped.
    if (count < 14) continue;
    // key (signed), shmid, perms (octal), size, cpid, lpid, nattch, uid, gid, cuid, cgid, atime, dtime, ctime.
    uint64_t v[14] = {};
    bool ok = number(field[1], 10, &v[1]) && number(field[2], 8, &v[2]);
    for (int i = 3; ok && i < 14; ++i) ok = number(field[i], 10, &v[i]);
    // A row counts only when its shmid equals id taken as unsigned 32 bits and id is not negative.
    // A row whose values would not fit their PLShmInfo fields is skipped rather than truncated.
    if (!ok || v[1] != uint64_t(uint32_t(id)) || id < 0 || v[4] > INT32_MAX || v[7] > UINT32_MAX ||
        v[9] > UINT32_MAX || v[13] > uint64_t(INT64_MAX))
      continue;
    info->size = size_t(v[3]);
    info->creatorPID = int32_t(v[4]);
    // The attach count is clamped to UINT32_MAX rather than rejected.
    info->attachCount = uint32_t(std::min<uint64_t>(v[6], UINT32_MAX));
    info->ownerUID = uint32_t(v[7]);
    info->creatorUID = uint32_t(v[9]);
    info->mode = uint32_t(v[2] & 0777);
    info->createdTime = int64_t(v[13]);
    info->removed = (v[2] & SHM_DEST) != 0;
    return kQVNoErr;
  }
  return kQVErrFileNotFound;
}

QVStatus PLShmStat(int32_t id, PLShmInfo* info) {
  if (!info) return kQVErrParam;
  struct shmid_ds ds {};
  if (shmctl(id, IPC_STAT, &ds) != 0) {
    // IPC_STAT needs read permission, so EACCES falls back to the table. Any failure there, even a
    // row not found, is reported as kQVErrIO.
    if (errno == EACCES) return PLShmInfoFromTable(segmentTable(), id, info) == kQVNoErr ? kQVNoErr : kQVErrIO;
    return errno == EINVAL || errno == EIDRM ? kQVErrFileNotFound : kQVErrIO;
  }
  info->size = ds.shm_segsz;
  info->ownerUID = ds.shm_perm.uid;
  info->creatorUID = ds.shm_perm.cuid;
  info->creatorPID = ds.shm_cpid;
  info->attachCount = uint32_t(ds.shm_nattch);
  info->mode = ds.shm_perm.mode & 0777;
  info->createdTime = int64_t(ds.shm_ctime);
  info->removed = (ds.shm_perm.mode & SHM_DEST) != 0;
  return kQVNoErr;
}

bool PLShmIsPrivateToUser(const PLShmInfo& info, std::string* reason) {
  const uint32_t self = uint32_t(geteuid());
  // The creator is named first: an owner set to this user hides nothing.
  const uint32_t other = info.creatorUID != self ? info.creatorUID : info.ownerUID;
  char text[80];
  if (other != self)
    std::snprintf(text, sizeof text, "belongs to another user (user id %u)", unsigned(other));
  else if ((info.mode & 077) != 0)
    std::snprintf(text, sizeof text, "is open to other users (mode %04o)", unsigned(info.mode & 0777));
  else
    return true;
  if (reason) *reason = text;
  return false;
}

void* PLShmAttach(int32_t id) {
  void* address = shmat(id, nullptr, SHM_RND);
  // shmat reports failure as (void*)-1, which is returned as null.
  return address == reinterpret_cast<void*>(-1) ? nullptr : address;
}

void PLShmDetach(void* address) {
  if (address) shmdt(address);
}

QVStatus PLShmRemove(int32_t id) {
  if (shmctl(id, IPC_RMID, nullptr) != 0) return errno == EINVAL || errno == EIDRM ? kQVErrFileNotFound : kQVErrIO;
  return kQVNoErr;
}

QVStatus PLShmRemoveKey(int32_t key) {
  int32_t id = 0;
  QVStatus status = PLShmOpen(key, &id);
  // A nonzero status from the lookup, such as kQVErrFileNotFound, is returned as it is, because
  // QVStatus converts to its int32_t code.
  return status ? status : PLShmRemove(id);
}
