// The tour walks the application as a person does: every control is touched
// through the touch path, so a control covered, off screen or disabled stops
// the tour instead of being reached anyway. Calling a control's action, a
// recogniser's or a delegate's method by hand proves nothing about the
// finger; the tour's sources are read, and such a call fails here. A table's
// own selection, deletion and accessory steps are the build's to refuse
// (NX_NOT_BY_HAND, platform/foundation/NXNotByHand.h): they do not compile in
// the tour or a screen's test. A screen's actions and delegate steps are its
// own methods, public for the platform to reach, so no declaration tells a
// finger's call of them from a hand's: those are what is read for here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A row's delegate step called on an object, as a table or a picker calls it
// when a finger selects, deletes or opens a row (a delegate's own definition
// of the step has no object before it).
const std::regex kRowByHand(R"((->|\.)\w+_(didSelectRow|commitEditingStyle|accessoryButtonTapped)\w*\()");

// An action called with no sender, as a control's target is; the delegate
// steps a finger or a key reaches; a control's actions sent by hand.
const std::regex kByHand(R"(->\w+\(nullptr\)|\w(Clicked|CallBack)\(|sendActionsForControlEvents|_didSelectRow|)"
                         R"(clickedButtonAtIndex|textFieldShouldReturn\()");

// A string literal's text: a name written in one (a catalogue naming where a
// request is sent from) calls nothing.
const std::regex kStringLiteral(R"("([^"\\]|\\.)*")");

// The lines of the folder's sources that match outside string literals, as
// "file:line: text".
std::vector<std::string> linesMatching(const fs::path& root, const fs::path& folder, const std::regex& pattern)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);)
            if (++number; std::regex_search(std::regex_replace(line, kStringLiteral, "\"\""), pattern))
                found.push_back(fs::relative(entry.path(), root).generic_string() + ":" + std::to_string(number) + ": " + line);
    }
    return found;
}

}  // namespace

TEST(TouchPath, TheTourTouchesEveryControlAsAFingerDoes)
{
    const char* source = std::getenv("NX_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "NX_SOURCE_DIR is not set";
    const auto found = linesMatching(source, "tools/tour", kByHand);
    std::string listed;
    for (const auto& line : found) listed += line + "\n";
    EXPECT_TRUE(found.empty()) << "called by hand instead of touched:\n" << listed;
}

// A screen test taps, deletes and opens a row as a person does, never
// through the delegate's steps; this file names them as examples.
TEST(TouchPath, TheTestsTapRowsAsAFingerDoes)
{
    const char* source = std::getenv("NX_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "NX_SOURCE_DIR is not set";
    std::string listed;
    for (const auto& line : linesMatching(source, "tests", kRowByHand))
        if (!line.starts_with("tests/platform/uikit/UITableView_test.cpp:") && !line.starts_with("tests/tools/TouchPath_test.cpp:"))
            listed += line + "\n";
    EXPECT_EQ(listed, "") << "rows selected or deleted by hand instead of touched";
}

// The pattern itself: what it must catch and what it must leave.
TEST(TouchPath, TheSearchTellsAHandMadeCallFromATouch)
{
    for (const char* byHand : {"home->reflasehBtnCallBack(nullptr);", "map->timeClicked(nullptr);", "form->goBack(nullptr);",
                               "login->textFieldShouldReturn(field);", "b->sendActionsForControlEvents(e);"})
        EXPECT_TRUE(std::regex_search(std::string(byHand), kByHand)) << byHand;
    for (const char* byHand : {"list->tableView_didSelectRowAtIndexPath(list->tableView(), {0, 2});",
                               "screen.tableView_commitEditingStyle_forRowAtIndexPath(tv, UITableViewCellEditingStyleDelete, ip);",
                               "records->tableView_accessoryButtonTappedForRowWithIndexPath(table, ip);",
                               "picker->delegate()->pickerView_didSelectRow_inComponent(picker, 3, 0);"})
        EXPECT_TRUE(std::regex_search(std::string(byHand), kRowByHand)) << byHand;
    for (const char* own : {"void tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath ip) override",
                            "void ListViewController::tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath ip)",
                            "EXPECT_EQ(d->tableView_titleForFooterInSection(d->tableView(), 0), NSString());",
                            "driver.tapRow(tv.get(), {0, 1})", "tour.driver.deleteRow(table, ip)"})
        EXPECT_FALSE(std::regex_search(std::string(own), kRowByHand)) << own;
    for (const char* touch : {"tour.driver.tapRow(list->tableView(), NSIndexPath::indexPathForRow(row, 0))",
                              "driver.tapRow(tv.get(), {0, 1})", "tour.driver.deleteRow(table, ip)",
                              "driver.setFrameHook(nullptr);", "tour.driver.pressReturn(field);",
                              "view->convertPoint(p, nullptr)"})
        EXPECT_FALSE(std::regex_search(std::string(touch), kByHand)) << touch;
}
