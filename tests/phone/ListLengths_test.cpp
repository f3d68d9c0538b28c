// The phone's long lists at 20, 1,000 and 5,000 rows: the family numbers and
// the invitations (a page at a time behind their "next page" row), scrolled
// from the top to the end through the real screens: every row once and in
// order, with about a screen of cells alive.
#include <gtest/gtest.h>

#include "phone/FamilyViewController.h"
#include "phone/InviteFriendsViewController.h"
#include "phone/PhoneMoreViewController.h"
#include "platform/testing/NXTableScroll.h"
#include "tests/phone/PhoneFixture.h"

using namespace phonetest;

namespace {

// Fixture shared by both list tests, with the row count as the test parameter. Each test seeds
// `records` with that many generated rows, opens the screen by tapping its menu row, then scrolls
// and compares the numbers read from the cells with the seeded ones, in order.
class PhoneListLengths : public PhoneTest, public ::testing::WithParamInterface<int> {
protected:
    // The member pointer picks which menu label to tap, and T is the screen expected on top
    // afterwards. Null means the phone or menu did not open, or another screen is on top, so
    // callers assert on the result before using it.
    template <class T>
    T* openFromMenu(std::shared_ptr<UILabel> PhoneMoreViewController::*row)
    {
        if (!openPhone()) return nullptr;
        auto* menu = openTab<PhoneMoreViewController>();
        if (!menu) return nullptr;
        EXPECT_TRUE(tapRow((menu->*row).get()));
        settle();
        return dynamic_cast<T*>(topScreen());
    }
    // Zero-padding gives each row a distinct 11-digit number: 1 becomes 13800000001 and 5000
    // becomes 13800005000. A skipped, repeated or swapped row therefore shows up in the
    // comparison.
    static std::string numberOf(int i)
    {
        char number[16];
        std::snprintf(number, sizeof number, "138%08d", i);
        return number;
    }
    // The number a row's cell shows; nothing for the "next page" row.
    static std::optional<std::string> numberShown(UITableViewCell& cell, NSInteger tag)
    {
        auto* label = dynamic_cast<UILabel*>(cell.viewWithTag(tag));
        if (!label) return std::nullopt;
        return label->text().str();
    }
};

}  // namespace

TEST_P(PhoneListLengths, FamilyNumbersScrollEndToEndWithAboutAScreenOfCells)
{
    std::vector<servicedouble::FamilyNumber> numbers;
    std::vector<std::string> expected;
    for (int i = 1; i <= GetParam(); ++i) {
        numbers.push_back({numberOf(i), "Relative " + std::to_string(i), "亲情", "0", "2026-11-10 19:01:00", "0"});
        expected.push_back(numberOf(i));
    }
    records.setFamily(kPhoneUser, numbers);
    auto* family = openFromMenu<FamilyViewController>(&PhoneMoreViewController::lblRelatives);
    ASSERT_NE(family, nullptr);
    ASSERT_EQ(family->tableData.size(), expected.size());
    // The size check above has shown the data is complete, so the busy check can be a constant
    // false.
    const NXTableScroll scroll = NXScrollEndToEnd(driver, family->table.get(), [] { return false; }, [](UITableViewCell& cell) {
        return numberShown(cell, FamilyViewController::kNumberTag);
    });
    EXPECT_EQ(scroll.rows, expected);
    // The limit depends on the screen, not the row count: with 10 rows to a screen it is 22,
    // whether the list has 20 rows or 5,000.
    EXPECT_LE(scroll.mostLive, 2 * scroll.screen + 2);
}

TEST_P(PhoneListLengths, InvitationsScrollEndToEndPageByPageWithAboutAScreenOfCells)
{
    std::vector<servicedouble::Invitation> sent;
    std::vector<std::string> expected;
    for (int i = 1; i <= GetParam(); ++i) {
        sent.push_back({numberOf(i), "Friend " + std::to_string(i), "2026-12-01 10:00:00"});
        expected.push_back(numberOf(i));
    }
    records.setInvitations(kPhoneUser, sent);
    auto* list = openFromMenu<InviteFriendsViewController>(&PhoneMoreViewController::lblInvite);
    ASSERT_NE(list, nullptr);
    // Both conditions matter: an idle list may still be empty, and scrolling needs the first rows
    // in place.
    ASSERT_TRUE(driver.pumpUntil([&] { return !list->fetching() && !list->tableData.empty(); }, 10));
    const NXTableScroll scroll = NXScrollEndToEnd(driver, list->table.get(), [&] { return list->fetching(); }, [](UITableViewCell& cell) {
        return numberShown(cell, InviteFriendsViewController::kNumberTag);
    });
    EXPECT_TRUE(scroll.settled);
    EXPECT_EQ(scroll.rows, expected);
    EXPECT_FALSE(list->hasPlaceholder());
    EXPECT_LE(scroll.mostLive, 2 * scroll.screen + 2);
}

INSTANTIATE_TEST_SUITE_P(Rows, PhoneListLengths, ::testing::Values(20, 1000, 5000));
