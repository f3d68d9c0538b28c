#pragma once
// What the record pages of a day share (the web addresses it visited, the
// programs it used): each loads 20 records at a time behind a trailing row
// that loads more, and puts a record on the PC's black list from the row's
// detail button.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "exchange/ListPaging.h"
#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UITableViewController.h"
#include "protocol/ServiceReply.h"
#include "ui/MoreRowCell.h"

class Body;

// What both pages share. One load runs per page at a time: the page asked is
// the one after the records held, the records are merged on the main thread
// into the list of the day that asked, a page that did not come is asked
// again after a back-off, and only the marker row is ever taken away.
class RecordPageController : public UITableViewController, public UIAlertViewDelegate {
public:
    std::vector<id> list;      // the records
    bool marker = false;       // the trailing row that loads more follows them
    int currentPage = 1;
    int pageSize = 20;
    NSString dateString;
    std::optional<NSIndexPath> selectedIndex;
    bool fetching() const { return gate_.busy(); }

    void viewDidLoad() override;
    // Starts again from page 1.
    void reload();

    NSInteger tableView_numberOfRowsInSection(UITableView* tv, NSInteger section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip) override;

protected:
    // "urlviewctrl" or "gameviewctrl": the prefix of the page's texts.
    virtual const char* keys() const = 0;
    // One page of records, asked on a worker; nothing when no reply came.
    using PageRequest = std::function<std::optional<std::vector<id>>(const NSString& day, int page, int size)>;
    virtual PageRequest pageRequest() const = 0;
    // Puts the record, read here on the main thread, on the black list when
    // run on a worker; whether the service took it.
    virtual std::function<ServiceReply<bool>()> blackListRequest(const id& record) const = 0;
    virtual NSString nameOf(const id& record) const = 0;
    virtual std::shared_ptr<UITableViewCell> recordCell(UITableView* tv, NSIndexPath ip, const id& record) = 0;
    NSString text(const char* key) const;
    // The request body of one page of the day's records.
    static std::shared_ptr<Body> pageBody(const NSString& day, int page, int size);

private:
    std::shared_ptr<RecordPageController> strong() { return std::static_pointer_cast<RecordPageController>(shared_from_this()); }
    // Loads the page, boxed: with the page's loading box while it is out;
    // currentPage becomes the page once it came.
    void downList(int page, bool boxed);
    void nextPage(bool boxed);

    ReplyGate gate_;  // a reload makes the load under way stale
    SendHold blackListing_;  // the record sent to the black list
    PageCursor cursor_;
    std::shared_ptr<MoreRowCell> moreCell_;  // the marker's row, made with the view

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void tableView_didSelectRowAtIndexPath(UITableView* tv, NSIndexPath ip) override;
    void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView* tv, NSIndexPath ip) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alert, NSInteger index) override;
};
