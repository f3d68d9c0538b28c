/*
 * Shows the pictures of a photo source one page at a time and keeps bars, caption and title in
 * step with pageIndex_. The factories all end in initWithPhotoSource; viewDidLoad then builds the
 * scroll view, the caption and one empty slot per photo. viewWillAppear saves the navigation
 * controller's bar styles, applies the viewer's own and calls moveToPhotoAtIndex_animated, which
 * detaches distant pages, loads the wanted one and refreshes the controls. Two notifications feed
 * back in: a tap toggles the bars, and a finished load refreshes the state. viewWillDisappear puts
 * the saved styles back.
 */
#include "ui/PixPhotoViewController.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"

namespace {
const NSString kHideCustomTabBar = "hideCustomTabBar";
const NSString kBringCustomTabBarToFront = "bringCustomTabBarToFront";
std::atomic<void (*)(bool)> gOnScreenHook{nullptr};

void tellOnScreen(bool onScreen)
{
    // The pointer is loaded once, so the null test and the call see the same hook even if another
    // thread replaces it in between.
    if (auto hook = gOnScreenHook.load()) hook(onScreen);
}

bool isPad() { return UIDevice::currentDevice().userInterfaceIdiom == UIUserInterfaceIdiomPad; }

// System versions compare as numbers ("3.2", "4.3").
bool systemVersionAtLeast(double version) { return std::strtod(UIDevice::currentDevice().systemVersion.str().c_str(), nullptr) >= version; }

std::shared_ptr<UIBarButtonItem> fixedSpace(CGFloat width)
{
    auto item = UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItemFixedSpace, nullptr, SEL{});
    item->width = width;
    return item;
}
}  // namespace

// ---- Creation ---------------------------------------------------------------------

std::shared_ptr<PixPhotoViewController> PixPhotoViewController::initWithPhotoSource(std::shared_ptr<PixPhotoSource> source)
{
    auto vc = UIViewController::init<PixPhotoViewController>();
    auto center = NSNotificationCenter::defaultCenter();
    // The null object means a post from any sender arrives, so with two viewers alive both hear
    // it; photoViewDidFinishLoading therefore checks which photo the news is about.
    center->addObserver(vc.get(), NX_SEL(PixPhotoViewController, toggleBarsNotification), PixPhotoViewToggleBarsNotification, nullptr);
    center->addObserver(vc.get(), NX_SEL(PixPhotoViewController, photoViewDidFinishLoading), PixPhotoDidFinishLoadingNotification,
                        nullptr);
    vc->setHidesBottomBarWhenPushed(true);
    vc->setWantsFullScreenLayout(true);
    vc->photoSource_ = std::move(source);
    return vc;
}

std::shared_ptr<PixPhotoViewController> PixPhotoViewController::initWithPhoto(const std::shared_ptr<PixPhoto>& photo)
{
    // A single photo is wrapped in a source of one, so the paging code needs no separate case;
    // photoCount() is then 1 and setupToolbar leaves out the arrows.
    return initWithPhotoSource(PixQuickPhotoSource::initWithPhotos({photo}));
}

std::shared_ptr<PixPhotoViewController> PixPhotoViewController::initWithImage(const std::shared_ptr<UIImage>& image)
{
    return initWithPhoto(PixQuickPhoto::initWithImage(image));
}

std::shared_ptr<PixPhotoViewController> PixPhotoViewController::initWithImageURL(const std::shared_ptr<NSURL>& url)
{
    return initWithPhoto(PixQuickPhoto::initWithImageURL(url));
}

// The center was given a raw pointer to this object, so the registrations must go before the
// object does, or a later post would call into freed memory.
PixPhotoViewController::~PixPhotoViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// ---- View lifecycle ----------------------------------------------------------------

void PixPhotoViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::blackColor());
    setWantsFullScreenLayout(true);
    // The scroll view and the caption are built only when missing; viewDidUnload clears both
    // pointers, which makes the next load build them again.
    if (!scrollView_) {
        NX_LOG("image view width height ==== %f, %f", view()->frame().size.width, view()->frame().size.height);
        scrollView_ = UIScrollView::initWithFrame(view()->bounds());
        // shared_from_this needs an object already owned by a shared_ptr, which the factories
        // provide; it would fail in a constructor.
        scrollView_->setDelegate(std::static_pointer_cast<PixPhotoViewController>(shared_from_this()));
        scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                                         UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin |
                                         UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin);
        scrollView_->setMultipleTouchEnabled(true);
        // With scrolling off, shownPhotoIndex answers with pageIndex_. Turning it on makes that
        // method derive the page from the content offset instead.
        scrollView_->scrollEnabled = false;
        scrollView_->directionalLockEnabled = true;
        scrollView_->canCancelContentTouches = true;
        scrollView_->delaysContentTouches = true;
        scrollView_->setClipsToBounds(true);
        scrollView_->alwaysBounceHorizontal = false;
        scrollView_->bounces = true;
        scrollView_->pagingEnabled = true;
        scrollView_->showsHorizontalScrollIndicator = false;
        scrollView_->showsVerticalScrollIndicator = false;
        scrollView_->setBackgroundColor(view()->backgroundColor());
        view()->addSubview(scrollView_);
    }
    if (!captionView_) {
        const CGRect f = view()->frame();
        // A placeholder frame just below the bottom edge; setupScrollViewContentSize gives the
        // caption its real place and height.
        captionView_ = PixPhotoCaptionView::initWithFrame(CGRectMake(0, f.size.height, f.size.width, 1));
        view()->addSubview(captionView_);
    }
    // The slot count must match photoCount(), because loadScrollViewWithPage checks its index
    // against the count and then indexes this vector directly. A source that grew after this point
    // would need the vector resized first.
    photoViews_.assign(static_cast<size_t>(photoCount()), nullptr);
    // A lone photo on a pad is loaded here already, without waiting for viewWillAppear. The bars
    // hidden here are shown again there if the viewer appears inside a navigation controller.
    if (photoCount() == 1 && isPad()) {
        if (auto* nav = navigationController()) {
            nav->setNavigationBarHidden(true, false);
            nav->setToolbarHidden(true, false);
        }
        enqueuePhotoViewAtIndex(pageIndex_);
        loadScrollViewWithPage(pageIndex_);
        setViewState();
    }
}

void PixPhotoViewController::setOnScreenHook(void (*hook)(bool onScreen)) { gOnScreenHook = hook; }

void PixPhotoViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    tellOnScreen(true);
    NSNotificationCenter::defaultCenter()->postNotificationName(kHideCustomTabBar, nullptr);
    auto& app = UIApplication::sharedApplication();
    auto* nav = navigationController();
    if (nav && isPad()) nav->setNavigationBarHidden(false, false);
    // Saved on the first appearance only. When the viewer appears again, say after the mail
    // composer closes, the bars may already carry its black style, and a second save would
    // overwrite the values meant to be restored.
    if (!storedOldStyles_) {
        oldStatusBarStyle_ = app.statusBarStyle();
        if (nav) {
            oldNavBarTintColor_ = nav->navigationBar()->tintColor;
            oldNavBarStyle_ = nav->navigationBar()->barStyle;
            oldNavBarTranslucent_ = nav->navigationBar()->translucent();
            oldToolBarTintColor_ = nav->toolbar()->tintColor;
            oldToolBarStyle_ = nav->toolbar()->barStyle;
            oldToolBarTranslucent_ = nav->toolbar()->translucent();
            // Read before the toolbar is shown below; afterwards the answer would be false
            // whatever the host had.
            oldToolBarHidden_ = nav->toolbarHidden();
        }
        storedOldStyles_ = true;
    }
    if (nav) {
        if (nav->toolbarHidden()) nav->setToolbarHidden(false, true);
        nav->navigationBar()->tintColor = nullptr;
        nav->navigationBar()->barStyle = UIBarStyleBlack;
        nav->navigationBar()->setTranslucent(true);
        nav->toolbar()->tintColor = nullptr;
        nav->toolbar()->barStyle = UIBarStyleBlackTranslucent;
        nav->toolbar()->setTranslucent(true);
    }
    // The order matters: setupToolbar makes new buttons, the content size gives the scroll view
    // room, and the move then scrolls to the page and sets the enabled state of those new buttons.
    setupToolbar();
    setupScrollViewContentSize();
    moveToPhotoAtIndex_animated(pageIndex_, false);
}

void PixPhotoViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    // Must come before the styles are restored: off the pad it also shows the toolbar, which would
    // undo the hiding below for a host that had its toolbar hidden.
    showBarsWhenLeaving(animated);
    tellOnScreen(false);
    NSNotificationCenter::defaultCenter()->postNotificationName(kBringCustomTabBarToFront, nullptr);
    auto* nav = navigationController();
    if (nav && storedOldStyles_) {
        nav->navigationBar()->barStyle = oldNavBarStyle_;
        nav->navigationBar()->tintColor = oldNavBarTintColor_;
        nav->navigationBar()->setTranslucent(oldNavBarTranslucent_);
    }
    // The status bar style belongs to the application, so it is restored even when there is no
    // navigation controller.
    if (storedOldStyles_) UIApplication::sharedApplication().setStatusBarStyle(oldStatusBarStyle_, true);
    if (nav && storedOldStyles_) {
        if (oldToolBarHidden_) {
            nav->setToolbarHidden(true, true);
        } else {
            if (nav->toolbarHidden()) nav->setToolbarHidden(false, true);
            nav->toolbar()->barStyle = oldToolBarStyle_;
            nav->toolbar()->tintColor = oldToolBarTintColor_;
            nav->toolbar()->setTranslucent(oldToolBarTranslucent_);
        }
    }
}

void PixPhotoViewController::viewDidUnload()
{
    UIViewController::viewDidUnload();
    // pageIndex_ is kept, so when the view is loaded again the next viewWillAppear returns to the
    // same picture with new pages.
    photoViews_.clear();
    scrollView_ = nullptr;
    captionView_ = nullptr;
}

// ---- Toolbar and bars ----------------------------------------------------------------

void PixPhotoViewController::setupToolbar()
{
    auto& app = UIApplication::sharedApplication();
    if (isPad()) {
        navigationItem()->setRightBarButtonItem(
            UIBarButtonItem::initWithTitle("Done", UIBarButtonItemStyleDone, shared_from_this(), NX_SEL(PixPhotoViewController, done)));
    } else {
        app.setStatusBarStyle(UIStatusBarStyleBlackTranslucent, true);
    }
    // The action slot is an empty space: its action never fires without a target.
    actionButton_ = fixedSpace(40);
    // setViewState still switches this item's enabled flag by the loading state of the shown page,
    // even though the slot is empty.
    actionButton_->action = NX_SEL(PixPhotoViewController, actionButtonHit);
    auto flex = UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, SEL{});
    // With fewer than two photos the arrows are not created, which is why setViewState tests both
    // pointers before using them.
    if (photoCount() < 2) {
        toolbarItems_ = {flex, actionButton_};
    } else {
        const id me = shared_from_this();
        leftButton_ = UIBarButtonItem::initWithImage(UIImage::imageNamed("pixpv_left.png"), UIBarButtonItemStylePlain, me,
                                                     NX_SEL(PixPhotoViewController, moveBack));
        rightButton_ = UIBarButtonItem::initWithImage(UIImage::imageNamed("pixpv_right.png"), UIBarButtonItemStylePlain, me,
                                                      NX_SEL(PixPhotoViewController, moveForward));
        // The two flexible spaces share the free width equally, and the leading 40 points balance
        // the 40-point action slot, so the arrows stay centred around their 80-point gap. The same
        // flex item can stand in both places because it holds no state of its own here.
        toolbarItems_ = {fixedSpace(40), flex, leftButton_, fixedSpace(80), rightButton_, flex, actionButton_};
    }
    if (auto* nav = navigationController()) nav->toolbar()->setItems(toolbarItems_);
}

void PixPhotoViewController::setupScrollViewContentSize()
{
    auto* nav = navigationController();
    const CGFloat toolbarSize = nav ? nav->toolbar()->frame().size.height : 0;
    // view() loads the view if needed, and viewDidLoad creates scrollView_ and captionView_; both
    // are dereferenced below without a test, so this line has to come first.
    const CGRect b = view()->bounds();
    // One screen width per photo: 5 photos at 320 points give a content width of 1600.
    const CGSize content = CGSizeMake(b.size.width * static_cast<CGFloat>(photoCount()), b.size.height);
    if (scrollView_->contentSize() != content) scrollView_->setContentSize(content);
    // The caption rests on top of the toolbar. With a height of 480 and a toolbar of 44 it starts
    // at 480 - (44 + 40) = 396; without a navigation controller the toolbar counts as 0 and it
    // starts at 440.
    captionView_->setFrame(CGRectMake(0, b.size.height - (toolbarSize + kCaptionHeight), b.size.width, kCaptionHeight));
}

void PixPhotoViewController::setBarsHidden_animated(bool hidden, bool animated)
{
    // Only a repeated hide is skipped. A repeated show runs through, so it can also bring back
    // bars that something else has hidden.
    if (hidden && barsHidden_) return;
    setStatusBarHidden_animated(hidden, animated);
    auto* nav = navigationController();
    if (!isPad()) {
        if (nav) {
            nav->setNavigationBarHidden(hidden, animated);
            nav->setToolbarHidden(hidden, animated);
        }
    } else if (nav) {
        // On a pad the bars are faded by alpha and stay in place, so the navigation controller
        // still reports them as not hidden; barsHidden_ is what records the state on both kinds of
        // device.
        if (animated) {
            UIView::beginAnimations(NSString(), nullptr);
            UIView::setAnimationDuration(0.3);
            UIView::setAnimationCurve(UIViewAnimationCurveEaseInOut);
        }
        nav->navigationBar()->setAlpha(hidden ? 0 : 1);
        nav->toolbar()->setAlpha(hidden ? 0 : 1);
        if (animated) UIView::commitAnimations();
    }
    captionView_->setCaptionHidden(hidden);
    barsHidden_ = hidden;
}

void PixPhotoViewController::showBarsWhenLeaving(bool animated)
{
    // The test keeps a viewer whose bars are already visible from touching the host's bars as it
    // leaves.
    if (barsHidden_) setBarsHidden_animated(false, animated);
}

void PixPhotoViewController::setStatusBarHidden_animated(bool hidden, bool)
{
    // strtod stops at a second dot, so "4.3.1" reads as 4.3 and passes, while "3.1" returns here.
    // The fade is used whatever the caller passes for animated.
    if (isPad() || !systemVersionAtLeast(3.2)) return;
    UIApplication::sharedApplication().setStatusBarHidden(hidden, UIStatusBarAnimationFade);
}

// ---- Paging ---------------------------------------------------------------------------

NSInteger PixPhotoViewController::centerPhotoIndex() const
{
    if (!scrollView_) return 0;
    const CGFloat width = scrollView_->frame().size.width;
    if (width <= 0) return 0;
    // Rounds to the page that covers most of the width. At width 320, offset 159 gives
    // floor(-0.003) + 1 = 0, and offset 160 gives floor(0) + 1 = 1, so the switch falls at half a
    // page.
    return static_cast<NSInteger>(std::floor((scrollView_->contentOffset().x - width * 0.5) / width) + 1);
}

NSInteger PixPhotoViewController::shownPhotoIndex() const
{
    return scrollView_ && !scrollView_->scrollEnabled ? pageIndex_ : centerPhotoIndex();
}

PixPhotoImageView* PixPhotoViewController::pageAt(NSInteger index) const
{
    // An index out of range and an empty slot both give nullptr, so callers can ask for neighbours
    // such as index - 1 and need one test.
    if (index < 0 || index >= static_cast<NSInteger>(photoViews_.size())) return nullptr;
    return photoViews_[static_cast<size_t>(index)].get();
}

CGRect PixPhotoViewController::pageFrame() const
{
    return CGRectMake(0, 0, scrollView_->bounds().size.width, scrollView_->bounds().size.height);
}

void PixPhotoViewController::moveToPhotoAtIndex_animated(NSInteger index, bool animated)
{
    if (index < 0 || index >= photoCount()) {
        NX_LOG("no photo at index %ld of %ld", index, photoCount());
        return;
    }
    view();  // the pages live in the view
    // Set before the steps below, since setViewState takes the title, the caption and the arrows
    // from it.
    pageIndex_ = index;
    setViewState();
    // Detaching comes before loading so that a page just released can serve the new index, which
    // keeps the number of page views small.
    enqueuePhotoViewAtIndex(index);
    loadScrollViewWithPage(index);
    if (auto* page = pageAt(index)) scrollView_->scrollRectToVisible(page->frame(), animated);
    // A failed picture brings the bars back, so the user is not left with an empty screen and no
    // controls.
    if (photoSource_->photoAtIndex(pageIndex_)->didFail()) setBarsHidden_animated(false, true);
    // The neighbours stay attached after the move, so their zoom is ended here; otherwise coming
    // back to one could show it still enlarged.
    if (index + 1 < photoCount())
        if (auto* next = pageAt(index + 1)) next->killScrollViewZoom();
    if (index >= 1)
        if (auto* previous = pageAt(index - 1)) previous->killScrollViewZoom();
}

void PixPhotoViewController::enqueuePhotoViewAtIndex(NSInteger index)
{
    for (NSInteger p = 0; p < static_cast<NSInteger>(photoViews_.size()); ++p) {
        auto& page = photoViews_[static_cast<size_t>(p)];
        if (!page) continue;
        // Keeps index - 1 to index + 1 and detaches the rest. A detached page stays in its slot,
        // and its missing superview is what marks it as free for dequeuePhotoView.
        if (p > index + 1 || p < index - 1) {
            page->prepareForReusue();
            page->removeFromSuperview();
        } else {
            page->setTag(0);
        }
    }
}

std::shared_ptr<PixPhotoImageView> PixPhotoViewController::dequeuePhotoView()
{
    for (size_t p = 0; p < photoViews_.size(); ++p) {
        const auto& page = photoViews_[p];
        if (page && !page->superview()) {
            // The tag carries the slot number back to loadScrollViewWithPage, which needs it to
            // empty the old slot. The page itself is not taken out here.
            page->setTag(static_cast<NSInteger>(p));
            return page;
        }
    }
    return nullptr;
}

void PixPhotoViewController::loadScrollViewWithPage(NSInteger page)
{
    if (page < 0 || page >= photoCount() || !scrollView_) return;
    auto& slot = photoViews_[static_cast<size_t>(page)];
    if (!slot) {
        // The swap moves the free page into this slot and leaves the old slot empty, so one page
        // is never held by two slots. Going from photo 0 to photo 3, the page in slot 0 is
        // detached, gets tag 0 and ends in slot 3. The slot reference stays valid because the
        // vector is not resized.
        if (auto reused = dequeuePhotoView()) std::swap(photoViews_[static_cast<size_t>(reused->tag())], slot);
    }
    if (!slot) slot = PixPhotoImageView::initWithFrame(pageFrame());
    // Also runs for a page already in place, so a page that was detached but never moved gets its
    // photo back.
    slot->setPhoto(photoSource_->photoAtIndex(page));
    if (!slot->superview()) scrollView_->addSubview(slot);
    // Every page is placed at the origin and not at page * width, which is why the offset cannot
    // tell which one is shown.
    slot->setFrame(CGRectMake(0, 0, scrollView_->frame().size.width, scrollView_->frame().size.height));
}

void PixPhotoViewController::layoutScrollViewSubviews()
{
    const NSInteger index = currentPhotoIndex();
    // Covers one page behind and two ahead. At index 0 with two photos, -1 and 2 are skipped while
    // 0 and 1 are loaded.
    for (NSInteger page = index - 1; page < index + 3; ++page) {
        if (page < 0 || page >= photoCount()) continue;
        if (!pageAt(page) || !pageAt(page)->superview()) loadScrollViewWithPage(page);
        auto* view = pageAt(page);
        if (view && view->frame() != pageFrame()) {
            UIView::beginAnimations(NSString(), nullptr);
            UIView::setAnimationDuration(0.1);
            view->setFrame(pageFrame());
            UIView::commitAnimations();
        }
    }
}

void PixPhotoViewController::setViewState()
{
    if (leftButton_) leftButton_->enabled = pageIndex_ > 0;
    if (rightButton_) rightButton_->enabled = pageIndex_ + 1 < photoCount();
    if (actionButton_) {
        auto* page = pageAt(shownPhotoIndex());
        // The action is off while the page is missing or still loading; photoViewDidFinishLoading
        // calls this method again to update it.
        actionButton_->enabled = page && !page->isLoading();
    }
    // The index counts from 0 and the title from 1, so index 0 of five reads "1 of 5"; a lone
    // picture gets no title.
    setTitle(photoCount() < 2 ? NSString("")
                              : NSString::stringWithFormat("%i of %i", static_cast<int>(pageIndex_ + 1), static_cast<int>(photoCount())));
    // The comparison guards an empty source, where pageIndex_ is 0 and there is no photo to ask.
    if (captionView_ && pageIndex_ < photoCount()) captionView_->setCaptionText_hidden(photoSource_->photoAtIndex(pageIndex_)->caption(), false);
}

void PixPhotoViewController::photoViewDidFinishLoading(const id& notification)
{
    auto* n = dynamic_cast<NSNotification*>(notification.get());
    auto* info = n ? dynamic_cast<PixPhotoLoadInfo*>(n->object().get()) : nullptr;
    const NSInteger shown = shownPhotoIndex();
    if (!info || shown < 0 || shown >= photoCount()) return;
    auto photo = info->value.find("photo");
    // Loads of neighbouring pages report here too; a result for a photo other than the shown one
    // must not change the bars or the buttons.
    if (photo == info->value.end() || photo->second != photoSource_->photoAtIndex(shown)) return;
    auto failed = info->value.find("failed");
    // A missing "failed" entry, or one that is not a boxed bool, counts as success.
    auto* flag = failed == info->value.end() ? nullptr : dynamic_cast<NSBox<bool>*>(failed->second.get());
    if (flag && flag->value && barsHidden_) setBarsHidden_animated(false, true);
    setViewState();
}

// ---- Photo actions ----------------------------------------------------------------------

std::shared_ptr<UIImage> PixPhotoViewController::shownImage() const
{
    auto* page = pageAt(shownPhotoIndex());
    return page ? page->imageView()->image.get() : nullptr;
}

void PixPhotoViewController::actionButtonHit(const id&)
{
    std::vector<NSString> buttons{"Save", "Copy"};
    // Email comes last, so leaving it out does not shift the positions of Save and Copy, which the
    // click handler relies on.
    if (MFMailComposeViewController::canSendMail()) buttons.push_back("Email");
    auto sheet = UIActionSheet::initWithTitle("", std::static_pointer_cast<PixPhotoViewController>(shared_from_this()),
                                              isPad() ? NSString() : NSString("Cancel"), NSString(), buttons);
    sheet->actionSheetStyle = UIActionSheetStyleBlackTranslucent;
    sheet->showInView(view().get());
    setBarsHidden_animated(true, true);
}

void PixPhotoViewController::actionSheet_clickedButtonAtIndex(UIActionSheet* sheet, NSInteger index)
{
    // Runs before the cancel test, so the bars hidden when the sheet opened come back on cancel as
    // well.
    setBarsHidden_animated(false, true);
    if (index == sheet->cancelButtonIndex) return;
    // Positions are counted from the first ordinary button: if that has index 1, a click on index
    // 2 gives 1, which is Copy. The order must match the list built in actionButtonHit.
    const NSInteger choice = index - sheet->firstOtherButtonIndex;
    if (choice == 0) savePhoto();
    else if (choice == 1) copyPhoto();
    else if (choice == 2) emailPhoto();
}

void PixPhotoViewController::savePhoto() { UIImageWriteToSavedPhotosAlbum(shownImage()); }

void PixPhotoViewController::copyPhoto()
{
    // Without an image there is no PNG data, and the pasteboard keeps what it had.
    if (auto png = UIImagePNGRepresentation(shownImage())) UIPasteboard::generalPasteboard().setData(*png, "public.png");
}

void PixPhotoViewController::emailPhoto()
{
    auto png = UIImagePNGRepresentation(shownImage());
    if (!png) return;
    auto composer = MFMailComposeViewController::init();
    composer->setSubject("Shared Photo");
    composer->addAttachmentData(*png, "png", "Photo.png");
    // The delegate has to be set, because the composer is dismissed in the delegate callback below
    // and not by itself.
    composer->mailComposeDelegate = std::static_pointer_cast<PixPhotoViewController>(shared_from_this());
    presentModalViewController(composer, true);
}

void PixPhotoViewController::mailComposeController_didFinishWithResult_error(MFMailComposeViewController*, MFMailComposeResult result,
                                                                             const std::shared_ptr<NSError>&)
{
    // Dismissed for every result, sent and cancelled alike; a failure alone adds an alert.
    dismissModalViewControllerAnimated(true);
    if (result == MFMailComposeResultFailed)
        UIAlertView::initWithTitle("", "Failed sending media, please try again...", nullptr, "OK", {})->show();
}

void PixPhotoViewController::doneSavingImage() { NX_LOG("done saving image"); }

// ---- Rotation ------------------------------------------------------------------------------

bool PixPhotoViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isPad() || orientation != UIInterfaceOrientationPortraitUpsideDown;
}

void PixPhotoViewController::willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, NSTimeInterval)
{
    rotating_ = true;
    if (orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight) {
        const CGRect screen = UIScreen::mainScreen().bounds();
        // The screen bounds are taken as portrait, so height and width change places: a 320 by 480
        // screen with 5 photos gives 2400 by 320. A turn to portrait is left to
        // setupScrollViewContentSize once the rotation ends.
        scrollView_->setContentSize(CGSizeMake(screen.size.height * static_cast<CGFloat>(photoCount()), screen.size.width));
    }
    for (NSInteger p = 0; p < static_cast<NSInteger>(photoViews_.size()); ++p)
        if (auto* page = pageAt(p); page && p != pageIndex_) page->setHidden(true);
}

void PixPhotoViewController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation, NSTimeInterval)
{
    for (const auto& page : photoViews_)
        if (page) page->rotateToOrientation(orientation);
}

void PixPhotoViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation)
{
    // The view now has its final bounds, so the content size and caption are computed first; the
    // move then reloads the current page at the new size before the hidden pages return.
    setupScrollViewContentSize();
    moveToPhotoAtIndex_animated(pageIndex_, false);
    if (auto* page = pageAt(pageIndex_)) scrollView_->scrollRectToVisible(page->frame(), true);
    for (const auto& page : photoViews_)
        if (page) page->setHidden(false);
    rotating_ = false;
}
