#include "core/engine_alert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/processing_tables.h"
#include "core/settings_record.h"
#include "tests/failing_nothrow_range.h"

namespace {

struct Report {
  std::string title;
  std::string message;
};
std::vector<Report> gReports;

void RecordReport(const char* title, const char* message) { gReports.push_back({title, message}); }

// Installs the recording function for one test and puts back whatever was
// installed before.
class EngineReport : public ::testing::Test {
 protected:
  void SetUp() override {
    gReports.clear();
    previous_ = VL_EngineSetReportProc(&RecordReport);
  }
  void TearDown() override {
    VL_EngineSetReportProc(previous_);
  }

  VL_EngineReportProc previous_ = nullptr;
};

TEST_F(EngineReport, ATableBuildThatRunsOutOfMemoryReachesTheInstalledFunction) {
  auto s = std::make_unique<VL_SettingsStruct>();
  std::memset(s.get(), 0, sizeof *s);
  VL_SetDefaultControlValues(s.get(), kVLMaskAll);

  QVStatus status;
  {
    // Every non-throwing allocation fails, as with the memory exhausted.
    FailNothrowAllocations fail(1, SIZE_MAX);
    status = VL_UpdateProcessingTables(s.get());
  }

  EXPECT_EQ(kQVErrMemory, status);
  ASSERT_EQ(1u, gReports.size());
  EXPECT_EQ("Velmora 3 PI", gReports[0].title);
  EXPECT_NE(std::string::npos, gReports[0].message.find("Insufficient memory")) << gReports[0].message;

  // With memory back the same build succeeds and reports nothing.
  EXPECT_EQ(kQVNoErr, VL_UpdateProcessingTables(s.get()));
  EXPECT_EQ(1u, gReports.size());
}

TEST_F(EngineReport, InstallingReturnsThePreviousFunctionAndNullPutsBackTheDefault) {
  EXPECT_EQ(&RecordReport, VL_EngineSetReportProc(nullptr));
  // The default writes the report out and returns; nothing reaches the
  // function that was removed.
  VL_EngineErrorAlert("a report to the default");
  EXPECT_TRUE(gReports.empty());
  VL_EngineReportProc fallback = VL_EngineSetReportProc(&RecordReport);
  EXPECT_NE(nullptr, fallback);
  EXPECT_NE(&RecordReport, fallback);
  VL_EngineErrorAlert("after reinstalling");
  ASSERT_EQ(1u, gReports.size());
  EXPECT_EQ("after reinstalling", gReports[0].message);
}

}  // namespace
