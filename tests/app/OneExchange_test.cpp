// Every screen talks to the service through the one exchange
// (app/Exchange.h): a worker detached, a gate opened or answered, or a hold
// taken or let go by hand in a screen is how a control came to send twice or
// stay held after a failure. The screens' sources are read, and a hand-made
// exchange outside the one way fails here.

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

// Per source file of the screens, the lines that make an exchange by hand.
std::map<std::string, int> exchangesByHand(const fs::path& root)
{
    std::map<std::string, int> found;
    for (const char* folder : {"app", "pc", "phone", "appshell"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            if (isTheOneWay(file)) continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                if (std::regex_search(line, kByHand)) ++found[file];
        }
    }
    return found;
}

TEST(OneExchange, NoScreenTalksToTheServiceOutsideTheOneExchange)
{
    const char* source = std::getenv("NX_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "NX_SOURCE_DIR is not set";
    EXPECT_EQ(exchangesByHand(source), (std::map<std::string, int>{})) << "a screen sends outside app/Exchange.h";
}

}  // namespace
