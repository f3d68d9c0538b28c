#pragma once
// The programs the supervised PC used on a day, with their counts.

#include "pc/RecordPageController.h"

class GameViewController : public RecordPageController {
public:
    using RecordPageController::reload;
    // Starts again from the first page (the object is not looked at).
    void reload(const id&) { reload(); }
    std::optional<CGFloat> tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath) override { return 65.0; }

protected:
    const char* keys() const override { return "gameviewctrl"; }
    PageRequest pageRequest() const override;
    std::function<ServiceReply<bool>()> blackListRequest(const id& record) const override;
    NSString nameOf(const id& record) const override;
    std::shared_ptr<UITableViewCell> recordCell(UITableView* tv, NSIndexPath ip, const id& record) override;
};
