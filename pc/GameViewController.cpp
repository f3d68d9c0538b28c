#include "pc/GameViewController.h"

#include "app/ScreenFacts.h"
#include "pc/GameViewCell.h"
#include "pc/PCRecordCommon.h"
#include "platform/uikit/UINib.h"
#include "protocol/Constant.h"
#include "protocol/Internet.h"
#include "protocol/UserRule.h"

namespace {

// A program row: name and process on the left, publisher below, count right.
const bool kCellNib = (UINib::registerNib("GameViewCell", [](NSObject*) {
    auto cell = UITableViewCell::initWithStyle<GameViewCell>(UITableViewCellStyleDefault, "GameViewCell");
    UIView* content = cell->contentView();
    // Light on the page's black, like the web page's rows.
    cell->gameNameLabel = addLabel(content, CGRectMake(10, 3, 200, 22), 16, UIColor::whiteColor());
    cell->procNameLabel = addLabel(content, CGRectMake(10, 24, 200, 18), 13, UIColor::lightGrayColor());
    cell->authorLabel = addLabel(content, CGRectMake(10, 42, 200, 18), 13, UIColor::lightGrayColor());
    cell->numLabel = addLabel(content, CGRectMake(210, 20, 60, 24), 16, UIColor::whiteColor());
    cell->numLabel->textAlignment = UITextAlignmentRight;
    return std::vector<id>{cell};
}), true);

}  // namespace

RecordPageController::PageRequest GameViewController::pageRequest() const
{
    return [](const NSString& day, int page, int size) -> std::optional<std::vector<id>> {
        auto reply = Game::init()->RQGameAccess(pageBody(day, page, size));
        if (!reply) return std::nullopt;
        return ids(reply->list());
    };
}

std::function<ServiceReply<bool>()> GameViewController::blackListRequest(const id& record) const
{
    auto game = std::dynamic_pointer_cast<GameMessage>(record);
    if (!game) return [] { return ServiceReply<bool>(false); };
    auto rule = std::make_shared<UserGameRuleMessage>();
    rule->setProcName(game->procName());
    rule->setAuthor(game->author());
    rule->setGameName(game->gameName());
    rule->setUpdateTime(Constant::currentTime());
    return [rule] {
        return UserGameRule::init()->ADGameRuleSelf({rule}).map([](const auto& reply) { return reply->code() == "0"; });
    };
}

NSString GameViewController::nameOf(const id& record) const
{
    auto game = std::dynamic_pointer_cast<GameMessage>(record);
    if (!game) return NSString();
    return game->gameName().isNil() || game->gameName() == "" ? game->procName() : game->gameName();
}

std::shared_ptr<UITableViewCell> GameViewController::recordCell(UITableView* tv, NSIndexPath ip, const id& record)
{
    auto cell = std::dynamic_pointer_cast<GameViewCell>(tv->cellForRowAtIndexPath(ip));
    if (!cell) cell = std::dynamic_pointer_cast<GameViewCell>(UINib::loadNibNamed("GameViewCell", this).back());
    auto game = std::dynamic_pointer_cast<GameMessage>(record);
    cell->gameNameLabel->setText(orText(game->gameName(), "gameviewctrl_didnotknow"));
    cell->procNameLabel->setText(orText(game->procName(), "gameviewctrl_didnotknow"));
    cell->authorLabel->setText(orText(game->author(), "gameviewctrl_didnotknow"));
    cell->numLabel->setText(orText(game->number(), "gameviewctrl_didnotknow"));
    cell->accessoryType = UITableViewCellAccessoryDetailDisclosureButton;
    return cell;
}

NX_SCREEN_FACTS(GameViewController, {
    .stops = {"pc-day-programs"},
    .keeps = "the pages loaded",
    .leftBy = "with the day's records",
    .noSignalStop = ScreenFacts::kLaidInside
});
