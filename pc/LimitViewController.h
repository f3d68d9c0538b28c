#pragma once
// The supervised PC's black lists: the web addresses it may not open
// (segment 0) and the programs it may not run (segment 1). Both load in
// pages of 20 with a loading row at the end; a web address can be added,
// one rule or every rule of the shown list deleted, and the list's weekly
// hour grid opened.
//
// Each list holds its rules and whether the loading row follows them; one
// load-more runs per list at a time, its rules are merged on the main
// thread into the list that asked, and a rule already listed is not
// appended again (the web request carries no page, so every page repeats
// it; a program page asked again after a deletion repeats the rules before
// the gap). Delete-all deletes what the service holds, page by page, not
// only the rules loaded.
// A load answers only the list as it was when the load started: after an
// addition, a deletion, a delete-all or a reload its late page is dropped,
// so rules deleted on the service never come back and added ones never go.

#include <vector>

#include "exchange/ListPaging.h"
#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/Category.h"
#include "protocol/UserRule.h"
#include "ui/LoadingBoxView.h"
#include "ui/MoreRowCell.h"

class LimitViewController : public UIViewController,
                            public UITableViewDelegate,
                            public UITableViewDataSource,
                            public UIAlertViewDelegate {
public:
    static constexpr NSInteger kAddAlertTag = 30001, kDeleteAllAlertTag = 30002;

    // Outlets of the interface file.
    std::shared_ptr<UITableView> myTableview;
    std::shared_ptr<UISegmentedControl> webOrSoft;
    std::shared_ptr<UIView> timeEditView;
    std::shared_ptr<UIButton> addButton, delAllButton, timeButton, reloadButton;

    int webPageIndex = 1;
    int softPageIndex = 1;

    struct RuleList {
        std::vector<std::shared_ptr<CategoryTempVO>> rules;
        bool loadingRow = false;  // the marker: the list ends in a full page
        std::shared_ptr<MoreRowCell> loadingCell;  // the marker's row, made with the view
        ReplyGate gate;           // moves on with every change the parent makes and every load
        PageCursor cursor;        // when a page that did not come is asked again
        bool fetching() const { return gate.busy(); }
    };
    const RuleList& webList() const { return web_; }
    const RuleList& softList() const { return soft_; }
    // The shown list's field of the add alert, while it is open.
    UITextField* addField() const { return addField_.get(); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // The Edit button while the shown list has rows; without it the table
    // leaves editing mode.
    void isShowEditBtn();
    void setSegSelectIndex(int index) { view(); webOrSoft->setSelectedSegmentIndex(index); }
    void setButtonHide() { view(); addButton->setHidden(true); }

    NSInteger tableView_numberOfRowsInSection(UITableView* tv, NSInteger section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip) override;
    std::optional<bool> tableView_canEditRowAtIndexPath(UITableView* tv, NSIndexPath ip) override;
    std::shared_ptr<UIView> tableView_viewForHeaderInSection(UITableView* tv, NSInteger section) override;
    std::optional<CGFloat> tableView_heightForHeaderInSection(UITableView*, NSInteger) override { return 22.0; }

private:
    std::shared_ptr<LimitViewController> strong() { return std::static_pointer_cast<LimitViewController>(shared_from_this()); }
    bool softShown() const { return webOrSoft->selectedSegmentIndex() == 1; }
    RuleList& shown() { return list(softShown()); }
    RuleList& list(bool soft) { return soft ? soft_ : web_; }
    void downList();
    void downMore(bool soft);
    // Rules of a page joined to a list: rules already listed are left out.
    static void append(RuleList& list, const std::shared_ptr<CategoryVO>& page, bool soft);
    // A list's first page, as a load or reload brings it.
    static void fillFirstPage(RuleList& list, const Replied<CategoryVO>& page, bool soft);
    static bool sameRule(const CategoryTempVO& a, const CategoryTempVO& b, bool soft);
    void reloadData();
    // The table drawn again on the main loop's next pass.
    void reloadTableSoon();
    void setEditTitle();
    void addWebRule(const NSString& typed);
    void webRuleAdded(const NSString& address, const Replied<MessageInfo>& reply);
    void ruleDeleted(bool soft, const CategoryTempVO& rule, const Replied<UserUrlRuleReturnMessage>& reply);
    void deleteAll();
    // What the service's list holds after a delete-all: none (done), or the
    // rules read and not deleted when it stopped.
    void listCleared(bool soft, const ServiceReply<bool>& done, const std::shared_ptr<CategoryVO>& left);

    RuleList web_, soft_;
    ReplyGate lists_;  // the loads of both lists at once, which the loading box stands for
    std::shared_ptr<LoadingBoxView> loading;
    std::shared_ptr<UITextField> addField_;
    SendHold adding_;    // the address added
    SendHold deleting_;  // a rule deleted, or a whole list

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<LimitViewController>;  // its interface file wires them
    void addUrlOrSoft(const id& sender);
    void delAllUrlOrSoft(const id& sender);
    void editTime(const id& sender);
    void webOrSoftValueChanged(const id& sender);
    // Both lists again from their first page.
    void reload();
    // The sender's selected state flips, then the Edit button follows the list.
    void timeLimitChanged(const id& sender);
    // Editing mode on or off, the Edit button reading Done while it is on.
    void edit();
    void goBack();
    void tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tv, UITableViewCellEditingStyle style, NSIndexPath ip) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger index) override;
};
