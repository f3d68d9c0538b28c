#pragma once
// What the supervised PC did on one day, in two pages side by side: the web
// addresses it visited (UrlViewController) and the programs it used
// (GameViewController). A calendar button picks another day.

#include <memory>

#include "pc/GameViewController.h"
#include "pc/UrlViewController.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

class RecordListView : public UIViewController, public UIActionSheetDelegate, public UIScrollViewDelegate {
public:
    // Outlets of the interface file.
    std::shared_ptr<UILabel> dateLabel;
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<UIButton> firstBtn, secondBtn;

    UrlViewController* urlView() const { return urlView_.get(); }
    GameViewController* gameView() const { return gameView_.get(); }

    // The page in view at the offset x of a scroll view w wide: 0 or 1; 0
    // for a view without width.
    static int pageAt(CGFloat x, CGFloat w);

    void viewDidLoad() override;
    void scrollViewDidScroll(UIScrollView* sv) override;

private:
    void loadData();
    void showDay(const NSString& day);

    std::shared_ptr<UrlViewController> urlView_;
    std::shared_ptr<GameViewController> gameView_;
    // The day shown ("yyyy-MM-dd"), nil until one is: kept off the view, so
    // a view built again after a memory warning shows the same day.
    NSString day_;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    friend struct UINibFile<RecordListView>;  // its interface file wires them
    void reload(const id& sender);
    void dateChanged(const id& sender);
    void typeChange(const id& sender);
    void actionSheet_didDismissWithButtonIndex(UIActionSheet* sheet, NSInteger index) override;
};
