#pragma once
// The web addresses the supervised PC visited on a day, with their counts.

#include "pc/RecordPageController.h"

class UrlViewController : public RecordPageController {
public:
    NSString tableView_titleForHeaderInSection(UITableView* tv, NSInteger section) override;

protected:
    const char* keys() const override { return "urlviewctrl"; }
    PageRequest pageRequest() const override;
    std::function<ServiceReply<bool>()> blackListRequest(const id& record) const override;
    NSString nameOf(const id& record) const override;
    std::shared_ptr<UITableViewCell> recordCell(UITableView* tv, NSIndexPath ip, const id& record) override;
};
