// Names as their readers write them: every script draws with glyphs of its
// own (no missing-glyph boxes), Arabic joins, Hebrew reads right to left,
// emoji are colour pictures, and text is measured, broken and cut as it is
// drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/NXSnapshot.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/detail/NXText.h"
#include "tools/snapshot/Snapshot.h"

namespace {

// A white view that draws what it is given in black.
class Ink : public UIView {
public:
    static std::shared_ptr<Ink> drawing(CGSize size, std::function<void()> draw)
    {
        auto view = std::make_shared<Ink>();
        view->setFrame(CGRectMake(0, 0, size.width, size.height));
        view->setBackgroundColor(UIColor::whiteColor());
        view->draw_ = std::move(draw);
        return view;
    }
    void drawRect(CGRect) override
    {
        UIColor::blackColor()->setFill();
        draw_();
    }

private:
    std::function<void()> draw_;
};

const CGSize kCanvas = CGSizeMake(160, 40);
const CGPoint kPen = CGPointMake(8, 10);

snapshot::Image drawn(const NSString& text, const UIFontRef& font = UIFont::systemFontOfSize(20))
{
    auto view = Ink::drawing(kCanvas, [=] { drawAtPoint(text, kPen, font); });
    return snapshot::renderView(view.get());
}

// The character no project font has: what a missing glyph looks like.
const NSString kMissing("\U0010FFFD");

}  // namespace

// Each character (or cluster) of a name in any script is drawn with a glyph
// of its own, never the missing-glyph box.
TEST(Text, NamesInEveryScriptDrawWithGlyphsOfTheirOwn)
{
    NXUITestDriver driver;
    const auto box = drawn(kMissing);
    ASSERT_FALSE(snapshot::matches(box, drawn(" "))) << "the missing glyph draws a box";
    const std::vector<std::pair<const char*, std::vector<const char*>>> names = {
        {"Latin", {"A", "n", "é", "e\u0301", "ß"}},
        {"Chinese", {"张", "小", "明"}},
        {"Arabic", {"م", "ح", "د", "ع", "ل", "ي", "\u0628\u064E"}},
        {"Hebrew", {"ד", "ו", "כ", "ה", "ן"}},
        {"emoji", {"😀", "❤\uFE0F", "👍🏽", "👨\u200D👩\u200D👧", "🇮🇱"}},
    };
    for (const auto& [script, clusters] : names)
        for (const char* cluster : clusters) EXPECT_FALSE(snapshot::matches(drawn(cluster), box)) << script << " " << cluster;
}

// Arabic letters take the forms that join them to their neighbours, as a
// reader writes them: the word draws as its positional forms, and lam-alef
// as its ligature.
TEST(Text, ArabicLettersJoin)
{
    NXUITestDriver driver;
    const std::pair<const char*, const char*> words[] = {
        {"محمد", "ﻣﺤﻤﺪ"},  // initial, medial, medial, final
        {"بيت", "ﺑﻴﺖ"},
        {"لا", "ﻻ"},
    };
    for (const auto& [word, forms] : words) {
        EXPECT_TRUE(snapshot::matches(drawn(word), drawn(forms))) << word;
        EXPECT_FALSE(snapshot::matches(drawn(word), drawn(kMissing))) << word;
    }
}

// Hebrew reads right to left; a left-to-right word beside it keeps its own
// order, and the paragraph takes its direction from its first letter. Each
// case is held against its letters forced into the order a reader sees.
TEST(Text, HebrewReadsRightToLeft)
{
    NXUITestDriver driver;
    const std::string forceLeftToRight("\u202D");
    const std::pair<const char*, const char*> cases[] = {
        {"שלום", "םולש"},
        {"Dad שלום", "Dad םולש"},
        {"שלום Tom", "Tom םולש"},
        {"שלום 2024", "2024 םולש"},
    };
    for (const auto& [text, seen] : cases) {
        const auto expected = drawn(forceLeftToRight + seen);
        EXPECT_TRUE(snapshot::matches(drawn(text), expected)) << text;
        EXPECT_FALSE(snapshot::matches(drawn(forceLeftToRight + text), expected)) << text << " is not its mirror";
    }
}

// Emoji are colour pictures whatever the text colour; a sequence joined by
// zero-width joiners (a family) and a flag are one picture each, so they
// measure as one.
TEST(Text, EmojiAreColourPictures)
{
    NXUITestDriver driver;
    auto view = Ink::drawing(kCanvas, [] { drawAtPoint("😀", kPen, UIFont::systemFontOfSize(20)); });
    const auto image = NXSnapshotImage(view.get(), 1);
    int coloured = 0;
    for (CGFloat y = 0.5; y < kCanvas.height; y += 1)
        for (CGFloat x = 0.5; x < kCanvas.width; x += 1) {
            const NXPixel p = NXImagePixelAt(image, CGPointMake(x, y));
            coloured += std::abs(p.r - p.b) > 80;  // the face's yellow
        }
    EXPECT_GT(coloured, 100);

    const auto font = UIFont::systemFontOfSize(20);
    const CGFloat one = sizeWithFont("😀", font).width;
    EXPECT_GT(one, 10);
    EXPECT_EQ(sizeWithFont("👨\u200D👩\u200D👧", font).width, one);
    EXPECT_EQ(sizeWithFont("🇮🇱", font).width, one);
    EXPECT_EQ(sizeWithFont("👍🏽", font).width, one);
}

// Lines are broken and cut between clusters, never inside one: a family
// emoji or a letter with its mark stays whole.
TEST(Text, LinesBreakAndCutBetweenClusters)
{
    NXUITestDriver driver;
    const auto font = UIFont::systemFontOfSize(20);
    const std::string family("👨\u200D👩\u200D👧");
    const CGFloat one = sizeWithFont(family, font).width;
    const NSString three(family + family + family);
    EXPECT_EQ(sizeWithFont(three, font, CGSizeMake(one + 2, 1000), UILineBreakModeCharacterWrap).height,
              std::ceil(3 * font->lineHeight() - 1e-9));

    const auto text = nxtext::plain(three, font);
    const auto lines = nxtext::layout(text, one * 1.8, UILineBreakModeTailTruncation, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].end, 5u) << "one whole family and the ellipsis";

    const auto marks = nxtext::plain("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", font);
    for (const auto mode : {UILineBreakModeCharacterWrap, UILineBreakModeTailTruncation})
        for (const auto& line : nxtext::layout(marks, 25, mode, mode == UILineBreakModeCharacterWrap ? 0 : 1)) {
            EXPECT_EQ(line.begin % 2, 0u);
            EXPECT_EQ(line.end % 2, 0u);
        }
}

// A right-to-left name too long for its label is cut at its end, which is
// its left: the ellipsis stands at the left edge, and what is shown is what
// was measured (the label's ink stays inside it).
TEST(Text, ARightToLeftNameIsCutOnItsLeft)
{
    NXUITestDriver driver;
    const auto font = UIFont::systemFontOfSize(17);
    const CGRect box = CGRectMake(0, 0, 90, 24);
    for (const char* name : {"אברהם בן יצחק כהן", "عبد الرحمن بن محمد"}) {
        // The label on a wider white ground, so ink past its end would show.
        auto ground = Ink::drawing(CGSizeMake(140, 24), [] {});
        auto label = UILabel::initWithFrame(box);
        label->setText(name);
        label->font = font;
        label->setBackgroundColor(UIColor::whiteColor());
        label->lineBreakMode = UILineBreakModeTailTruncation;
        ground->addSubview(label);
        ASSERT_TRUE(nxtext::labelText(*label).cut) << name;
        const auto cut = snapshot::renderView(ground.get());
        const CGRect rect = nxtext::labelText(*label).rect;
        const auto ellipsis = snapshot::renderView(Ink::drawing(CGSizeMake(140, 24), [&] { drawInRect("…", rect, font); }).get());
        ASSERT_EQ(cut.rgba.size(), ellipsis.rgba.size());
        const CGFloat ellipsisWidth = sizeWithFont("…", font).width;
        // The ellipsis alone in the first columns, and nothing past the label's end.
        int differing = 0, pastEnd = 0, inked = 0;
        for (int y = 0; y < cut.height; ++y)
            for (int x = 0; x < cut.width; ++x) {
                const uint8_t red = cut.rgba[(static_cast<size_t>(y) * cut.width + x) * 4];
                if (x < ellipsisWidth - 1) differing += red != ellipsis.rgba[(static_cast<size_t>(y) * cut.width + x) * 4];
                if (x > box.size.width) pastEnd += red != 255;
                inked += red < 128;
            }
        EXPECT_GT(inked, 100) << name;
        EXPECT_EQ(differing, 0) << name;
        EXPECT_EQ(pastEnd, 0) << name;
    }
}

// A label whose whole text fits lays it out once for each drawing, shadow or
// not: the lines that tell it fits are the lines it measures and draws, each
// the paragraph it shows as shaped once. One that must be cut lays it out
// twice: once to tell, once for the lines it shows.
TEST(Text, ALabelLaysItsTextOutOnceForTheLinesItShows)
{
    NXUITestDriver driver;
    auto label = UILabel::initWithFrame(CGRectMake(0, 0, 200, 40));
    label->setText("Anna Müller 张小明");
    label->numberOfLines = 2;
    label->shadowColor = UIColor::grayColor();
    label->shadowOffset = CGSizeMake(0, 1);
    const auto shown = nxtext::labelText(*label);
    ASSERT_FALSE(shown.cut);
    ASSERT_EQ(shown.lines.size(), 1u);
    size_t laidOut = nxtext::layoutsMade(), shaped = nxtext::shapingsMade();
    ASSERT_TRUE(snapshot::renderView(label.get()).width > 0);
    EXPECT_EQ(nxtext::layoutsMade() - laidOut, 1u);
    EXPECT_EQ(nxtext::shapingsMade() - shaped, 1u);

    // Two paragraphs, the first ending in blanks (which take no room), the
    // second too long for its line: neither line shows its paragraph as it
    // was shaped.
    label->setText("Anna  \nMüller Müller Müller Müller Müller");
    label->lineBreakMode = UILineBreakModeTailTruncation;
    laidOut = nxtext::layoutsMade();
    const auto two = nxtext::labelText(*label);
    EXPECT_EQ(nxtext::layoutsMade() - laidOut, 2u);
    ASSERT_TRUE(two.cut);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_TRUE(two.lines[1].ellipsisAtEnd);
    EXPECT_EQ(two.lines[0].width, nxtext::layout(nxtext::plain("Anna", label->font), nxtext::kUnbounded, UILineBreakModeClip, 1)[0].width);
    EXPECT_LE(two.lines[1].width, 200);
}

namespace {

const char* const kNames[] = {
    "Anna Müller",
    "张小明的电脑",
    "محمد علي",
    "דוד כהן",
    "Emma 👧🏼 & 🐶",
    "עדי – Noa's iPad",
    "أحمد الصغير 📱",
    "A very long family name that runs past the end of the row, 120 characters of it so that it must be cut short at the end",
};

struct Names : UITableViewDataSource, UITableViewDelegate {
    NSInteger tableView_numberOfRowsInSection(UITableView*, NSInteger) override { return std::size(kNames); }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath ip) override
    {
        auto cell = UITableViewCell::initWithStyle(UITableViewCellStyleSubtitle, "name");
        cell->textLabel()->setText(kNames[ip.row]);
        cell->detailTextLabel()->setText(kNames[(ip.row + 3) % std::size(kNames)]);
        cell->accessoryType = UITableViewCellAccessoryDisclosureIndicator;
        return cell;
    }
};

}  // namespace

// A screen of names in every script as the parent sees them: a navigation
// title, table rows with their subtitles, cut where they run long.
TEST(Text, NamesInEveryScriptOnAScreen)
{
    NXUITestDriver driver;
    auto names = std::make_shared<Names>();
    auto list = UITableViewController::initWithStyle(UITableViewStylePlain);
    list->setTitle("عائلة كوهين 👨\u200D👩\u200D👧");
    auto nav = UINavigationController::initWithRootViewController(list);
    driver.show(nav);
    list->tableView()->setBackgroundColor(UIColor::whiteColor());
    list->tableView()->setDataSource(names);
    list->tableView()->setDelegate(names);
    list->tableView()->reloadData();
    driver.layout();
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver.window(), "tests/platform/uikit/snapshots/names-in-every-script"));
}

// Labels in every script: one line each, centred and right-aligned, a name
// wrapped over two lines and one shrunk to fit.
TEST(Text, LabelsInEveryScript)
{
    NXUITestDriver driver;
    auto screen = UIView::initWithFrame(CGRectMake(0, 0, 320, 300));
    screen->setBackgroundColor(UIColor::whiteColor());
    CGFloat y = 6;
    auto add = [&](const char* text, UITextAlignment alignment, NSInteger lines, bool shrink) {
        auto label = UILabel::initWithFrame(CGRectMake(10, y, 300, lines == 1 ? 24 : 44));
        label->setText(text);
        label->textAlignment = alignment;
        label->numberOfLines = lines;
        label->lineBreakMode = lines == 1 ? UILineBreakModeTailTruncation : UILineBreakModeWordWrap;
        label->adjustsFontSizeToFitWidth = shrink;
        label->minimumFontSize = 12;
        label->setBackgroundColor(UIColor::colorWithRed(0.93, 0.95, 1, 1));
        screen->addSubview(label);
        y += label->frame().size.height + 6;
    };
    add("محمد علي", UITextAlignmentLeft, 1, false);
    add("محمد علي", UITextAlignmentRight, 1, false);
    add("דוד כהן", UITextAlignmentCenter, 1, false);
    add("张小明 Anna 👋🏽", UITextAlignmentLeft, 1, false);
    add("العائلة الكريمة في البيت الكبير قرب المدرسة", UITextAlignmentLeft, 1, false);
    add("משפחת כהן מתל אביב והבית הגדול ליד בית הספר", UITextAlignmentLeft, 2, false);
    add("Grandma's 📱 في البيت الكبير", UITextAlignmentLeft, 1, true);
    add("👨\u200D👩\u200D👧\u200D👦 ❤\uFE0F ☺ ☺\uFE0F 1\uFE0F\u20E3", UITextAlignmentLeft, 1, false);
    EXPECT_TRUE(snapshot::viewMatchesExpected(screen.get(), "tests/platform/uikit/snapshots/labels-in-every-script"));
}
