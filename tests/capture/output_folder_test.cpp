// The output folder: made when missing, refused when the path is not a folder, cleared of an earlier run's files (or
// refused when they may be someone else's), and written only under names of the tool's own, never through a link or
// into a folder that stands where a file should be.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "tools/capture/output_folder.h"

namespace capture_tool {
namespace {

namespace fs = std::filesystem;

class OutputFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("output_folder_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(OutputFolderTest, AMissingFolderIsMadeAndAFileInItsPlaceIsRefused) {
  std::string error;
  const std::optional<OutputFolder> nested = OutputFolder::Prepare((root_ / "a" / "b").string(), error);
  ASSERT_TRUE(nested) << error;
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b"));
  EXPECT_TRUE(OutputFolder::Prepare((root_ / "a").string(), error)) << "an existing folder is used as it is";

  std::ofstream(root_ / "plain") << "x";
  EXPECT_FALSE(OutputFolder::Prepare((root_ / "plain").string(), error));
  EXPECT_NE(error.find("exists and is not a folder"), std::string::npos) << error;
  EXPECT_FALSE(OutputFolder::Prepare((root_ / "plain" / "below").string(), error)) << "a file stands in the way";
}

TEST_F(OutputFolderTest, FilesAreNamedInsideTheFolderAndNeverThroughSomethingElse) {
  std::string error;
  const std::optional<OutputFolder> folder = OutputFolder::Prepare(root_.string(), error);
  ASSERT_TRUE(folder) << error;
  EXPECT_EQ(folder->FilePath("summary.txt", error), (root_ / "summary.txt").string());
  std::ofstream(root_ / "old.y4m") << "from an earlier run";
  EXPECT_TRUE(folder->FilePath("old.y4m", error)) << "a plain file of an earlier run is replaced";

  fs::create_symlink(root_ / "elsewhere.txt", root_ / "linked.txt");
  fs::create_directory(root_ / "folder.png");
  for (const char* name : {"linked.txt", "folder.png", "../escape.txt", "a/b.txt", ".hidden", "", "sum mary.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(folder->FilePath(name, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(OutputFolderTest, AnEarlierRunsFilesAreRemovedSoThatNoneMixesWithThisRun) {
  // An earlier run with a preview pin and a line input; this run may write neither, and must not leave them.
  const char* earlier[] = {"summary.txt", "contact-sheet.png", "hdvideo1-capture.y4m", "hdvideo1-preview.y4m",
                           "hdvideo12-capture.y4m", "hdaudio1.wav", "linein1.wav"};
  for (const char* name : earlier) std::ofstream(root_ / name) << (std::string(name) == "summary.txt" ? "ostrel-capture summary\nboard: x\n" : "x");
  const char* others[] = {"notes.txt", "hdvideo1.y4m", "holiday.wav", "capture.y4m"};
  for (const char* name : others) std::ofstream(root_ / name) << "someone else's";
  std::string error;
  const std::optional<OutputFolder> folder = OutputFolder::Prepare(root_.string(), error);
  ASSERT_TRUE(folder) << error;
  EXPECT_EQ(folder->Removed().size(), std::size(earlier));
  for (const char* name : earlier) EXPECT_FALSE(fs::exists(root_ / name)) << name;
  for (const char* name : others) EXPECT_TRUE(fs::exists(root_ / name)) << name;
  EXPECT_EQ(folder->Removed().back(), "summary.txt") << "the summary goes last: a folder left half cleared is still known";
}

TEST_F(OutputFolderTest, FilesWithTheToolsNamesButNoSummaryOfItsAreRefusedNotRemoved) {
  std::string error;
  std::ofstream(root_ / "hdaudio1.wav") << "a recording";
  EXPECT_FALSE(OutputFolder::Prepare(root_.string(), error));
  EXPECT_NE(error.find("hdaudio1.wav"), std::string::npos) << error;
  EXPECT_NE(error.find("remove them or choose another folder"), std::string::npos) << error;
  std::ofstream(root_ / "summary.txt") << "my own summary\n";
  EXPECT_FALSE(OutputFolder::Prepare(root_.string(), error)) << "a summary that is not the tool's";
  EXPECT_TRUE(fs::exists(root_ / "hdaudio1.wav"));

  // The tool's summary, but one of the names is a link: nothing is removed.
  std::ofstream(root_ / "summary.txt") << "ostrel-capture summary\n";
  fs::create_symlink(root_ / "elsewhere.png", root_ / "contact-sheet.png");
  EXPECT_FALSE(OutputFolder::Prepare(root_.string(), error));
  EXPECT_NE(error.find("not a plain file"), std::string::npos) << error;
  EXPECT_TRUE(fs::exists(root_ / "hdaudio1.wav"));
  EXPECT_TRUE(fs::exists(root_ / "summary.txt"));
}

}  // namespace
}  // namespace capture_tool
