/*
 * Makes a table the controller's view and answers for its rows with plain default-style cells.
 */
#include "platform/uikit/UITableViewController.h"

#include "platform/uikit/UIScreen.h"

// The cast is unchecked, so an overriding loadView must still set a UITableView.
UITableView* UITableViewController::tableView() { return static_cast<UITableView*>(view().get()); }

void UITableViewController::loadView()
{
    auto table = UITableView::initWithFrame(UIScreen::mainScreen().applicationFrame(), style_);
    auto self = std::dynamic_pointer_cast<UITableViewController>(shared_from_this());
    // The table holds both links weakly, so no ownership cycle forms.
    table->setDataSource(self);
    table->setDelegate(self);
    setView(table);
}

std::shared_ptr<UITableViewCell> UITableViewController::tableView_cellForRowAtIndexPath(UITableView* tv, NSIndexPath ip)
{
    return UITableViewCell::initWithStyle(UITableViewCellStyleDefault, "Cell");
}
