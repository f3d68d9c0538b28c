#pragma once
// The screen captures of one day: a strip of thumbnails loaded from their
// addresses, page after page, and the photo viewer over the screen showing
// the capture chosen with its capture time. ImageTimeSelectView is the day
// picker that opens it.
//
// The strip holds thumbnails only for the captures in its view: a day of
// thousands of captures keeps a few views, handed on as the strip scrolls.

#include <vector>

#include "exchange/ListPaging.h"
#include "exchange/ReplyGate.h"
#include "platform/uikit/UIViewController.h"
#include "protocol/GetCapture.h"
#include "protocol/Property.h"
#include "ui/PixImageView.h"
#include "ui/PixPhotoViewController.h"

class ImageViewListController : public UIViewController, public UIScrollViewDelegate {
public:
    static constexpr NSInteger kFirstThumbTag = 32100, kLoadMoreTag = 2008, kLoadMoreSpinnerTag = 2007;

    static std::shared_ptr<ImageViewListController> init() { return UIViewController::init<ImageViewListController>(); }

    // Outlets of the interface file.
    std::shared_ptr<UIScrollView> scrollview;
    std::shared_ptr<UIImageView> mImageView;
    std::shared_ptr<UILabel> mTimeLabel;

    NX_PROPERTY(NSString, selectDate, setSelectDate);
    NX_PROPERTY(NSString, moreString, setMoreString);
    NX_PROPERTY(int, currentPage, setCurrentPage);
    NX_PROPERTY(int, pageNum, setPageNum);

public:
    const std::vector<std::shared_ptr<CaptureMessage>>& picUrlArray() const { return picUrlArray_; }
    // Whether a page is on its way.
    bool fetching() const { return gate_.busy(); }
    // The viewer on screen; one at a time.
    PixPhotoViewController* viewer() const { return viewer_.get(); }

    // A view built again opens the viewer on the capture it showed when its
    // first page comes.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // A page of captures, on the main thread; nil or empty ends the strip
    // (the exchange tells the parent there are no more).
    // A page with captures opens the viewer on the one at opensOn (the
    // first when it has no such capture).
    void didFinishRequest(const std::shared_ptr<CaptureReturnMessage>& result, size_t opensOn);
    // The strip moved: its thumbnails follow what it shows.
    void scrollViewDidScroll(UIScrollView* sv) override;

private:
    // The viewer shown here is a part of this screen, not the full-screen
    // viewer: the bars keep this screen's look while it shows.
    void keepOwnBarLook();
    std::shared_ptr<ImageViewListController> strong()
    {
        return std::static_pointer_cast<ImageViewListController>(shared_from_this());
    }
    // Loads the page, boxed: with the strip's waiting box while it is out.
    void downList(int page, size_t opensOn, bool boxed);
    void loadFirstPage(size_t opensOn);
    void showViewerAt(size_t index);
    void setStripWidth(bool withLoadMore);
    // Every capture in the strip's view has its thumbnail and no other
    // capture has one: thumbnails that left the view take the captures that
    // came into it.
    void layoutThumbnails();
    void showThumbnail(PixImageButton& thumb, size_t index);

    std::vector<std::shared_ptr<CaptureMessage>> picUrlArray_;
    std::shared_ptr<PixPhotoViewController> viewer_;
    size_t shownCapture_ = 0;  // the capture the viewer shows
    ReplyGate gate_;  // a refresh, or the screen left, makes the fetch under way stale
    int pageAsked_ = 0;           // the page of the last fetch
    bool reloadOnReturn_ = false;  // a refresh's page was dropped when the screen was left

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void refresh();
    void loadMore();
    void showPhotos(const id& sender);
    void goBack();
};

class ImageTimeSelectView : public UIViewController {
public:
    static constexpr NSInteger kCalendarTag = 810001;

    static std::shared_ptr<ImageTimeSelectView> init() { return UIViewController::init<ImageTimeSelectView>(); }

    void loadView() override;

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void sureBtnCallBack(const id& sender);
    void backBtnCallBack(const id& sender);
};
