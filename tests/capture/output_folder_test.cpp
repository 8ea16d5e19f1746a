// The output folder: made when missing, refused when the path is not a folder, and written only under names of the
// tool's own, never through a link or into a folder that stands where a file should be.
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

}  // namespace
}  // namespace capture_tool
