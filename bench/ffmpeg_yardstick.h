// FFmpeg as a yardstick for the benchmarks: a 33-point cube file of a mild
// grade for its lut3d filter, and the wall time of a command.
#pragma once

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// A cube's lattice: n^3 points, red fastest, then green, then blue, each
// point's R, G and B from 0 to 1, the order a cube file lists them in.
inline std::vector<float> CubeLattice(int n) {
  std::vector<float> rgb;
  rgb.reserve(size_t(n) * n * n * 3);
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r) {
        rgb.push_back(float(r) / float(n - 1));
        rgb.push_back(float(g) / float(n - 1));
        rgb.push_back(float(b) / float(n - 1));
      }
  return rgb;
}

// A cube file of n points a side holding `rgb` (a lattice put through a
// correction), so that ffmpeg's lut3d filter does the same colour work as the
// correction; an empty path when it could not be written. The file is
// removed at exit.
inline std::string WriteCubeFile(const std::string& name, int n, const std::vector<float>& rgb) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(getpid()) + "-" + name + ".cube"))
          .string();
  if (rgb.size() != size_t(n) * n * n * 3) return std::string();
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return std::string();
  std::fprintf(f, "LUT_3D_SIZE %d\n", n);
  for (size_t i = 0; i < rgb.size(); i += 3) std::fprintf(f, "%.7f %.7f %.7f\n", rgb[i], rgb[i + 1], rgb[i + 2]);
  if (std::fclose(f) != 0) return std::string();
  static std::vector<std::string>& written = *new std::vector<std::string>;
  if (written.empty()) std::atexit([] {
      for (const std::string& p : written) std::remove(p.c_str());
    });
  written.push_back(path);
  return path;
}

inline bool FfmpegPresent() {
  static const bool present = std::system("ffmpeg -hide_banner -loglevel quiet -version > /dev/null 2>&1") == 0;
  return present;
}

// A mild grade as a 33-point cube, written once into the temporary folder.
inline const std::string& CubeFile() {
  // Never destroyed: the handler that removes the file at exit reads it
  // after the statics have gone.
  static const std::string& path = *new std::string([] {
    std::string p =
        (std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(getpid()) + ".cube")).string();
    FILE* f = std::fopen(p.c_str(), "w");
    if (!f) return std::string();
    constexpr int n = 33;
    std::fprintf(f, "LUT_3D_SIZE %d\n", n);
    for (int b = 0; b < n; ++b)
      for (int g = 0; g < n; ++g)
        for (int r = 0; r < n; ++r) {
          double R = r / double(n - 1), G = g / double(n - 1), B = b / double(n - 1);
          std::fprintf(f, "%f %f %f\n", std::pow(R, 0.9) * 1.02, std::pow(G, 1.05), B * 0.97 + 0.02);
        }
    if (std::fclose(f) != 0) return std::string();
    return p;
  }());
  static const bool removedAtExit = !path.empty() && std::atexit([] { std::remove(CubeFile().c_str()); }) == 0;
  (void)removedAtExit;
  return path;
}

// Seconds of wall time and of processor time (user and system, every
// thread). On a loaded machine the processor time of one thread's work is the
// steadier figure: it leaves out the time spent waiting for a processor.
struct Timing {
  double wall = 0, cpu = 0;
};

inline double ChildrenCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A shell command's timing (its processor time is that of its processes);
// a negative wall time when it failed.
inline Timing TimeCommand(const char* command) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ChildrenCpuSeconds();
  if (std::system(command) != 0) return {-1.0, 0.0};
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), ChildrenCpuSeconds() - cpu};
}

// The timing of fn() in this process.
template <class Fn>
Timing TimeHere(Fn fn) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ProcessCpuSeconds();
  fn();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), ProcessCpuSeconds() - cpu};
}

}  // namespace bench
