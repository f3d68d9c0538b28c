/*
 * Lays out and runs two small forms, one adding a web address rule and one adding a program rule,
 * and lays out the table row for a program. Builders registered during static initialisation
 * create the views in code and fill the outlets, which viewDidLoad then labels. The add action
 * checks the input, sends it through Exchange and passes the reply to added() if the form is still
 * laid over its host. Success asks whether to add another, and answering no closes the form.
 */
#include "pc/AddRuleViews.h"

#include "app/AppText.h"
#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "app/ScreenParts.h"
#include "exchange/Exchange.h"
#include "platform/uikit/UINib.h"
#include "protocol/Constant.h"
#include "protocol/UserRule.h"

namespace {

std::shared_ptr<UILabel> prompt(UIView* parent, CGRect frame)
{
    auto l = whiteLabel(frame, 15);
    parent->addSubview(l);
    return l;
}

std::shared_ptr<UITextField> field(UIView* parent, CGRect frame)
{
    auto f = UITextField::initWithFrame(frame);
    f->borderStyle = UITextBorderStyleRoundedRect;
    f->setBackgroundColor(UIColor::whiteColor());
    // Addresses and process names must arrive as typed; the keyboard would otherwise capitalise
    // the first letter.
    f->autocapitalizationType = UITextAutocapitalizationTypeNone;
    parent->addSubview(f);
    return f;
}

std::shared_ptr<UIButton> button(UIView* parent, CGRect frame, const id& owner, SEL action)
{
    auto b = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    b->setFrame(frame);
    b->addTarget(owner, std::move(action), UIControlEventTouchUpInside);
    parent->addSubview(b);
    return b;
}

// Opaque: the rows of the screen it lies over must not show through as
// ghost text.
std::shared_ptr<UIView> formView(CGFloat height)
{
    auto view = UIView::initWithFrame(CGRectMake(0, 0, 320, height));
    view->setBackgroundColor(UIColor::colorWithRed(0.12, 0.14, 0.19, 1));
    return view;
}

}  // namespace

// The web form: the prompt, the address field, back and add.
template <>
const bool UINibFile<AddUrlViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(AddUrlViewController)), [](NSObject* owner) {
    // The owner is the form being loaded. Each outlet viewDidLoad touches has to be set here,
    // since it uses them without a null check. The label and buttons get no text yet.
    auto* form = dynamic_cast<AddUrlViewController*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = formView(160);
    form->lblTitle = prompt(view.get(), CGRectMake(20, 15, 280, 24));
    form->newURL = field(view.get(), CGRectMake(20, 48, 280, 31));
    form->btnBack = button(view.get(), CGRectMake(20, 100, 130, 37), self, NX_SEL(AddUrlViewController, goBack));
    form->btnAdd = button(view.get(), CGRectMake(170, 100, 130, 37), self, NX_SEL(AddUrlViewController, addUrl));
    return std::vector<id>{view};
}), true);

// The program form: three prompts with their fields, add and back.
template <>
const bool UINibFile<AddSoftViewController>::registered = (UINib::registerNib(NSStringFromClass(typeid(AddSoftViewController)), [](NSObject* owner) {
    // Same scheme as the web form, with a prompt and a field on each row, 45 points apart. Here
    // add is on the left and back on the right, the reverse of the web form.
    auto* form = dynamic_cast<AddSoftViewController*>(owner);
    auto self = std::static_pointer_cast<NSObject>(owner->shared_from_this());
    auto view = formView(230);
    form->lblName = prompt(view.get(), CGRectMake(20, 15, 90, 31));
    form->gameName = field(view.get(), CGRectMake(110, 15, 190, 31));
    form->lblProcess = prompt(view.get(), CGRectMake(20, 60, 90, 31));
    form->procName = field(view.get(), CGRectMake(110, 60, 190, 31));
    form->lblCompany = prompt(view.get(), CGRectMake(20, 105, 90, 31));
    form->author = field(view.get(), CGRectMake(110, 105, 190, 31));
    form->btnAdd = button(view.get(), CGRectMake(20, 165, 130, 37), self, NX_SEL(AddSoftViewController, addSoft));
    form->btnBack = button(view.get(), CGRectMake(170, 165, 130, 37), self, NX_SEL(AddSoftViewController, goBack));
    return std::vector<id>{view};
}), true);

namespace {

// A program row: its name above its process file.
const bool kCellNib = (UINib::registerNib("SoftWareCell", [](NSObject*) {
    // The row has no owner to fill, so the argument is ignored and the labels are set on the cell
    // itself. They go into the content view and reach down to 42 points, which the row height has
    // to allow for.
    auto cell = UITableViewCell::initWithStyle<SoftWareCell>(UITableViewCellStyleDefault, "SoftWareCell");
    cell->gameNameLabel = prompt(cell->contentView(), CGRectMake(10, 2, 300, 22));
    cell->procNameLabel = prompt(cell->contentView(), CGRectMake(10, 22, 300, 20));
    cell->procNameLabel->textColor = UIColor::lightGrayColor();
    return std::vector<id>{cell};
}), true);

std::shared_ptr<UIAlertView> askForAnother(const char* title, const char* message, const char* yes, const char* no,
                                           const std::shared_ptr<UIAlertViewDelegate>& delegate)
{
    // The order of the titles matters: yes comes first and no second, and both click handlers take
    // index 1 as the wish to close the form.
    auto alert = UIAlertView::initWithTitle(L(title), L(message), delegate, NSString(), {L(yes), L(no)});
    alert->show();
    return alert;
}

// Whether the form is still laid over its host: one closed while its
// request was on its way hears nothing of the answer.
bool laid(UIViewController& form) { return form.isViewLoaded() && form.view()->superview() != nullptr; }

}  // namespace

void AddUrlViewController::viewDidLoad()
{
    lblTitle->setText(L("addUrlviewctrl_inputweburl"));
    btnBack->setTitle(L("addUrlviewctrl_back"), UIControlStateNormal);
    btnAdd->setTitle(L("addUrlviewctrl_add"), UIControlStateNormal);
    newURL->becomeFirstResponder();
}

void AddUrlViewController::addUrl(const id&)
{
    const NSString typed = newURL->text();
    // An address that is nothing but "www." is as empty as no address.
    const NSString address = typed.isNil() ? NSString("") : typed.stringByReplacingOccurrencesOfString("www.", "");
    if (address.length() == 0) {
        Constant_alert(L("addUrlviewctrl_notempty"), nullptr);
        return;
    }
    // The address is captured by value, so the row added on success matches what was sent even if
    // the field has been edited since. The reply handler is handed the form as an argument and
    // does not capture this.
    Exchange(std::static_pointer_cast<AddUrlViewController>(shared_from_this()))
        .holding<&AddUrlViewController::adding_>({address})
        .send([address] { return UserUrlRule::init()->ADUrlRuleSelf({address}); },
              [address](AddUrlViewController& form, const Replied<UserUrlRuleReturnMessage>& reply) {
                  if (laid(form)) form.added(address, reply);
              });
}

void AddUrlViewController::added(const NSString& address, const Replied<UserUrlRuleReturnMessage>& reply)
{
    // Two kinds of failure share this alert: no reply at all, and a reply without a code. Past
    // this point reply can be dereferenced.
    if (!reply || reply->code().isNil()) {
        Constant_alert(failureText(reply, "addUrlviewctrl_linkerr"), nullptr);
        return;
    }
    if (reply->code() != "0") return;
    // The host is held weakly. If it is gone the row is skipped, but the user is still asked about
    // another address.
    if (auto host = delegate.lock()) host->insertCell(address);
    askForAnother("addUrlviewctrl_info", "addUrlviewctrl_addsuccess", "addUrlviewctrl_yes", "addUrlviewctrl_no",
                  std::static_pointer_cast<AddUrlViewController>(shared_from_this()));
}

void AddUrlViewController::goBack(const id&)
{
    // Runs for the back button and for the answer no. The host is asked to reload in both cases,
    // whether or not an address was added.
    Exchange(delegate.lock()).soon([](AddUrlViewControllerDelegate& host) { host.reload(nullptr); });
    view()->removeFromSuperview();
}

void AddUrlViewController::alertView_clickedButtonAtIndex(UIAlertView*, NSInteger index)
{
    // Answering yes needs no code: the form stays open with its text, ready to be edited.
    if (index == 1) goBack(nullptr);
}

void AddSoftViewController::viewDidLoad()
{
    lblName->setText(L("addsoftviewctrl_name"));
    lblProcess->setText(L("addsoftviewctrl_process"));
    lblCompany->setText(L("addsoftviewctrl_company"));
    btnAdd->setTitle(L("addsoftviewctrl_add"), UIControlStateNormal);
    btnBack->setTitle(L("addsoftviewctrl_back"), UIControlStateNormal);
}

void AddSoftViewController::addSoft(const id&)
{
    const NSString name = gameName->text().isNil() ? NSString("") : gameName->text();
    // Spaces are removed for this test only. A name of blanks is refused, while " a b " is sent
    // with its spaces. The process and author fields are not checked and may be empty.
    if (name.stringByReplacingOccurrencesOfString(" ", "").length() == 0) {
        Constant_alert(L("addsoftviewctrl_empty"), nullptr);
        return;
    }
    auto rule = std::make_shared<UserGameRuleMessage>();
    rule->setGameName(name);
    rule->setProcName(procName->text());
    rule->setAuthor(author->text());
    rule->setUpdateTime(Constant::currentTime());
    // The list given to holding has the name, process and author but leaves out the update time,
    // which is taken anew at each press. The sending lambda shares ownership of the rule, so it
    // outlives this method.
    Exchange(std::static_pointer_cast<AddSoftViewController>(shared_from_this()))
        .holding<&AddSoftViewController::adding_>({name, rule->procName(), rule->author()})
        .send([rule] { return UserGameRule::init()->ADGameRuleSelf({rule}); },
              [](AddSoftViewController& form, const Replied<UserGameRuleReturnMessage>& reply) {
                  if (laid(form)) form.added(reply);
              });
}

void AddSoftViewController::added(const Replied<UserGameRuleReturnMessage>& reply)
{
    // Unlike the web form, success tells no host and leads straight to the question. A reply with
    // another code shows its own description if it has one.
    if (reply && reply->code() == "0") {
        askForAnother("addsoftviewctrl_info", "addsoftviewctrl_addsuccess", "addsoftviewctrl_yes", "addsoftviewctrl_no",
                      std::static_pointer_cast<AddSoftViewController>(shared_from_this()));
        return;
    }
    Constant_alert(reply && !reply->desc().isNil() ? reply->desc() : NSString(""), nullptr);
}

// Taking the view off its parent also makes laid() false, so a reply that comes later is dropped
// without an alert.
void AddSoftViewController::goBack(const id&) { view()->removeFromSuperview(); }

void AddSoftViewController::alertView_clickedButtonAtIndex(UIAlertView*, NSInteger index)
{
    if (index == 1) goBack(nullptr);
}

// The form's stop appears under two entries here, so a renamed stop has to be changed in both.
NX_SCREEN_FACTS(AddUrlViewController, {
    .stops = {"pc-add-url-form"},
    .reached = "laid inside the day's records as a host would: no screen of the client opens it",
    .sends = {sentBy<AddUrlViewController>({"ADUrlRuleSelf "})},  // the TYPE ends in a blank
    .keeps = "nothing: the day's records built again have no form",
    .comesBackOtherwiseAt = {"pc-add-url-form"},
    .leftBy = "Cancel or Add",
    .noSignalStop = ScreenFacts::kNoScreenOpensIt
});

// Names no stop of its own, unlike the web form's entry, and gives a warnedBy entry instead.
NX_SCREEN_FACTS(AddSoftViewController, {
    .reached = "laid by a host, as the site's form is: no screen of the client opens it",
    .sends = {sentBy<AddSoftViewController>({"ADGameRuleSelf "})},  // the TYPE ends in a blank
    .keeps = "nothing: as the site's form, its host's view built again has none",
    .warnedBy = "AddRuleViews.AProgramFormLeftForAMemoryWarningIsGoneWithItsHostsView",
    .leftBy = "Cancel or Add",
    .noSignalStop = ScreenFacts::kNoScreenOpensIt
});
