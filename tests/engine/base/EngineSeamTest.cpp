// The engine reaches its host only through its seam (EngineHost.h), in its
// own types: no engine source includes anything but the engine's own headers
// and the system's, and no engine library links a library of ours outside
// the engine. A platform header slipped into an engine file, or a platform
// library into an engine link list, fails here before it spreads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
  const char* dir = std::getenv("NX_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path();
}

bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".c";
}

// "file:line: text" of every line of the engine's sources that matches.
std::vector<std::string> SourceLinesMatching(const std::regex& pattern) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(SourceDir() / "engine")) {
    if (!entry.is_regular_file() || !IsSource(entry.path())) {
      continue;
    }
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (std::regex_search(line, pattern)) {
        found.push_back(fs::relative(entry.path(), SourceDir()).string() + ":" + std::to_string(number) + ": " + line);
      }
    }
  }
  return found;
}

TEST(EngineSeam, EngineSourcesIncludeOnlyTheEngine) {
  ASSERT_FALSE(SourceDir().empty()) << "NX_SOURCE_DIR is not set";
  // Our headers are included by their path from the root, in quotes (in
  // angle brackets they would still be ours).
  const std::regex foreign(
      R"(^\s*#\s*include\s*("(?!engine/)|<(platform|http|protocol|ui|mapsdk|app|pc|phone|appshell|tools|tests)/))");
  EXPECT_EQ(SourceLinesMatching(foreign), std::vector<std::string>{});
}

TEST(EngineSeam, EngineLibrariesLinkNothingOfOursAboveThem) {
  ASSERT_FALSE(SourceDir().empty()) << "NX_SOURCE_DIR is not set";
  const std::regex call(R"((nx_library|target_link_libraries)\s*\(([^)]*)\))");
  const std::regex ours(R"(\b(platform_\w+|http|protocol|ui|mapsdk|app|pc|phone|appshell)\b)");
  std::vector<std::string> links;
  for (const auto& entry : fs::recursive_directory_iterator(SourceDir() / "engine")) {
    if (entry.path().filename() != "CMakeLists.txt") {
      continue;
    }
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
      if (std::regex_search((*it)[2].str(), ours)) {
        links.push_back(fs::relative(entry.path(), SourceDir()).string() + ": " + it->str());
      }
    }
  }
  EXPECT_EQ(links, std::vector<std::string>{});
}

}  // namespace
