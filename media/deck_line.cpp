// Opening and closing the deck's serial line.

#include "media/deck_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QVMediaErr Refuse(const char* path, const char* reason, char* why, size_t whySize) {
  if (why && whySize) std::snprintf(why, whySize, "%s: %s", path, reason);
  return QVMediaErr_UnableToOpenDevice;
}

// A line takes what settings it can and keeps the rest as they were (a
// pseudo-terminal has no parity, say); a request of which nothing could be
// taken fails with EINVAL, as on a line opened before, whose settings
// already hold. The line is fit when what the bytes themselves depend on
// holds: raw, eight bits, reads that never wait.
bool HoldsWhatBytesNeed(int fd, const termios& wanted) {
  if (errno != EINVAL) return false;
  termios now;
  if (tcgetattr(fd, &now) != 0) {
    errno = EINVAL;
    return false;
  }
  const tcflag_t kBytes = CSIZE | CREAD | CLOCAL;
  const bool holds = now.c_iflag == wanted.c_iflag && now.c_oflag == wanted.c_oflag &&
                     now.c_lflag == wanted.c_lflag && (now.c_cflag & kBytes) == (wanted.c_cflag & kBytes) &&
                     now.c_cc[VMIN] == wanted.c_cc[VMIN] && now.c_cc[VTIME] == wanted.c_cc[VTIME];
  errno = EINVAL;
  return holds;
}

}  // namespace

QVMediaErr DeckOpenLine(const char* path, DeckConnection* deck, char* why, size_t whySize) {
  if (why && whySize) why[0] = '\0';
  if (!deck) return QVMediaErr_ParameterError;
  *deck = DeckConnection{0, -1};
  if (!path || !*path) {
    if (why && whySize) std::snprintf(why, whySize, "no serial line was named");
    return QVMediaErr_NoSerialPortsFound;
  }
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Refuse(path, std::strerror(errno), why, whySize);
  termios t;
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
    close(fd);
    return Refuse(path, "not a serial line", why, whySize);
  }
  cfmakeraw(&t);
  t.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, B38400) != 0 || cfsetospeed(&t, B38400) != 0 ||
      (tcsetattr(fd, TCSANOW, &t) != 0 && !HoldsWhatBytesNeed(fd, t))) {
    const int error = errno;
    close(fd);
    return Refuse(path, std::strerror(error), why, whySize);
  }
  tcflush(fd, TCIOFLUSH);
  *deck = DeckConnection{1, fd};
  return QVMediaErr_NoErr;
}

void DeckCloseLine(DeckConnection* deck) {
  if (!deck || deck->opener != 1 || deck->fd < 0) return;
  close(deck->fd);
  *deck = DeckConnection{0, -1};
}
