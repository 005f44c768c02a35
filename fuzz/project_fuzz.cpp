// The stand-in host's project files: the bytes as a project applied to a
// freshly started effect, which then renders a small frame with it. A
// project that was taken is saved; that file opens into another fresh
// effect and saves again, and from then on saving keeps the same text.
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_signatures.h"
#include "tools/standin_host/driver/sh_host.h"
#include "plugin/entry_point.h"
#include "tools/standin_host/sh_project.h"

namespace {

// A fresh effect on a stand-in host, as a project is opened into.
void StartHost(SHHost* host) {
  host->config = SHConfigForSignature(kHIHostAfterEffects);
  SHAttachEntryPoint(host, EntryPointFunc);
  if (SHStartEffect(host) != kHINoErr) __builtin_trap();
}

void StopHost(SHHost* host) {
  SHStopEffect(host);
  SHUnloadPlugin(host);
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The project file at path opened into a fresh effect and saved again as
// FZScratchFolder()/name; the new file's path.
std::string SavedAgain(const std::string& path, const char* name) {
  SHHost host;
  StartHost(&host);
  const std::string again = FZScratchFolder() + "/" + name;
  std::string error;
  if (!SHLoadProject(&host, path, &error) || !SHSaveProject(&host, again, &error))
    __builtin_trap();  // what was saved opens and saves again
  StopHost(&host);
  return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = FZWriteScratchFile("input.vlhp", data, size);
  SHHost host;
  StartHost(&host);
  std::string error;
  if (!SHLoadProject(&host, path, &error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    StopHost(&host);
    return 0;
  }
  FZRenderThroughHost(&host, 0, false);
  FZRenderThroughHost(&host, 1, true);
  const std::string saved = FZScratchFolder() + "/saved.vlhp";
  if (!SHSaveProject(&host, saved, &error)) __builtin_trap();
  StopHost(&host);

  // A fresh effect gives the "Curves" display value a default larger than
  // the one it unflattens, so the first save may differ from later ones;
  // from the second save on the file stays the same.
  const std::string resaved = SavedAgain(saved, "resaved.vlhp");
  if (FileText(SavedAgain(resaved, "resaved2.vlhp")) != FileText(resaved))
    __builtin_trap();  // what was saved opens and saves again unchanged
  return 0;
}
