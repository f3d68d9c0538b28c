/*
 * Shows a modal login form for an HTTP request that needs credentials, one dialog at a time.
 * Requests that come while a dialog is up wait in a list shared by the whole class. Login or
 * cancel answers the dialog's own request together with the waiting ones for the same place and
 * realm, then dismisses the form. Once its view has disappeared, the next waiting request that is
 * still alive gets a new dialog. install() connects all this to the HTTP transfers, so it has to
 * run before they can ask for a dialog.
 */
#include "ui/NXAuthenticationDialog.h"

#include <algorithm>
#include <cmath>

#include "http/NXHTTPRequest.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr NSTimeInterval kRotationDuration = 0.3;
constexpr CGFloat kFieldInset = 10;

// Main thread only: the dialog on screen and the requests waiting for one.
std::shared_ptr<NXAuthenticationDialog>& current()
{
    // Holds the dialog from just before it is shown until viewDidDisappear clears it; while it is
    // set, new requests queue.
    static std::shared_ptr<NXAuthenticationDialog> dialog;
    return dialog;
}

std::vector<std::shared_ptr<NXHTTPRequest>>& waiting()
{
    static std::vector<std::shared_ptr<NXHTTPRequest>> list;
    return list;
}

void removeWaiting(const std::shared_ptr<NXHTTPRequest>& r)
{
    auto& list = waiting();
    // Drops each entry equal to r, so a request queued twice goes in one call; one that is not
    // queued changes nothing.
    list.erase(std::remove(list.begin(), list.end(), r), list.end());
}

NSString orEmpty(const NSString& s) { return s.isNil() ? NSString("") : s; }

// Two nil realms match, a nil and a text do not. The nil tests come first, so == sees only real
// strings.
bool sameRealm(const NSString& a, const NSString& b) { return a.isNil() ? b.isNil() : (!b.isNil() && a == b); }

}  // namespace

// ---- Class-wide ---------------------------------------------------------------------

std::shared_ptr<NXAuthenticationDialog> NXAuthenticationDialog::make()
{
    auto d = UIViewController::init<NXAuthenticationDialog>();
    auto center = NSNotificationCenter::defaultCenter();
    // The centre is given the plain address, which is why the destructor has to remove the
    // observer.
    center->addObserver(d.get(), NX_SEL(NXAuthenticationDialog, keyboardWillShow), UIKeyboardWillShowNotification, nullptr);
    if (!d->onTablet()) {
        UIDevice& device = UIDevice::currentDevice();
        // Turned on only when nobody has done so yet. The flag remembers it, so the destructor
        // ends just what this dialog began.
        if (!device.isGeneratingDeviceOrientationNotifications()) {
            device.beginGeneratingDeviceOrientationNotifications();
            d->didEnableRotationNotifications_ = true;
        }
        center->addObserver(d.get(), NX_SEL(NXAuthenticationDialog, orientationChanged), UIDeviceOrientationDidChangeNotification,
                            nullptr);
    }
    return d;
}

void NXAuthenticationDialog::install()
{
    // Two functions go to the transfers: one tells whether a key window exists to show a form in,
    // the other presents it.
    NXHTTPTransfer::setDialogPresenter(
        {[] { return UIApplication::sharedApplication().hasKeyWindow(); }, &presentAuthenticationDialogForRequest});
}

void NXAuthenticationDialog::presentAuthenticationDialogForRequest(const std::shared_ptr<NXHTTPRequest>& request)
{
    if (!request) return;
    if (current()) {
        // Taken up again by presentNextDialog once the dialog now on screen has disappeared,
        // unless that dialog's answer covers this request too.
        waiting().push_back(request);
        return;
    }
    // Nobody can type (the window went since the request looked): fail as
    // when there is no dialog at all.
    if (!UIApplication::sharedApplication().keyWindow()) return request->cancelAuthentication();
    auto dialog = make();
    // Set before show(), so a request that arrives while the form is being built is queued instead
    // of opening a second dialog.
    current() = dialog;
    dialog->request_ = request;
    // Fixed once, before show() reads it: the title, the realm, the scheme and the choice of
    // credentials to fill in all go by type_. A need of 2 gives a proxy dialog, other values a
    // server one.
    dialog->type_ = request->authentication().authenticationNeeded() == 2 ? Proxy : Server;
    dialog->show();
}

void NXAuthenticationDialog::dismissCurrent()
{
    // d is a copy of the shared pointer, so the dialog outlives this call even if viewDidDisappear
    // clears current() during it.
    if (auto d = current()) d->presentingController()->dismissModalViewControllerAnimated(true);
}

std::shared_ptr<NXAuthenticationDialog> NXAuthenticationDialog::currentDialog() { return current(); }

std::vector<std::shared_ptr<NXHTTPRequest>> NXAuthenticationDialog::waitingRequests() { return waiting(); }

// ---- Life ---------------------------------------------------------------------------

NXAuthenticationDialog::~NXAuthenticationDialog()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (didEnableRotationNotifications_) UIDevice::currentDevice().endGeneratingDeviceOrientationNotifications();
    // The isViewLoaded test keeps the destructor from creating a view just to remove it.
    if (presentingController_ && presentingController_->isViewLoaded()) presentingController_->view()->removeFromSuperview();
}

bool NXAuthenticationDialog::onTablet() const
{
    return UIDevice::currentDevice().userInterfaceIdiom == UIUserInterfaceIdiomPad;
}

std::shared_ptr<UIViewController> NXAuthenticationDialog::presentingController()
{
    // Made on first use and then kept, because the controller that presented the form must also
    // dismiss it. Its view has no size and takes no touches; it sits in the key window only so
    // that the form can be presented without knowing the app's own controllers.
    if (!presentingController_) {
        presentingController_ = UIViewController::init<NXAutorotatingViewController>();
        auto view = presentingController_->view();
        view->setFrame(CGRectZero);
        view->setUserInteractionEnabled(false);
        if (auto window = UIApplication::sharedApplication().keyWindow()) window->addSubview(view);
    }
    return presentingController_;
}

void NXAuthenticationDialog::dismiss()
{
    if (current().get() == this) return dismissCurrent();
    presentingController()->dismissModalViewControllerAnimated(true);
}

void NXAuthenticationDialog::viewDidDisappear(bool animated)
{
    // current() may hold the last reference, so clearing it could destroy this object before
    // presentNextDialog has run.
    auto keep = me();
    // Must come before presentNextDialog, which would otherwise find a dialog still up and put the
    // request back in the queue. The comparison leaves another dialog's entry alone.
    if (current().get() == this) current().reset();
    presentNextDialog();
}

void NXAuthenticationDialog::presentNextDialog()
{
    // A request cancelled or timed out while it waited has nobody to hand
    // what is typed to: it gets no dialog.
    auto& list = waiting();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const auto& r) { return r->isCancelled() || r->isFinished() || r->complete() || r->error(); }),
               list.end());
    if (list.empty()) return;
    // Only the first gets a dialog. With A, B and C waiting, A is shown while B and C stay queued,
    // to be answered along with A or to follow it.
    auto next = list.front();
    list.erase(list.begin());
    presentAuthenticationDialogForRequest(next);
}

// ---- Showing ------------------------------------------------------------------------

void NXAuthenticationDialog::show()
{
    auto v = view();
    v->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
    // A copy of the list, since removing a view changes the one the parent holds.
    const auto old = v->subviews();
    for (const auto& s : old) s->removeFromSuperview();

    bar_ = UIView::initWithFrame<UINavigationBar>(CGRectMake(0, 0, v->bounds().size.width, 44));
    bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    item_ = std::make_shared<UINavigationItem>();
    item_->title = type_ == Proxy ? request_->proxyHost() : (request_->url() ? request_->url()->host() : NSString());
    item_->leftBarButtonItem = UIBarButtonItem::initWithBarButtonSystemItem(
        UIBarButtonSystemItemCancel, me(), NX_SEL0(NXAuthenticationDialog, cancelAuthenticationFromDialog));
    item_->rightBarButtonItem = UIBarButtonItem::initWithTitle("Login", UIBarButtonItemStyleDone, me(),
                                                               NX_SEL0(NXAuthenticationDialog, loginWithCredentialsFromDialog));
    v->addSubview(bar_);

    tableView_ = UITableView::initWithFrame(CGRectZero, UITableViewStyleGrouped);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::clearColor());
    tableView_->setDelegate(me());
    tableView_->setDataSource(me());
    v->addSubview(tableView_);
    // Places the table, still of zero size, below the bar, so both must exist by now.
    showTitle();
    tableView_->reloadData();

    if (onTablet()) setModalPresentationStyle(UIModalPresentationFormSheet);
    presentingController()->presentModalViewController(me(), true);
    // The field takes the keyboard once the form is in the window.
    if (auto* field = usernameField()) field->becomeFirstResponder();
}

void NXAuthenticationDialog::showTitle()
{
    // An orientation change can arrive after make() but before show() has built the bar;
    // layoutForm would then have nothing to work on.
    if (!item_) return;
    const UIDeviceOrientation o = UIDevice::currentDevice().orientation();
    // Only the two upright positions get a prompt; sideways, flat or unknown clears it. The prompt
    // affects the bar's height, hence the new layout afterwards.
    if (o == UIDeviceOrientationPortrait || o == UIDeviceOrientationPortraitUpsideDown)
        item_->prompt = type_ == Proxy ? "Login to this secure proxy server." : "Login to this secure server.";
    else
        item_->prompt = NSString();
    layoutForm();
}

// Fits the bar to its item and puts the form below it.
void NXAuthenticationDialog::layoutForm()
{
    bar_->pushNavigationItem(item_, false);
    bar_->sizeToFit();
    bar_->pushNavigationItem(item_, false);  // again, laid out in the fitted height
    const CGRect b = view()->bounds();
    const CGFloat barHeight = bar_->frame().size.height;
    // In a view 320 x 460 with a bar fitted to 74 points, the table starts at 74 and is 386 high.
    tableView_->setFrame(CGRectMake(0, barHeight, b.size.width, b.size.height - barHeight));
}

// ---- The buttons ----------------------------------------------------------------------

void NXAuthenticationDialog::loginWithCredentialsFromDialog()
{
    // Dismissing can clear current(), so this reference keeps the dialog alive until the method
    // returns.
    auto keep = me();
    // Read once, before any request is answered; a missing field or nil text becomes an empty
    // string.
    const NSString user = orEmpty(usernameField() ? usernameField()->text() : NSString());
    const NSString password = orEmpty(passwordField() ? passwordField()->text() : NSString());
    const bool ntlm = usesNTLM();
    const NSString domain = ntlm && domainField() ? orEmpty(domainField()->text()) : NSString();
    // The loop runs over a list of its own, so removeWaiting can erase from the shared one without
    // disturbing it.
    for (const auto& r : requestsRequiringTheseCredentials()) {
        if (type_ == Proxy) {
            r->authentication().setProxyUsername(user);
            r->authentication().setProxyPassword(password);
            // Set for NTLM only; under other schemes the request keeps whatever domain it had.
            if (ntlm) r->authentication().setProxyDomain(domain);
        } else {
            r->authentication().setUsername(user);
            r->authentication().setPassword(password);
            if (ntlm) r->authentication().setDomain(domain);
        }
        // The credentials have to be in place before the retry.
        r->retryUsingSuppliedCredentials();
        // Once answered, it must leave the queue, or it could get a dialog of its own when this
        // one disappears.
        removeWaiting(r);
    }
    dismiss();
}

void NXAuthenticationDialog::cancelAuthenticationFromDialog()
{
    auto keep = me();
    // Covers the same group as a login, so the user is not asked again for a place just refused.
    for (const auto& r : requestsRequiringTheseCredentials()) {
        r->cancelAuthentication();
        removeWaiting(r);
    }
    dismiss();
}

std::vector<std::shared_ptr<NXHTTPRequest>> NXAuthenticationDialog::requestsRequiringTheseCredentials() const
{
    std::vector<std::shared_ptr<NXHTTPRequest>> found;
    if (!request_) return found;
    // Proxy credentials belong to the proxy; server credentials to the site.
    auto samePlace = [&](const NXHTTPRequest& r) {
        // For a proxy, the host, port and realm must agree; the sites the requests are bound for
        // do not matter.
        if (type_ == Proxy)
            return r.proxyHost() == request_->proxyHost() && r.proxyPort() == request_->proxyPort() &&
                   sameRealm(r.authentication().proxyAuthenticationRealm(), request_->authentication().proxyAuthenticationRealm());
        // A request without a URL matches nothing here. Scheme and port count as well as host, so
        // one host asked over http and over https makes two places, and what is typed for one is
        // not given to the other.
        auto a = r.url(), b = request_->url();
        return a && b && a->host() == b->host() && a->port() == b->port() && a->scheme() == b->scheme() &&
               sameRealm(r.authentication().authenticationRealm(), request_->authentication().authenticationRealm());
    };
    // The need must agree too, so a request waiting for server credentials is not handed a
    // proxy's.
    for (const auto& r : waiting())
        if (r != request_ && r->authentication().authenticationNeeded() == request_->authentication().authenticationNeeded() && samePlace(*r)) found.push_back(r);
    // The dialog's own request was skipped in the loop, so it is added here once, last, whether or
    // not others matched.
    found.push_back(request_);
    return found;
}

// ---- Keyboard and rotation ------------------------------------------------------------

void NXAuthenticationDialog::keyboardWillShow(const id& notification)
{
    // The keyboard can rise for some other field before show() has made the table.
    if (onTablet() || !tableView_) return;
    auto* n = dynamic_cast<NSNotification*>(notification.get());
    if (!n) return;
    // Without a frame of the expected type in the notification, the insets stay as they were.
    auto it = n->userInfo().find(UIKeyboardFrameEndUserInfoKey);
    auto* frame = it == n->userInfo().end() ? nullptr : dynamic_cast<NSBox<CGRect>*>(it->second.get());
    if (!frame) return;
    // A height of 216 adds 216 points of room under the last row, so it can be scrolled clear of
    // the keyboard.
    const UIEdgeInsets insets = UIEdgeInsetsMake(0, 0, frame->value.size.height, 0);
    tableView_->setContentInset(insets);
    tableView_->scrollIndicatorInsets = insets;
}

void NXAuthenticationDialog::orientationChanged(const id&)
{
    if (onTablet()) return;
    // The prompt goes by the device's orientation, the turn below by the status bar's.
    showTitle();
    const UIInterfaceOrientation o = UIApplication::sharedApplication().statusBarOrientation();
    CGFloat angle = 0;
    if (o == UIInterfaceOrientationPortraitUpsideDown) angle = M_PI;
    else if (o == UIInterfaceOrientationLandscapeRight) angle = M_PI / 2;
    else if (o == UIInterfaceOrientationLandscapeLeft) angle = -M_PI / 2;
    CGRect frame = UIScreen::mainScreen().applicationFrame();
    // Width and height trade places because the form is laid out upright and then turned: 300 x
    // 480 becomes 480 x 300.
    if (o == UIInterfaceOrientationLandscapeRight || o == UIInterfaceOrientationLandscapeLeft)
        std::swap(frame.size.width, frame.size.height);
    auto v = view();
    const CGAffineTransform previous = v->transform();
    // A frame means nothing reliable under a rotation, so the size is set with no transform. The
    // old one then goes back, and the animation starts from the angle last shown.
    v->setTransform(CGAffineTransformIdentity);
    v->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    v->setTransform(previous);
    UIView::beginAnimations(NSString(), nullptr);
    UIView::setAnimationDuration(kRotationDuration);
    v->setTransform(CGAffineTransformMakeRotation(angle));
    // Now the box around the turned view: 480 x 300 after a quarter turn gives 300 x 480. Writing
    // it back with the screen's origin moves the form and keeps its size.
    const CGRect now = v->frame();
    v->setFrame(CGRectMake(frame.origin.x, frame.origin.y, now.size.width, now.size.height));
    UIView::commitAnimations();
}

// ---- The form ---------------------------------------------------------------------------

NSString NXAuthenticationDialog::scheme() const
{
    if (!request_) return NSString();
    return type_ == Proxy ? request_->authentication().proxyAuthenticationScheme() : request_->authentication().authenticationScheme();
}

// The section count and the login both ask this, so the domain is read only when the form has a
// row for it.
bool NXAuthenticationDialog::usesNTLM() const { return scheme() == kCFHTTPAuthenticationSchemeNTLM; }

UITextField* NXAuthenticationDialog::textFieldInRow(NSInteger row, NSInteger section) const
{
    if (!tableView_) return nullptr;
    // A row may have no cell at the moment; the null then returned is something callers have to
    // check for.
    auto cell = tableView_->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
    if (!cell) return nullptr;
    // The content view also holds the cell's own (empty) labels.
    for (const auto& v : cell->contentView()->subviews())
        if (auto* field = dynamic_cast<UITextField*>(v.get())) return field;
    return nullptr;
}

// Section 0 holds user and password; NTLM adds section 1 with the domain alone, three rows in all.
std::optional<NSInteger> NXAuthenticationDialog::numberOfSectionsInTableView(UITableView*) { return usesNTLM() ? 2 : 1; }

NSInteger NXAuthenticationDialog::tableView_numberOfRowsInSection(UITableView*, NSInteger section) { return section == 0 ? 2 : 1; }

std::shared_ptr<UITableViewCell> NXAuthenticationDialog::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath ip)
{
    // Built anew on each call with an empty field, so a reload drops typed text; show() reloads
    // before anyone can type.
    auto cell = UITableViewCell::initWithStyle(UITableViewCellStyleDefault, NSString());
    cell->selectionStyle = UITableViewCellSelectionStyleNone;
    cell->setBackgroundColor(UIColor::whiteColor());
    UIView* content = cell->contentView();
    // The inset counts on both sides: a content area of 300 x 44 leaves a field of 280 x 24.
    auto field = UITextField::initWithFrame(CGRectInset(content->bounds(), kFieldInset, kFieldInset));
    field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    field->autocapitalizationType = UITextAutocapitalizationTypeNone;
    field->autocorrectionType = UITextAutocorrectionTypeNo;
    if (ip.section == 0 && ip.row == 0) {
        field->placeholder = "User";
    } else if (ip.section == 0 && ip.row == 1) {
        field->placeholder = "Password";
        field->secureTextEntry = true;
    } else {
        field->placeholder = "Domain";
    }
    content->addSubview(field);
    return cell;
}

NSString NXAuthenticationDialog::tableView_titleForHeaderInSection(UITableView*, NSInteger section)
{
    if (section != 0 || !request_) return NSString();
    // The realm of whoever asks: the proxy's for a proxy dialog.
    return type_ == Proxy ? request_->authentication().proxyAuthenticationRealm() : request_->authentication().authenticationRealm();
}

std::optional<CGFloat> NXAuthenticationDialog::tableView_heightForHeaderInSection(UITableView*, NSInteger section)
{
    if (section != 0) return 0;
    return onTablet() ? 54 : 30;
}

NSString NXAuthenticationDialog::tableView_titleForFooterInSection(UITableView* tv, NSInteger section)
{
    // Only the last section carries the note: section 1 with NTLM (2 - 1), otherwise section 0.
    if (section != numberOfSectionsInTableView(tv).value_or(1) - 1 || !request_) return NSString();
    // Basic sends the password readable by anyone on the way: to a proxy
    // always (it is spoken to in plain HTTP), to a server unless over https.
    bool clear = scheme() == kCFHTTPAuthenticationSchemeBasic;
    // Basic to a server over https turns clear to false and gives the second text; a missing URL
    // counts as not https. A proxy dialog skips this line, so Basic keeps the first text there.
    if (clear && type_ == Server) clear = !request_->url() || request_->url()->scheme() != "https";
    return clear ? "Password will be sent in the clear." : "Password will be sent securely.";
}

std::optional<CGFloat> NXAuthenticationDialog::tableView_heightForFooterInSection(UITableView* tv, NSInteger section)
{
    // The same test as for the footer's title, so the 30 points are reserved just where the note
    // stands.
    return section == numberOfSectionsInTableView(tv).value_or(1) - 1 ? 30 : 0;
}
