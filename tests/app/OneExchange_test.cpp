// Every screen talks to the service through the one exchange
// (app/Exchange.h): a worker detached, a gate opened or answered, or a hold
// taken or let go by hand in a screen is how a control came to send twice or
// stay held after a failure. The screens' sources are read, and a hand-made
// exchange outside the one way fails here. What a request says is written
// by the catalogue in protocol/, so a screen that writes a message body of
// its own fails here too.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// The parts of an exchange a screen must not make by hand.
const std::regex kByHand(R"(detachNewThread|[.>]answer\(|\.take\(|letGo\(|[.>]open\(\))");

// Where the one way itself lives.
bool isTheOneWay(const std::string& file)
{
    return file == "app/Exchange.h" || file == "app/ReplyGate.h" || file == "app/SendHold.h";
}

// A message body's own tag, opening or closing.
const std::regex kBody(R"(</?BODY)");

// Per source file of the screens, the lines that match.
std::map<std::string, int> screenLinesMatching(const fs::path& root, const std::regex& pattern)
{
    std::map<std::string, int> found;
    for (const char* folder : {"app", "pc", "phone", "appshell"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                if (std::regex_search(line, pattern)) ++found[file];
        }
    }
    return found;
}

std::map<std::string, int> exchangesByHand(const fs::path& root)
{
    auto found = screenLinesMatching(root, kByHand);
    std::erase_if(found, [](const auto& entry) { return isTheOneWay(entry.first); });
    return found;
}

fs::path sourceDir()
{
    const char* source = std::getenv("NX_SOURCE_DIR");
    return source ? fs::path(source) : fs::path();
}

TEST(OneExchange, NoScreenTalksToTheServiceOutsideTheOneExchange)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    EXPECT_EQ(exchangesByHand(source), (std::map<std::string, int>{})) << "a screen sends outside app/Exchange.h";
}

TEST(OneExchange, NoScreenWritesAMessageBody)
{
    const fs::path source = sourceDir();
    ASSERT_FALSE(source.empty()) << "NX_SOURCE_DIR is not set";
    EXPECT_EQ(screenLinesMatching(source, kBody), (std::map<std::string, int>{})) << "a screen writes a message body: write it in protocol/";
}

}  // namespace
