/*
 * Error, confirmation, alternatives and discard alerts, all built on one helper that packs a
 * PLAlertRequest and hands it to PLShowAlert; the C-string entry points turn null strings into
 * empty ones and call the std::string versions. The alternatives and discard questions go to the
 * main thread through PLCallOnMainThread, which takes and returns a void*, so a non-null pointer
 * to a static int carries a yes back. Level kQVAlertFatal ends the program through PLFatalExit
 * once the alert returns. The diagnostic log is written only while VELMORA_DEBUG_LOG is set.
 */
#include "support/alerts.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/alerts.h"
#include "platform/log.h"
#include "platform/main_thread.h"
#include "support/time_text.h"

namespace {

PLAlertAnswer Show(PLAlertKind kind, int32_t level, const char* title, const char* message,
                   const char* detail, const char* defaultButton, const char* otherButton) {
  PLAlertRequest r{kind, level, title, message, detail, defaultButton, otherButton};
  return PLShowAlert(r);
}

}  // namespace

void QVErrorAlert(const char* title, const char* message, int32_t level) {
  QVErrorAlert2(title ? title : "", message ? message : "", level);
}

void QVReportAlert(const char* title, const char* message) { QVErrorAlert(title, message, 1); }

void QVErrorAlert2(const std::string& title, const std::string& message, int32_t level) {
  // Only level kQVAlertFatal turns the button into "Quit" and exits after the alert returns; any
  // other level just returns.
  bool fatal = level == kQVAlertFatal;
  Show(kPLAlertError, level, title.c_str(), message.c_str(), nullptr, fatal ? "Quit" : "OK", nullptr);
  if (fatal) PLFatalExit(EXIT_FAILURE);
}

uint8_t QVConfirmAlert(const char* title, const char* message, int32_t level, const char* defaultButton) {
  // Null strings become empty, a null default button becomes "OK", and the answer is narrowed to 1
  // or 0.
  return QVConfirmAlert2(title ? title : "", message ? message : "", level,
                         defaultButton ? defaultButton : "OK")
             ? 1
             : 0;
}

bool QVConfirmAlert2(const std::string& title, const std::string& message, int32_t level,
                     const std::string& defaultButton) {
  bool fatal = level == kQVAlertFatal;
  PLAlertAnswer a = Show(kPLAlertConfirm, level, title.c_str(), message.c_str(), nullptr,
                         defaultButton.c_str(), fatal ? "Quit" : "Cancel");
  if (fatal) PLFatalExit(EXIT_FAILURE);
  // Only the default answer counts as yes; any other answer gives false.
  return a == kPLAnswerDefault;
}

bool QVAlternativesAlertMP2(const QVAlternativesAlertRecord* record) {
  if (record == nullptr) return false;
  return Show(kPLAlertAlternatives, 1, "", record->message ? record->message : "",
              record->detail ? record->detail : "", record->defaultTitle, record->alternateTitle) ==
         kPLAnswerDefault;
}

void* QVAlternativesAlertMP(void* record) {
  // A static, so the returned pointer stays valid after the call; only whether it is null is read.
  static int chosen = 1;
  return QVAlternativesAlertMP2(static_cast<const QVAlternativesAlertRecord*>(record)) ? &chosen : nullptr;
}

bool QVAlternativesAlert(const char*, const char* message, const char* detail, int32_t,
                         const char* defaultButton, const char* alternateButton) {
  QVAlternativesAlertRecord record{message, detail, defaultButton, alternateButton};
  // The record can live on this stack because the call waits for the main thread's answer.
  return PLCallOnMainThread(QVAlternativesAlertMP, &record) != nullptr;
}

namespace {

struct DiscardQuestion {
  const char* message;
  const char* detail;
  const char* discardButton;
  const char* keepButton;
};

void* AskDiscard(void* record) {
  static int discard = 1;
  const auto* q = static_cast<const DiscardQuestion*>(record);
  // The keep button goes in as the default and the discard one as the other, so only the other
  // answer means discard.
  return Show(kPLAlertDiscard, 1, "", q->message ? q->message : "", q->detail ? q->detail : "", q->keepButton,
              q->discardButton) == kPLAnswerOther
             ? &discard
             : nullptr;
}

}  // namespace

bool QVDiscardAlert(const char* message, const char* detail, const char* discardButton, const char* keepButton) {
  DiscardQuestion question{message, detail, discardButton, keepButton};
  return PLCallOnMainThread(AskDiscard, &question) != nullptr;
}

void dbAssertPrintOutput(const char* expression, const char* file, int line) {
  char text[256];
  // The text is cut at 255 characters.
  std::snprintf(text, sizeof text, "Assert (%s) failed. [%s: %d]", expression ? expression : "",
                file ? file : "", line);
  QVErrorAlert("Assert Failed", text, 1);
}

bool QVDebugSwitchOn() { return std::getenv("VELMORA_DEBUG_LOG") != nullptr; }

void logprintf(const char* tag, const char* format, ...) {
  if (!QVDebugSwitchOn()) return;  // no log kept: nothing to format
  char message[256];
  va_list args;
  va_start(args, format);
  message[0] = '\0';
  if (format) std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  char when[64];
  QVGetCurrentDateTimeAsCString(when, sizeof when, true, true);
  char line[352];
  // The time text holds at most 63 characters and the message 255, so with the space the line
  // needs at most 320 bytes of its 352.
  std::snprintf(line, sizeof line, "%s %s", when, message);
  PLLogWrite(tag ? tag : "log", line);
}
