// velmora-host as a user runs it: the real program on a scratch folder, its
// exit status, its messages and what it leaves on disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/killed_writer.h"
#include "tests/other_user.h"
#include "tests/scratch_folder.h"
#include "tests/small_disk.h"
#include "tools/standin_host/sh_png.h"

// Declared so that posix_spawn in the interrupted-render test can hand the child exactly this
// process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// status is the program's exit code, or 128 plus the signal number when the shell ended by a
// signal; it is -1 only until host fills it in. out and err hold the whole of what was written to
// stdout and stderr.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Quotes s as a single /bin/sh word: the string is wrapped in single quotes, and each quote inside
// becomes '\'' (close, escaped quote, reopen). For example, it's becomes 'it'\''s', and an empty
// string becomes ''.
std::string shellWord(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Reads a whole file as bytes. A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs velmora-host in `dir` with a private home and preferences folder;
// `env` adds variables (NAME=VALUE ...).
Outcome host(const std::string& dir, const std::vector<std::string>& args, const std::string& env = "") {
  // cd comes first so that relative arguments and the output folder resolve inside dir. HOME and
  // the preferences folder point into dir so a run never reaches the real ones. env is spliced in
  // unquoted, so it may hold several NAME=VALUE words or a command prefix such as timeout, which
  // env then runs in front of the program.
  std::string cmd = "cd " + shellWord(dir) + " && env HOME=" + shellWord(dir + "/home") +
                    " VELMORA_PREFERENCES=" + shellWord(dir + "/prefs") + " " + env + " " + shellWord(VELMORA_HOST_PATH);
  for (const std::string& a : args) cmd += " " + shellWord(a);
  // Standard input comes from /dev/null so a run never waits on the test's terminal. Each run
  // overwrites the two capture files.
  cmd += " >" + shellWord(dir + "/stdout.txt") + " 2>" + shellWord(dir + "/stderr.txt") + " </dev/null";
  Outcome r;
  int raw = std::system(cmd.c_str());
  // A normal exit gives its code. Otherwise the signal number is mapped to 128 plus the signal, as
  // the shell reports it.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = slurp(dir + "/stdout.txt");
  r.err = slurp(dir + "/stderr.txt");
  return r;
}

// Returns the sorted names, dot files included, of one folder's direct entries. A missing folder
// gives an empty list: the error_code ends the loop instead of throwing.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A scratch folder with the six-frame test clip in clip/.
std::string withClip(const char* name) {
  // EXPECT rather than ASSERT, so a failed clip still returns dir and the calling test goes on to
  // report its own failures.
  std::string dir = MakeScratchFolder(name);
  fs::create_directories(dir + "/home");
  Outcome r = host(dir, {"--make-clip", "clip"});
  EXPECT_EQ(r.status, 0) << r.err;
  return dir;
}

TEST(VelmoraHostCommandLine, TheBundledClipKeepsItsCorrectionAndNothingElseIsMade) {
  std::string dir = MakeScratchFolder("bundled");
  fs::create_directories(dir + "/home");
  Outcome plain = host(dir, {"--out", "plain"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("Rendered 6 of 6 frames"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("Version"), std::string::npos) << "the effect's version line belongs in the log";
  // home was made empty just above, so an empty listing proves the run created nothing under it.
  EXPECT_EQ(filesIn(dir + "/home"), std::vector<std::string>{}) << "no folder is made where nothing is written";
  const std::vector<std::string> frames = filesIn(dir + "/plain");
  ASSERT_EQ(frames.size(), 6u);
  // Setting a value the bundled correction already holds, or rendering on
  // more threads, changes no pixel.
  const std::vector<std::vector<std::string>> same = {{"--threads", "1", "--out", "one"},
                                                      {"--threads", "8", "--set", "5=10", "--out", "edited"}};
  // Each argument list ends with its --out value, which names the folder compared against plain
  // below.
  for (const std::vector<std::string>& args : same) {
    Outcome r = host(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = dir + "/" + args.back();
    ASSERT_EQ(filesIn(out), frames);
    // Every frame must match byte for byte, not just the same names.
    for (const std::string& f : frames) EXPECT_EQ(slurp(out + "/" + f), slurp(dir + "/plain/" + f)) << out << f;
  }
  // A different value does change them.
  Outcome r = host(dir, {"--set", "6=100", "--out", "less"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the third frame is compared. One differing frame is enough to show that the value took
  // effect.
  EXPECT_NE(slurp(dir + "/less/" + frames[2]), slurp(dir + "/plain/" + frames[2]));
}

// Progress is for people: shown on a terminal (here a pseudo-terminal made by
// script(1)), kept out of files and pipes.
TEST(VelmoraHostCommandLine, ProgressShowsOnATerminalOnly) {
  std::string dir = withClip("progress");
  // Here stderr is a file, so any progress line would show up in err. It must stay empty.
  Outcome piped = host(dir, {"clip/frame_0001.png", "clip/frame_0002.png", "--out", "piped"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  std::string inner = "cd " + shellWord(dir) + " && env VELMORA_PREFERENCES=" + shellWord(dir + "/prefs") + " " +
                      shellWord(VELMORA_HOST_PATH) + " clip/frame_0001.png clip/frame_0002.png --out shown";
  // script -q runs quietly, -e returns the inner command's exit status and -c gives the command.
  // The typescript goes to /dev/null, while what the pseudo-terminal showed is redirected into
  // terminal.txt.
  std::string cmd = "script -qec " + shellWord(inner) + " /dev/null >" + shellWord(dir + "/terminal.txt") + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(dir + "/terminal.txt");
  const std::string seen = slurp(dir + "/terminal.txt");
  // Each progress line begins with a carriage return, so it redraws the same terminal row instead
  // of adding lines.
  EXPECT_NE(seen.find("\rvelmora-host: 1 of 2 frames"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\rvelmora-host: 2 of 2 frames"), std::string::npos) << seen;
}

TEST(VelmoraHostCommandLine, WrongOptionsValuesAndFilesAreRefusedWithAReason) {
  std::string dir = withClip("refused");
  // The fixtures are a folder with a project name, a zero-length project, a project whose second
  // line holds nan, one whose third line is expected to be named for parameter 6, and a plain file
  // that later blocks an --out path.
  fs::create_directories(dir + "/folder.vlhp");
  std::ofstream(dir + "/empty.vlhp").close();
  std::ofstream(dir + "/nan.vlhp") << "velmora-host project 1\nvalue 6 nan\n";
  std::ofstream(dir + "/wide.vlhp") << "velmora-host project 1\nkey 6 0 100\nkey 6 10 301\n";
  std::ofstream(dir + "/file") << "in the way";
  ASSERT_EQ(mkfifo((dir + "/pipe.vlhp").c_str(), 0600), 0);  // read, it would wait for a writer for ever
  // status is the expected exit code. The table uses 2 where an option, its syntax or an
  // environment variable is malformed. It uses 1 where a well-formed value, file or output path is
  // refused.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
    const char* env = "";
  };
  // says must appear somewhere in stderr. env goes through host's unquoted slot: the pipe case
  // adds a ten-second kill, and the last case sets a relative folder variable.
  const Case cases[] = {
      {{"--threads", "abc"}, 2, "whole number from 1 to 64"},
      {{"--threads", "0"}, 2, "whole number from 1 to 64"},
      {{"--bits", "16abc"}, 2, "8 or 16"},
      {{"--set", "5=abc"}, 2, "not a number"},
      {{"--set", "5x=1"}, 2, "whole number"},
      {{"--set", "5=nan"}, 2, "finite"},
      {{"--set", "5=-inf"}, 2, "finite"},
      {{"--set", "6=300.5"}, 1, "parameter 6 (Saturation) takes 0 to 300"},
      {{"--set", "114=4"}, 1, "takes 1 to 3"},
      {{"--set", "110=0.5"}, 1, "takes 0 or 1"},
      {{"--set", "9999=1"}, 1, "no such parameter"},
      {{"--project", "folder.vlhp"}, 1, "folder.vlhp: is a folder"},
      {{"--project", "empty.vlhp"}, 1, "empty.vlhp: empty file"},
      {{"--project", "nan.vlhp"}, 1, "nan.vlhp:2: parameter 6 (Saturation) takes 0 to 300, not nan"},
      {{"--project", "wide.vlhp"}, 1, "wide.vlhp:3: parameter 6"},
      {{"--project", "missing.vlhp"}, 1, "missing.vlhp: No such file or directory"},
      {{"--project", "pipe.vlhp"}, 1, "pipe.vlhp: not a regular file"},
      // Loaded, the pipe would hold the program for ever: the time limit
      // ends it.
      {{"--plugin", "./pipe.vlhp"}, 1, "./pipe.vlhp: not a regular file", "timeout -s KILL 10"},
      {{"--plugin", "./folder.vlhp"}, 1, "./folder.vlhp: not a regular file"},
      {{"--layout", "rgb"}, 2, "no such layout"},
      {{"--host", "FXT"}, 2, "four characters"},
      {{"--frobnicate"}, 2, "unknown option --frobnicate"},
      {{"--out", "file/out"}, 1, "cannot make the folder file/out: Not a directory"},
      {{"--save-project", "folder.vlhp"}, 1, "cannot save the project to folder.vlhp: it is a folder"},
      {{}, 2, "VELMORA_DOCUMENTS=docs: a folder variable must hold an absolute path", "VELMORA_DOCUMENTS=docs"},
  };
  // Every case also gets two clip frames, and --out out unless the case names its own folder. A
  // refusal must therefore come before any output exists.
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* frame : {"clip/frame_0001.png", "clip/frame_0002.png"}) args.push_back(frame);
    if (std::find(args.begin(), args.end(), "--out") == args.end()) {
      args.push_back("--out");
      args.push_back("out");
    }
    Outcome r = host(dir, args, c.env);
    EXPECT_EQ(r.status, c.status) << c.says << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // This text would appear if an uncaught exception ended the program through std::terminate. A
    // refusal must be a message, not a crash.
    EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
    // The out folder is shared by all cases. One case that leaves it behind makes every later case
    // fail this check too.
    EXPECT_FALSE(fs::exists(dir + "/out")) << c.says << ": nothing is written after a refusal";
  }
}

// Another user who may write in the folder the run is in (a shared folder
// without the sticky bit, where the kernel's protection of links does not
// hold) plants the output folder, or a folder on its way, as a link to a
// folder of ours, or makes the output folder: nothing of ours is written
// over and the run says why.
TEST(VelmoraHostCommandLine, AnOutputFolderAnotherUserPlantedIsRefused) {
  // The skip message comes from kNeedsRoot, and the test runs only with effective user id 0.
  if (geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
  std::string dir = withClip("planted");
  // Mode 0777 without the sticky bit lets any user create, rename and link entries in dir.
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  fs::create_directories(dir + "/victim/frames");
  // These two files are where output would land through linked, which points to victim, and
  // through above/frames, which resolves to victim/frames.
  for (const char* frame : {"victim/frame_0001.png", "victim/frames/frame_0001.png"})
    std::ofstream(dir + "/" + frame) << "the user's own frame";
  struct Case {
    const char* out;
    std::function<bool()> plant;
    const char* says;
  };
  // The cases are: a link as the output folder itself, a link as the folder above it, and a real
  // folder that the other user owns. Each uses its own name, so earlier plants do not get in the
  // way of later cases.
  const Case cases[] = {
      {"linked", [&] { return symlink("victim", (dir + "/linked").c_str()) == 0; }, "a link another user owns"},
      {"above/frames", [&] { return symlink("victim", (dir + "/above").c_str()) == 0; },
       "a link another user owns"},
      {"theirs", [&] { return mkdir((dir + "/theirs").c_str(), 0777) == 0; }, "belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    OtherUserProcess other(c.plant, false);
    ASSERT_TRUE(other.planted);
    Outcome r = host(dir, {"clip/frame_0001.png", "--out", c.out});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The message must name the output path that was refused, not just the reason.
    EXPECT_NE(r.err.find(c.out), std::string::npos) << r.err;
    for (const char* frame : {"victim/frame_0001.png", "victim/frames/frame_0001.png"})
      EXPECT_TRUE(slurp(dir + "/" + frame) == "the user's own frame") << frame << " was written over";
  }
  // The user's own link is followed.
  fs::create_directory_symlink("victim", dir + "/mine");
  Outcome r = host(dir, {"clip/frame_0002.png", "--out", "mine"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir + "/victim/frame_0002.png"));
}

TEST(VelmoraHostCommandLine, NoOutputReplacesAnInputOrAnotherOutput) {
  std::string dir = withClip("inputs");
  const std::string before = slurp(dir + "/clip/frame_0001.png");
  // These are three spellings of the same folder. The check must see past the . and .. components.
  for (const char* out : {"clip", "clip/.", "./clip/../clip"}) {
    Outcome r = host(dir, {"clip/frame_0001.png", "clip/frame_0002.png", "--out", out});
    EXPECT_EQ(r.status, 2) << out;
    // The first input that would be replaced is named, and the exit code is the usage code 2.
    EXPECT_NE(r.err.find("would replace the input clip/frame_0001.png"), std::string::npos) << r.err;
  }
  EXPECT_EQ(slurp(dir + "/clip/frame_0001.png"), before);
  fs::create_directories(dir + "/a");
  fs::create_directories(dir + "/b");
  fs::copy_file(dir + "/clip/frame_0001.png", dir + "/a/f.png");
  fs::copy_file(dir + "/clip/frame_0002.png", dir + "/b/f.png");
  // Outputs keep only the input's file name, so two inputs both called f.png in different folders
  // would collide in out/f.png.
  Outcome r = host(dir, {"a/f.png", "b/f.png", "--out", "out"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("a/f.png and b/f.png would both be written to out/f.png"), std::string::npos) << r.err;
  // The collision is found before anything is written, not even the output folder.
  EXPECT_FALSE(fs::exists(dir + "/out"));
}

// A frame or project that a full disk will not take is named with "disk
// full", the run fails, and nothing of it is left there.
TEST(VelmoraHostCommandLine, AFullDiskNamesTheFileAndSaysDiskFull) {
  std::string dir = withClip("full");
  const std::string small = dir + "/small";
  // SmallDisk mounts a 16k tmpfs at small. mounted stays false where that is not possible, and the
  // test then skips.
  SmallDisk disk(small, "16k");
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here";
  // The disk filled to the last byte, with the output folder made first.
  fs::create_directories(small + "/out");
  {
    std::ofstream filler(small + "/filler", std::ios::binary);
    const std::string block(1024, 'x');
    // Each 1 KiB block is flushed at once, so the first write that the disk refuses stops the loop
    // instead of waiting in the buffer. The stream closes at the end of the block.
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  Outcome r = host(dir, {"clip/frame_0001.png", "--out", "small/out"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("small/out/frame_0001.png: disk full"), std::string::npos) << r.err;
  for (const auto& e : fs::recursive_directory_iterator(small))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  EXPECT_FALSE(fs::exists(small + "/out/frame_0001.png"));
}

TEST(VelmoraHostCommandLine, OutputsFollowNoPlantedLinkAndKilledRunsLeaveNoTemporaries) {
  std::string dir = withClip("links");
  fs::create_directories(dir + "/out");
  std::ofstream(dir + "/victim.txt") << "keep me";
  // Links where a writer might put its temporary file: the old fixed name,
  // and our own temporary name (a link is never one of ours).
  fs::create_symlink(dir + "/victim.txt", dir + "/out/frame_0001.png.tmp");
  fs::create_symlink(dir + "/victim.txt", dir + "/out/.velmora-frame_0002.png.tmp-Ab12Cd");
  // Files a killed run left, of frames this run writes, of one it does not
  // write and of the project it saves.
  const std::vector<std::string> killed = {LeftByAKilledWriter(dir + "/out/frame_0003.png"),
                                           LeftByAKilledWriter(dir + "/out/frame_0006.png"),
                                           LeftByAKilledWriter(dir + "/out/correction.vlhp")};
  // Each leftover must really exist, or the final listing would show nothing about cleanup.
  for (const std::string& path : killed) ASSERT_TRUE(fs::exists(path)) << path;
  // The user's own files, named as temporary files are.
  std::ofstream(dir + "/out/frame_0003.png.tmp-xYz987") << "the user's";
  std::ofstream(dir + "/out/frame_0003.png.notes") << "not ours";
  Outcome r = host(dir, {"clip/frame_0001.png", "clip/frame_0002.png", "clip/frame_0003.png", "--out", "out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir + "/victim.txt"), "keep me");
  for (const char* name : {"frame_0001.png", "frame_0002.png", "frame_0003.png"})
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/out/" + name))) << name;
  // The exact listing: the three killed-run leftovers are gone. Both planted links and the user's
  // two files with temporary-like names remain untouched.
  EXPECT_EQ(filesIn(dir + "/out"),
            (std::vector<std::string>{".velmora-frame_0002.png.tmp-Ab12Cd", "frame_0001.png", "frame_0001.png.tmp",
                                      "frame_0002.png", "frame_0003.png", "frame_0003.png.notes",
                                      "frame_0003.png.tmp-xYz987"}));
}

TEST(VelmoraHostCommandLine, GoodInputsAreRenderedAndBadOnesReported) {
  std::string dir = withClip("mixed");
  std::ofstream(dir + "/text.png") << "not a picture";
  fs::create_directories(dir + "/folder.png");
  ASSERT_EQ(mkfifo((dir + "/pipe.png").c_str(), 0600), 0);
  // The good frames come first and last, around four kinds of bad input, so rendering must go on
  // past each failure.
  Outcome r = host(dir, {"clip/frame_0001.png", "missing.png", "text.png", "folder.png", "pipe.png",
                     "clip/frame_0002.png", "--out", "out"});
  // Exit status 1 although two frames were written: any failed input fails the run.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(filesIn(dir + "/out"), (std::vector<std::string>{"frame_0001.png", "frame_0002.png"}));
  for (const char* said : {"missing.png: No such file or directory", "text.png: not a PNG file",
                           "folder.png: is a folder", "pipe.png: not a regular file"})
    EXPECT_NE(r.err.find(said), std::string::npos) << said << "\n" << r.err;
  // The total counts all six inputs named, bad ones included, so the message reads 2 of 6.
  EXPECT_NE(r.out.find("Rendered 2 of 6 frames"), std::string::npos) << r.out;
  // With no good input at all, no output folder is made.
  r = host(dir, {"missing.png", "text.png", "--out", "none"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir + "/none"));
}

TEST(VelmoraHostCommandLine, HelpVersionAndTheParameterList) {
  std::string dir = MakeScratchFolder("help");
  // --help comes after another option and still ends the run with status 0.
  Outcome help = host(dir, {"--threads", "4", "--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  for (const char* said : {"argb8", "argb16", "argbf", "bgra8", "bgraf", "vuya8", "vuyaf", "pargbf", "FXTC", "PPro",
                           "'ame '", "PPhl", "--classic", "smart render", "--version", "--list-params", "--threads"})
    EXPECT_NE(help.out.find(said), std::string::npos) << said;
  Outcome version = host(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 checks whether the text starts with the prefix.
  EXPECT_EQ(version.out.rfind("velmora-host 3.", 0), 0u) << version.out;
  Outcome list = host(dir, {"--list-params"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::istringstream lines(list.out);
  size_t rows = 0;
  bool saturation = false;
  for (std::string line; std::getline(lines, line);) {
    // Each line starting with a digit is counted as one parameter row.
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ++rows;
    // The row for parameter 6 must hold its name, the range 0 to 300 and the text " 100".
    if (line.rfind("6 ", 0) == 0) {
      saturation = line.find("Saturation") != std::string::npos && line.find("0 to 300") != std::string::npos &&
                   line.find(" 100") != std::string::npos;
    }
  }
  EXPECT_TRUE(saturation) << list.out;
  EXPECT_GE(rows, 90u);
}

TEST(VelmoraHostCommandLine, AnInterruptedRenderSaysHowManyOfHowManyWereWritten) {
  std::string dir = MakeScratchFolder("interrupted");
  fs::create_directories(dir + "/in");
  // argv[0] is the program path itself. The strings in args must outlive posix_spawn, because argv
  // points into them.
  std::vector<std::string> args = {VELMORA_HOST_PATH, "--threads", "1", "--out", dir + "/out"};
  for (int i = 0; i < 80; ++i) {
    SHImage image;
    SHMakeTestImage(640, 360, 16, i, &image);
    // The names run from f100 to f179, so the first output is f100.png, which the wait loop below
    // watches for.
    std::string path = dir + "/in/f" + std::to_string(100 + i) + ".png";
    std::string error;
    ASSERT_TRUE(SHWritePNG(path, image, &error)) << error;
    args.push_back(path);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, descriptors 1 and 2 are opened on these files, truncating them first.
  posix_spawn_file_actions_addopen(&actions, 1, (dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, VELMORA_HOST_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Interrupt once the first frame is out.
  for (int i = 0; i < 3000 && !fs::exists(dir + "/out/f100.png"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(pid, SIGINT);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw));
  // 130 is 128 plus SIGINT's number 2. The program must exit normally with that code, not die by
  // the signal.
  EXPECT_EQ(WEXITSTATUS(raw), 130);
  const std::vector<std::string> written = filesIn(dir + "/out");
  const std::string said = slurp(dir + "/stdout.txt");
  // The count in the message must equal the files actually present in out.
  EXPECT_NE(said.find("Interrupted: wrote " + std::to_string(written.size()) + " of 80 frames"), std::string::npos)
      << said;
  EXPECT_LT(written.size(), 80u);
  // Every remaining file ends in .png, so the interrupt left no temporary behind.
  for (const std::string& f : written) EXPECT_EQ(fs::path(f).extension(), ".png") << "a half-written file";
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(VelmoraHostCommandLine, RunningOutOfMemoryIsAMessage) {
  std::string dir = MakeScratchFolder("memory");
  SHImage image;
  image.width = image.height = 4096;
  // 4096 × 4096 pixels with 4 samples each, every sample 128.
  image.samples.assign(size_t(4096) * 4096 * 4, 128);
  std::string error;
  ASSERT_TRUE(SHWritePNG(dir + "/huge.png", image, &error)) << error;
  // The large buffer is released before the child processes run.
  image = SHImage{};
  // The run with no memory limit goes first. Its status is checked at the end of the test.
  Outcome r = host(dir, {"huge.png", "--threads", "1", "--out", "out"}, "");
  // The same, with the address space too small for the frame.
  std::string cmd = "ulimit -v 400000; cd " + shellWord(dir) + " && " + shellWord(VELMORA_HOST_PATH) +
                    " huge.png --threads 1 --out small >stdout.txt 2>stderr.txt";
  // The outer sh -c keeps the limit inside that shell, so the test process itself is not limited.
  int raw = std::system(("sh -c " + shellWord(cmd)).c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_NE(slurp(dir + "/stderr.txt").find("huge.png: out of memory"), std::string::npos)
      << slurp(dir + "/stderr.txt");
  EXPECT_EQ(r.status, 0) << "with memory enough it renders: " << r.err;
}
#endif

// scripts/main-job.sh passes its arguments on from the caller's folder: a
// copy of it in a tree whose build steps are stubs shows where the program ran.
TEST(VelmoraScripts, TheMainJobKeepsRelativePaths) {
  std::string dir = MakeScratchFolder("main_job");
  for (const char* sub : {"/tree/scripts", "/tree/build/tools/standin_host", "/bin", "/work"})
    fs::create_directories(dir + sub);
  fs::copy_file(std::string(VELMORA_SOURCE_DIR) + "/scripts/main-job.sh", dir + "/tree/scripts/main-job.sh");
  // Writes a two-line shell script and gives the owner read, write and execute permission, so it
  // can be run directly.
  auto stub = [&](const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
  };
  stub(dir + "/tree/scripts/install-deps.sh", "exit 0");
  stub(dir + "/bin/cmake", "exit 0");
  // The stub program prints its working folder and its arguments, so the output shows where it ran
  // and what it was passed.
  stub(dir + "/tree/build/tools/standin_host/velmora-host", "echo \"$PWD $*\"");
  // The stub cmake comes first on PATH, and the script is started through a relative path from
  // work.
  std::string cmd = "cd " + shellWord(dir + "/work") + " && PATH=" + shellWord(dir + "/bin") + ":$PATH ../tree/scripts/main-job.sh --out rel >" +
                    shellWord(dir + "/said.txt") + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(dir + "/said.txt");
  // The only output expected is the work folder followed by the arguments, unchanged.
  EXPECT_EQ(slurp(dir + "/said.txt"), fs::canonical(dir + "/work").string() + " --out rel\n");
}

// The test script refuses what it does not know instead of building and
// testing everything as if nothing had been asked.
TEST(VelmoraScripts, TheTestScriptRefusesAnUnknownOption) {
  std::string dir = MakeScratchFolder("test_script");
  // timeout 30 bounds the run in case the script starts building instead of refusing.
  std::string cmd = "timeout 30 " + shellWord(std::string(VELMORA_SOURCE_DIR) + "/scripts/test.sh") +
                    " --frobnicate >" + shellWord(dir + "/said.txt") + " 2>&1";
  int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  // Exit code 2 for an unknown option, as the host program uses.
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_NE(slurp(dir + "/said.txt").find("unknown option --frobnicate"), std::string::npos);
}

}  // namespace
