/*
 * Maps the client's screens to the steps that open them, send from them, answer their dialogs and
 * leave them, and hands the map out as flat lists. One constant table, kRoads, stores the steps as
 * pointers to Road's functions, so building it drives no screen. Dialog buttons, openers and
 * leavings are copied straight out of the table. Senders go the other way: the walk follows
 * ScreenCatalogue::screens() and looks up steps for each sending control by screen type and
 * control name, so the two sides have to spell a name alike. The remaining functions turn an entry
 * into text.
 */
#include "tests/app/ScreenCatalogue.h"

#include <cctype>
#include <ostream>
#include <string>

#include "app/ScreenFacts.h"
#include "pc/AddRuleViews.h"
#include "pc/TypeStatisticsPage.h"
#include "phone/InviteFriendsViewController.h"

namespace roadtest {

namespace {

using R = Road;
using D = Road::Device;

// The screens' controls, by where a parent meets the screens; a screen whose
// controls send, open or answer nothing has none.
const std::vector<ScreenRoad> kRoads = {
    // ---- The login and its forms ----
    {.screen = &typeid(LoginViewController),
     .senders = {{.name = "login",
                  .reach = &R::loginButton,
                  .stays = SenderSteps::AfterAFailure}},
     .dialogButtons = {{"help offer accepted", &R::helpOfferYes}}},
    {.screen = &typeid(RegistViewController),
     .senders = {{.name = "sign-up",
                  .reach = &R::signUpButton,
                  .stays = SenderSteps::AfterAFailure},
                 {.name = "sign-up code",
                  .reach = &R::signUpCodeButton}},
     .leavings = {{"sign-up cancelled", "ADUserInfo", &R::reachControl<&R::signUpButton>, &R::tapControl, &R::cancelSignUp},
                  {"sign-up code cancelled", "RQValidateCode", &R::reachControl<&R::signUpCodeButton>, &R::tapControl,
                   &R::cancelSignUp}}},
    {.screen = &typeid(FindPassViewController),
     .senders = {{.name = "forgotten password",
                  .reach = &R::findPasswordButton,
                  .answers = 1,
                  .stays = SenderSteps::AfterAFailure}},
     .leavings = {{"forgotten password left", "RQPassword", &R::reachControl<&R::findPasswordButton>, &R::tapControl,
                   &R::backFromFindPassword}}},

    // ---- The device chooser ----
    {.screen = &typeid(EquipSelectController),
     .openers = {{"PC device chooser", &R::chooserButton<HomeViewCtrl>},
                 {"phone device chooser", &R::chooserButton<PhoneHomeViewCtrl>}},
     .senders = {{.name = "add device",
                  .reach = &R::opened<&R::chooserOfPC, &R::addDeviceDialog>,
                  .again = &R::addDeviceDialog}}},
    {.screen = &typeid(EquipListViewController),
     // Buttons that go with their tap. A device removed leaves nothing the
     // same to send after a success.
     .senders = {{.name = "rename",
                  .reach = &R::opened<&R::chooserOfPC, &R::renameDialog>,
                  .again = &R::renameDialog},
                 {.name = "device removal",
                  .reach = &R::opened<&R::chooserOfPC, &R::removeButton>,
                  .stays = SenderSteps::AfterAFailure,
                  .again = &R::removeButton}},
     .leavings = {{"device chooser after the login left by logging out", "RQManageUser", &R::reachControl<&R::loginButton>,
                   &R::tapControl, &R::logOutFromChooser},
                  {"PC's device chooser left by switching account", "RQManageUser", &R::onPC, &R::openChooser<HomeViewCtrl>,
                   &R::switchAccount},
                  {"phone's device chooser left for another tab", "RQManageUser", &R::onPhone, &R::openChooser<PhoneHomeViewCtrl>,
                   &R::toTab<PhoneMoreViewController>}}},

    // ---- The PC's tab set ----
    {.screen = &typeid(HomeViewCtrl),
     // A one-key command's next tap asks the opposite. A list found pushes
     // it over the page.
     .senders = {{.name = "PC one-key lock",
                  .reach = &R::pcOneKey<&HomeViewCtrl::oneKeyLockScreen>},
                 {.name = "PC one-key cut",
                  .reach = &R::pcOneKey<&HomeViewCtrl::oneKeyCloseNet>},
                 {.name = "PC alert list",
                  .reach = &R::pcAlertRow,
                  .stays = SenderSteps::AfterAFailure}},
     .leavings = {{"PC home's first load left by logging out", "RQHomePage", &R::chooserOfPC, &R::choosePC, &R::logOut},
                  {"PC home refreshed and left for another tab", "RQHomePage", &R::onPC, &R::refreshTop,
                   &R::toTab<TimeSetViewController>}}},
    {.screen = &typeid(TimeSetViewController),
     .senders = {{.name = "daily allowance",
                  .reach = &R::allowanceSaveButton},
                 {.name = "timed lock",
                  .reach = &R::countDownRow,
                  .send = &R::grantCountDown},
                 {.name = "PC period add",
                  .reach = &R::opened<&R::pcPeriods, &R::pcPeriodEditor>,
                  .stays = SenderSteps::AfterAFailure,
                  .again = &R::pcPeriodEditor},
                 // Its swipe-delete of one period takes the same hold.
                 {.name = "PC periods deleted",
                  .reach = &R::pcPeriodsDeleteAllButton,
                  .stays = SenderSteps::AfterAFailure},
                 // The switch turns the rule on or off at each tap.
                 {.name = "PC period switch", .reach = &R::periodSwitch}},
     .dialogButtons = {{"quarter chooser OK", &R::quarterChooserOk}},
     .leavings = {{"daily allowance left by logging out", "RQTimeConfig", &R::onPCTimeTab, &R::timeSegment<1>, &R::logOut}}},
    {.screen = &typeid(TimeLimitViewController),
     .senders = {{.name = "PC hour grid",
                  .reach = &R::pcGridSubmit},
          {.name = "phone hour grid",
           .reach = &R::phoneGridSubmit}},
     .leavings = {{"hour grid left for another tab", "RQGamePeriod", &R::onPCAllowance, &R::timeSegment<0>,
                   &R::toTab<HomeViewCtrl>},
                  {"phone periods left for another tab", "RQGamePeriod", &R::onPhone, &R::toTab<SwTimeHighSettingController>,
                   &R::toTab<PhoneHomeViewCtrl>}}},
    {.screen = &typeid(AddTimeViewCtrl),
     .dialogButtons = {{"period editor cancelled", &R::opened<&R::schoolPeriods, &R::periodEditorCancel>}}},
    {.screen = &typeid(ProtectSettingViewController),
     .openers = {{"PC protect mode", &R::pcMenuRow<&MoreViewVESKController::lblProtectSetting>},
                 {"phone protect mode", &R::phoneMenuRow<&PhoneMoreViewController::lblProtectSetting>}},
     .senders = {{.name = "protect mode",
                  .reach = &R::protectModeButton}},
     .leavings = {{"protect mode left", "UDTimeConfig", &R::reachControl<&R::protectModeButton>, &R::tapControl, &R::backFromTop},
                  {"PC protect mode's read left", "RQTimeConfig", &R::onTab<MoreViewVESKController, D::PC>,
                   &R::openRow<&MoreViewVESKController::lblProtectSetting>, &R::backFromTop},
                  {"phone protect mode's read left for another tab", "RQTimeConfig", &R::onTab<PhoneMoreViewController, D::Phone>,
                   &R::openRow<&PhoneMoreViewController::lblProtectSetting>, &R::toTab<PhoneHomeViewCtrl>}}},
    {.screen = &typeid(SwRecordHomeViewController),
     // Whatever comes, the day's list opens over the tab.
     .senders = {{.name = "records search",
                  .reach = &R::recordsSearchButton,
                  .stays = SenderSteps::Never}},
     .dialogButtons = {{"records days message OK", &R::recordDaysMessageOk}},
     .leavings = {{"records search left for another tab", "RQUrlAccess", &R::onTab<SwRecordHomeViewController, D::PC>,
                   &R::searchRecords, &R::toTab<TimeSetViewController>}}},
    {.screen = &typeid(ListViewController),
     .openers = {{"records search", &R::recordsSearchButton}},
     .leavings = {{"record list refreshed and left", "RQUrlAccess", &R::recordList, &R::refreshTop, &R::backFromTop}}},
    {.screen = &typeid(RecordDetailInfoView),
     .openers = {{"record row", &R::recordRow}},
     .senders = {{.name = "record detail to black list",
                  .reach = &R::recordDetailAddButton}},
     .leavings = {{"record detail's addition left", "ADUrlRuleSelf", &R::reachControl<&R::recordDetailAddButton>,
                   &R::tapControl, &R::backFromTop}}},
    {.screen = &typeid(LimitViewController),
     .openers = {{"black list link", &R::blackListLink}},
     .senders = {{.name = "black list add",
                  .reach = &R::opened<&R::blackLists, &R::blackListAddDialog>,
                  .again = &R::blackListAddDialog},
                 // A rule's swipe-delete takes the same hold.
                 {.name = "black list delete all",
                  .reach = &R::opened<&R::blackLists, &R::blackListDeleteAllDialog>,
                  .stays = SenderSteps::AfterAFailure,
                  .again = &R::blackListDeleteAllDialog}},
     .leavings = {{"black lists left", "RQUrlRuleSelf", &R::onTab<SwRecordHomeViewController, D::PC>, &R::openBlackLists,
                   &R::backFromTop}}},
    {.screen = &typeid(ImageViewListController),
     .leavings = {{"captures left", "RQCapturePic", &R::captureDayPicker, &R::searchCaptures, &R::backFromTop},
                  {"captures refreshed and left for another tab", "RQCapturePic", &R::captureList, &R::refreshTop,
                   &R::toTab<HomeViewCtrl>}}},
    {.screen = &typeid(RecordListView),
     .senders = {{.name = "record to black list",
                  .reach = &R::opened<&R::daysRecords, &R::recordBlackListQuestion>,
                  .again = &R::recordBlackListQuestion}},
     .leavings = {{"day's records left for another tab", "RQUrlAccess", &R::onTab<SwRecordHomeViewController, D::PC>,
                   &R::pushDaysRecords, &R::toTab<TimeSetViewController>}}},

    // ---- The statistics ----
    {.screen = &typeid(RecordHomeViewController),
     .leavings = {{"statistics by type left by logging out", "RQUrlTypeBrowse", &R::onPC, &R::presentStatistics, &R::logOut}}},
    {.screen = &typeid(RequestTimeSelect),
     // Whatever comes, the category's list opens over the picker.
     .senders = {{.name = "category records search",
                  .reach = &R::categorySearchButton,
                  .stays = SenderSteps::Never}},
     .leavings = {{"category's records of a day left", "RQUrlAccess", &R::categoryDayPicker, &R::searchCategory,
                   &R::backFromTop}}},
    {.screen = &typeid(UrlRankingViewController),
     .leavings = {{"ranking left", "RQUrlBrowse", &R::statistics, &R::push<UrlRankingViewController>, &R::backFromTop}}},
    {.screen = &typeid(RecordViewController),
     .leavings = {{"record browser left", "RQUrlTypeBrowse", &R::statistics, &R::push<RecordViewController>, &R::backFromTop}}},

    // ---- The phone's tab set ----
    {.screen = &typeid(PhoneHomeViewCtrl),
     .senders = {{.name = "phone one-key lock",
                  .reach = &R::phoneOneKey<&PhoneHomeViewCtrl::lockButton>},
                 {.name = "phone one-key cut",
                  .reach = &R::phoneOneKey<&PhoneHomeViewCtrl::netButton>},
                 {.name = "phone alert list",
                  .reach = &R::phoneAlertRow,
                  .stays = SenderSteps::AfterAFailure},
                 {.name = "phone restrict mode", .reach = &R::phoneOneKey<&PhoneHomeViewCtrl::restrictButton>}},
     .leavings = {{"phone home refreshed and left for another tab", "RQHomePage", &R::onPhone, &R::refreshTop,
                   &R::toTab<SwTimeHighSettingController>}}},
    {.screen = &typeid(MapController),
     .senders = {{.name = "positioning mode",
                  .reach = &R::positioningModeButton},
                 // The online check goes with every tap; the position is asked once.
                 {.name = "device position",
                  .reach = &R::devicePositionButton}},
     .leavings = {{"phone map left", "RQLocation", &R::onPhone, &R::openLocationMap, &R::backFromTop}}},
    {.screen = &typeid(SwTimeHighSettingController),
     .senders = {{.name = "school periods deleted",
                  .reach = &R::deleteAllButton,
                  .stays = SenderSteps::AfterAFailure},
                 {.name = "school period add",
                  .reach = &R::opened<&R::schoolPeriods, &R::schoolPeriodEditor>,
                  .stays = SenderSteps::AfterAFailure,
                  .again = &R::schoolPeriodEditor}},
     .leavings = {{"phone school periods left for another tab", "RQPeriod", &R::onSchoolPhoneTimeTab, &R::schoolSide,
                   &R::toTab<PhoneMoreViewController>}}},

    // ---- The menus' screens ----
    {.screen = &typeid(UserInfoShowController),
     .openers = {{"PC account", &R::pcMenuRow<&MoreViewVESKController::lblName>},
                 {"phone account", &R::phoneMenuRow<&PhoneMoreViewController::lblName>}},
     .leavings = {{"account information left", "RQUserInfo", &R::onTab<MoreViewVESKController, D::PC>,
                   &R::openRow<&MoreViewVESKController::lblName>, &R::backFromTop}}},
    {.screen = &typeid(UserPassWordEditController),
     .senders = {{.name = "password change",
                  .reach = &R::passwordChangeButton,
                  .stays = SenderSteps::AfterAFailure}},
     .leavings = {{"password change left for another tab", "UDPassword", &R::reachControl<&R::passwordChangeButton>,
                   &R::tapControl, &R::toTab<TimeSetViewController>}}},
    {.screen = &typeid(About),
     .openers = {{"PC about", &R::pcMenuRow<&MoreViewVESKController::lblAboutUs>},
                 {"phone about", &R::phoneMenuRow<&PhoneMoreViewController::lblAboutUs>}},
     .dialogButtons = {{"about call OK", &R::callAnswer<0>}, {"about call later", &R::callAnswer<1>}}},
    {.screen = &typeid(DisclaimerViewController),
     .openers = {{"disclaimer", &R::phoneMenuRow<&PhoneMoreViewController::lblDisclaimer>}}},
    {.screen = &typeid(FamilyViewController),
     .openers = {{"family numbers", &R::phoneMenuRow<&PhoneMoreViewController::lblRelatives>}},
     // A number added or deleted leaves nothing the same to send after a success.
     .senders = {{.name = "family number add",
                  .reach = &R::opened<&R::familyNumbers, &R::familyNumberAddDialog>,
                  .stays = SenderSteps::AfterAFailure,
                  .again = &R::familyNumberAddDialog},
                 {.name = "family number delete",
                  .reach = &R::opened<&R::familyNumbers, &R::familyNumberDeleteDialog>,
                  .stays = SenderSteps::AfterAFailure,
                  .again = &R::familyNumberDeleteDialog}},
     .leavings = {{"family numbers left", "RQFamilyPhone", &R::onTab<PhoneMoreViewController, D::Phone>,
                   &R::openRow<&PhoneMoreViewController::lblRelatives>, &R::backFromTop}}},
    {.screen = &typeid(UserSettingController),
     .openers = {{"sync interval", &R::phoneMenuRow<&PhoneMoreViewController::lblSysTimeSetting>}},
     .senders = {{.name = "sync interval",
                  .reach = &R::syncIntervalButton}},
     .leavings = {{"sync interval left by logging out", "UDUserSetting", &R::reachControl<&R::syncIntervalButton>, &R::tapControl,
                   &R::logOut},
                  {"sync interval's read left by logging out", "RQUserSetting", &R::onTab<PhoneMoreViewController, D::Phone>,
                   &R::openRow<&PhoneMoreViewController::lblSysTimeSetting>, &R::logOut}}},
    {.screen = &typeid(InviteFriendsViewController),
     .openers = {{"PC invitations", &R::pcMenuRow<&MoreViewVESKController::lblInvite>},
                 {"invitations", &R::phoneMenuRow<&PhoneMoreViewController::lblInvite>}},
     // The composer comes for the contact picked; its SMS sent, the invitation is recorded.
     .senders = {{.name = "invitation from contacts",
                  .reach = &R::opened<&R::invitations, &R::contactRow>,
                  .composes = true,
                  .again = &R::contactRow},
                 // A contact picked again while the invitation's record is
                 // held brings no composer (picked again after an answer:
                 // the row above).
                 {.name = "contact picked again",
                  .reach = &R::opened<&R::invitations, &R::contactsButton>,
                  .composes = true,
                  .answers = 1,
                  .stays = SenderSteps::Never,
                  .send = &R::pickContact}},
     .leavings = {{"PC invitations left by logging out", "RQSHF", &R::onTab<MoreViewVESKController, D::PC>,
                   &R::openRow<&MoreViewVESKController::lblInvite>, &R::logOut},
                  {"invitations left", "RQSHF", &R::onTab<PhoneMoreViewController, D::Phone>,
                   &R::openRow<&PhoneMoreViewController::lblInvite>, &R::backFromTop}}},
    {.screen = &typeid(InviteFriendByManualController),
     .senders = {{.name = "invitation by number",
                  .reach = &R::inviteButton,
                  .composes = true,
                  .answers = 1,
                  .stays = SenderSteps::AfterAFailure}},
     .leavings = {{"invitation left", "ADSHF", &R::reachControl<&R::inviteButton>, &R::tapControlAndSendTheSms, &R::backFromTop}}},

    // ---- Screens no control of the client opens ----
    {.screen = &typeid(OrderViewController),
     .dialogButtons = {{"order confirmed", &R::orderAnswer<0>, true}, {"order cancelled", &R::orderAnswer<1>}}},
};

// Each pair is a hold and the reason, in words, why no sender stands for it. The class given to
// heldBy is part of the key: AddUrlViewController and AddSoftViewController both use the member
// name "adding_", and the class alone tells the two apart. LoginViewController has a sender in
// kRoads and still appears here, because an entry excuses one hold and not the whole screen. The
// member names are plain strings, so renaming a member does not make the compiler complain here.
const std::vector<std::pair<Hold, const char*>> kHoldsWithoutSender = {
    {heldBy<AddUrlViewController>("adding_"), "no screen of the client lays the form: AddRuleViews' own tests tap it again while held"},
    {heldBy<AddSoftViewController>("adding_"), "no screen of the client lays the form: AddRuleViews' own tests tap it again while held"},
    {heldBy<LoginViewController>("beating_"), "the heartbeat's: its timer sends it, no control does"},
};

// Joins one list of every row into a single vector. The pointer to member says which list, and
// Entry is deduced from it, so the same body serves dialog buttons, openers and leavings. The
// entries keep the table's order, first by row and then within the row. They are copies, and a
// caller may reorder or filter them without touching kRoads.
template <class Entry>
std::vector<Entry> all(std::vector<Entry> ScreenRoad::*entries)
{
    // Starts empty and stays so if no row fills the chosen list; that is a valid result and not an
    // error.
    std::vector<Entry> out;
    // The parentheses around screen.*entries are required, because a call or a member access binds
    // tighter than .* does. Both uses name the same vector inside the row, so begin() and end()
    // belong together. A row that leaves the list out has an empty one, where begin() equals end()
    // and the insert adds nothing: the HomeViewCtrl row, for instance, adds two leavings but no
    // dialog button.
    for (const ScreenRoad& screen : kRoads) out.insert(out.end(), (screen.*entries).begin(), (screen.*entries).end());
    // The entries come out without the row's screen type. A caller who needs to know which screen
    // an entry belongs to has to walk screenRoads() instead.
    return out;
}

// The TYPE as the service double reads it from a message: without the
// trailing blank some TYPEs are sent with.
std::string asTheDoubleReadsIt(std::string type)
{
    while (!type.empty() && type.back() == ' ') type.pop_back();
    // Blanks are taken off the end alone, so "AB  " gives "AB" while " AB" stays as it is, and a
    // tab or line break at the end is kept. A text of nothing but blanks ends up empty; the
    // empty() test comes first in the loop because back() must not be called on an empty string.
    // The parameter is a copy, so the caller's text is unchanged.
    return type;
}

}  // namespace

// Gives the table itself, not a copy, with each row still tied to its screen. The reference stays
// good until the program's statics are destroyed. The table is filled during this unit's dynamic
// initialisation, so a static initialiser in another unit can't count on finding it ready; the
// same holds for the functions below that read it.
const std::vector<ScreenRoad>& screenRoads() { return kRoads; }
// Hold is also the type that allSenders() puts in its entries, so this list can be set beside that
// one: a hold found in neither has no control to send it and no reason given for that.
const std::vector<std::pair<Hold, const char*>>& holdsWithoutSender() { return kHoldsWithoutSender; }

// Finds the steps for one control of one screen. The name is compared in full, with case, blanks
// and hyphens counting: "PC one-key lock" is found under HomeViewCtrl, "PC one key lock" is not.
// The screen is part of the search, so two screens may use the same control name, but within a
// screen the first match wins and a second sender of that name would never be returned. The
// pointer leads into kRoads; the caller must not delete it.
const SenderSteps* stepsTo(const std::type_info& screen, const std::string& control)
{
    // The type_info objects are compared by value, not by address, since the language does not
    // promise that two typeid expressions for one type yield the same object. The pointer in the
    // row is dereferenced unchecked, so each row has to set .screen.
    for (const ScreenRoad& road : kRoads)
        if (*road.screen == screen)
            for (const SenderSteps& steps : road.senders)
                if (control == steps.name) return &steps;
    // Null covers two cases alike: the screen has no row, or its row has no sender of that name.
    // allSenders() handles both by substituting Road::unreached.
    return nullptr;
}

// Lists one Sender for each sending control that the catalogue's facts declare, joined with the
// steps from kRoads. Because the facts lead, a control newly declared there appears here at once,
// even before it has steps. The reverse does not hold: a sender row whose name matches no declared
// control is left out without any message, so a control has to be renamed in both places together.
std::vector<Sender> allSenders()
{
    // Built anew at each call, with the lookups repeated, so a caller that needs the list several
    // times does better to keep it.
    std::vector<Sender> out;
    // The order of the result is the catalogue's, screen by screen and control by control, and not
    // the order of the rows in kRoads.
    for (const CataloguedScreen& screen : ScreenCatalogue::screens())
        for (const SendingControl& control : screen.facts.sendingControls) {
            // Null here means that the table has no steps for the control. The pointer must be
            // tested before use, as the next statement does.
            const SenderSteps* steps = stepsTo(*screen.type, control.name);
            out.push_back({steps ? *steps : SenderSteps{.name = control.name, .reach = &Road::unreached}, screen.type,
                           asTheDoubleReadsIt(control.type), control.hold ? Hold{control.sender, control.hold} : Hold{}});
        }
    // Nothing was skipped on the way, so the length equals the number of sending controls summed
    // over the catalogue's screens.
    return out;
}
// Starts with the login's "help offer accepted" and ends with the two answers of
// OrderViewController, the last row of the table.
std::vector<DialogButton> allDialogButtons() { return all(&ScreenRoad::dialogButtons); }
// A screen that can be opened from both the PC's and the phone's side gives one entry for each,
// such as "PC about" and "phone about", so there can be more openers than screens that have them.
std::vector<Opener> allOpeners() { return all(&ScreenRoad::openers); }
// The order of the three functions in an entry matters: for "sign-up cancelled" they reach the
// sign-up button, tap it, and then cancel. The message TYPE beside the name is passed on just as
// the table spells it. The trimming in allSenders() is not applied here, so a leaving has to be
// written without a trailing blank, as the present ones are.
std::vector<Leaving> allLeavings() { return all(&ScreenRoad::leavings); }

// Turns an entry's words into a label without blanks or punctuation by replacing characters one
// for one, so the length stays the same. "PC one-key lock" becomes "PC_one_key_lock", and the
// apostrophe in "day's records" gives "day_s_records". Empty words stay empty.
std::string caseName(std::string words)
{
    // The loop variable is a reference, so the change is made in the string itself. The cast is
    // needed because char may be signed: a byte above 127 would then reach isalnum as a negative
    // number, for which its behaviour is undefined.
    for (char& c : words)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    // Different words can end up as the same label: "one-key" and "one key" both give "one_key".
    // Where labels have to be unique, the names in the table must differ in more than punctuation.
    return words;
}

// Prints the bare name, with its blanks and hyphens, unlike the label from caseName(). For a
// control without steps the name comes from the catalogue's facts, so the output still tells which
// control is meant.
std::ostream& operator<<(std::ostream& out, const Sender& s) { return out << s.name; }
std::ostream& operator<<(std::ostream& out, const DialogButton& b) { return out << b.name; }
std::ostream& operator<<(std::ostream& out, const Opener& o) { return out << o.name; }
// Leaves out the message TYPE, so two leavings that wait on the same TYPE, such as the two for
// "RQSHF", are told apart in the output by their names alone.
std::ostream& operator<<(std::ostream& out, const Leaving& l) { return out << l.name; }

}  // namespace roadtest
