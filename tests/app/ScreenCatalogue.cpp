#include "tests/app/ScreenCatalogue.h"

#include <ostream>

namespace roadtest {

namespace {

using R = Road;
using D = Road::Device;

// The rows' controls, by the screens' order in the catalogue; a screen whose
// controls send, open or answer nothing has none.
const std::vector<ScreenRoad> kRoads = {
    // ---- The login and its forms ----
    {.screenClass = "LoginViewController",
     .senders = {{.name = "login",
                  .type = "Login",
                  .reach = &R::loginButton,
                  .stays = Sender::AfterAFailure,
                  .hold = "LoginViewController::sending_"}},
     .dialogButtons = {{"help offer accepted", &R::helpOfferYes}}},
    {.screenClass = "RegistViewController",
     .senders = {{.name = "sign-up",
                  .type = "ADUserInfo",
                  .reach = &R::signUpButton,
                  .stays = Sender::AfterAFailure,
                  .hold = "RegistViewController::sending_"},
                 {.name = "sign-up code",
                  .type = "RQValidateCode",
                  .reach = &R::signUpCodeButton,
                  .hold = "RegistViewController::askingCode_"}},
     .leavings = {{"sign-up cancelled", "ADUserInfo", &R::reachControl<&R::signUpButton>, &R::tapControl, &R::cancelSignUp},
                  {"sign-up code cancelled", "RQValidateCode", &R::reachControl<&R::signUpCodeButton>, &R::tapControl,
                   &R::cancelSignUp}}},
    {.screenClass = "FindPassViewController",
     .senders = {{.name = "forgotten password",
                  .type = "RQPassword",
                  .reach = &R::findPasswordButton,
                  .answers = 1,
                  .stays = Sender::AfterAFailure,
                  .hold = "FindPassViewController::sending_"}},
     .leavings = {{"forgotten password left", "RQPassword", &R::reachControl<&R::findPasswordButton>, &R::tapControl,
                   &R::backFromFindPassword}}},

    // ---- The device chooser ----
    {.screenClass = "EquipSelectController",
     .openers = {{"PC device chooser", &R::chooserButton<HomeViewCtrl>},
                 {"phone device chooser", &R::chooserButton<PhoneHomeViewCtrl>}},
     .senders = {{.name = "add device",
                  .type = "ADCmd",
                  .reach = &R::opened<&R::chooserOfPC, &R::addDeviceDialog>,
                  .again = &R::addDeviceDialog,
                  .hold = "EquipSelectController::adding_"}}},
    {.screenClass = "EquipListViewController",
     // Buttons that go with their tap. A device removed leaves nothing the
     // same to send after a success.
     .senders = {{.name = "rename",
                  .type = "UDManageUser",
                  .reach = &R::opened<&R::chooserOfPC, &R::renameDialog>,
                  .again = &R::renameDialog,
                  .hold = "EquipListViewController::updating_"},
                 {.name = "device removal",
                  .type = "DLManageUser",
                  .reach = &R::opened<&R::chooserOfPC, &R::removeButton>,
                  .stays = Sender::AfterAFailure,
                  .again = &R::removeButton,
                  .hold = "EquipListViewController::updating_"}},
     .leavings = {{"device chooser after the login left by logging out", "RQManageUser", &R::reachControl<&R::loginButton>,
                   &R::tapControl, &R::logOutFromChooser},
                  {"PC's device chooser left by switching account", "RQManageUser", &R::onPC, &R::openChooser<HomeViewCtrl>,
                   &R::switchAccount},
                  {"phone's device chooser left for another tab", "RQManageUser", &R::onPhone, &R::openChooser<PhoneHomeViewCtrl>,
                   &R::toTab<PhoneMoreViewController>}}},

    // ---- The PC's tab set ----
    {.screenClass = "HomeViewCtrl",
     // Answered before the tap returns; a one-key command's next tap asks the opposite.
     .senders = {{.name = "PC one-key lock", .type = "ADCmd", .reach = &R::pcOneKey<&HomeViewCtrl::oneKeyLockScreen>, .waits = true},
          {.name = "PC one-key cut", .type = "ADCmd", .reach = &R::pcOneKey<&HomeViewCtrl::oneKeyCloseNet>, .waits = true}},
     .leavings = {{"PC home's first load left by logging out", "RQHomePage", &R::chooserOfPC, &R::choosePC, &R::logOut},
                  {"PC home refreshed and left for another tab", "RQHomePage", &R::onPC, &R::refreshTop,
                   &R::toTab<TimeSetViewController>}}},
    {.screenClass = "TimeSetViewController",
     .senders = {{.name = "daily allowance",
                  .type = "UDTimeConfig",
                  .reach = &R::allowanceSaveButton,
                  .hold = "SwTimeLenSetting::saving_"},
                 {.name = "timed lock",
                  .type = "ADCmd",
                  .reach = &R::countDownRow,
                  .send = &R::grantCountDown,
                  .hold = "TimeLenSetting::sending_"},
                 {.name = "PC period add",
                  .type = "ADPeriod",
                  .reach = &R::opened<&R::pcPeriods, &R::pcPeriodEditor>,
                  .stays = Sender::AfterAFailure,
                  .again = &R::pcPeriodEditor,
                  .waits = true}},
     .dialogButtons = {{"quarter chooser OK", &R::quarterChooserOk}},
     .leavings = {{"daily allowance left by logging out", "RQTimeConfig", &R::onPCTimeTab, &R::timeSegment<1>, &R::logOut}}},
    {.screenClass = "TimeLimitViewController",
     .senders = {{.name = "PC hour grid", .type = "UDGamePeriod", .reach = &R::pcGridSubmit, .hold = "TimeLimitViewController::saving_"},
          {.name = "phone hour grid",
           .type = "UDGamePeriod",
           .reach = &R::phoneGridSubmit,
           .hold = "TimeLimitViewController::saving_"}},
     .leavings = {{"hour grid left for another tab", "RQGamePeriod", &R::onPCAllowance, &R::timeSegment<0>,
                   &R::toTab<HomeViewCtrl>},
                  {"phone periods left for another tab", "RQGamePeriod", &R::onPhone, &R::toTab<SwTimeHighSettingController>,
                   &R::toTab<PhoneHomeViewCtrl>}}},
    {.screenClass = "AddTimeViewCtrl",
     .dialogButtons = {{"period editor cancelled", &R::opened<&R::schoolPeriods, &R::periodEditorCancel>}}},
    {.screenClass = "ProtectSettingViewController",
     .openers = {{"PC protect mode", &R::pcMenuRow<&MoreViewVESKController::lblProtectSetting>},
                 {"phone protect mode", &R::phoneMenuRow<&PhoneMoreViewController::lblProtectSetting>}},
     .senders = {{.name = "protect mode",
                  .type = "UDTimeConfig",
                  .reach = &R::protectModeButton,
                  .hold = "ProtectSettingViewController::saving_"}},
     .leavings = {{"protect mode left", "UDTimeConfig", &R::reachControl<&R::protectModeButton>, &R::tapControl, &R::backFromTop},
                  {"PC protect mode's read left", "RQTimeConfig", &R::onTab<MoreViewVESKController, D::PC>,
                   &R::openRow<&MoreViewVESKController::lblProtectSetting>, &R::backFromTop},
                  {"phone protect mode's read left for another tab", "RQTimeConfig", &R::onTab<PhoneMoreViewController, D::Phone>,
                   &R::openRow<&PhoneMoreViewController::lblProtectSetting>, &R::toTab<PhoneHomeViewCtrl>}}},
    {.screenClass = "SwRecordHomeViewController",
     // Whatever comes, the day's list opens over the tab.
     .senders = {{.name = "records search",
                  .type = "RQUrlAccess",
                  .reach = &R::recordsSearchButton,
                  .stays = Sender::Never,
                  .hold = "SwRecordHomeViewController::searching_"}},
     .dialogButtons = {{"records days message OK", &R::recordDaysMessageOk}},
     .leavings = {{"records search left for another tab", "RQUrlAccess", &R::onTab<SwRecordHomeViewController, D::PC>,
                   &R::searchRecords, &R::toTab<TimeSetViewController>}}},
    {.screenClass = "ListViewController",
     .openers = {{"records search", &R::recordsSearchButton}},
     .leavings = {{"record list refreshed and left", "RQUrlAccess", &R::recordList, &R::refreshTop, &R::backFromTop}}},
    {.screenClass = "RecordDetailInfoView",
     .openers = {{"record row", &R::recordRow}},
     .senders = {{.name = "record detail to black list",
                  .type = "ADUrlRuleSelf",
                  .reach = &R::recordDetailAddButton,
                  .hold = "RecordDetailInfoView::adding_"}},
     .leavings = {{"record detail's addition left", "ADUrlRuleSelf", &R::reachControl<&R::recordDetailAddButton>,
                   &R::tapControl, &R::backFromTop}}},
    {.screenClass = "LimitViewController",
     .openers = {{"black list link", &R::blackListLink}},
     .senders = {{.name = "black list add",
                  .type = "ADUrlRuleSelf",
                  .reach = &R::opened<&R::blackLists, &R::blackListAddDialog>,
                  .again = &R::blackListAddDialog,
                  .waits = true}},
     .leavings = {{"black lists left", "RQUrlRuleSelf", &R::onTab<SwRecordHomeViewController, D::PC>, &R::openBlackLists,
                   &R::backFromTop}}},
    {.screenClass = "ImageViewListController",
     .leavings = {{"captures left", "RQCapturePic", &R::captureDayPicker, &R::searchCaptures, &R::backFromTop},
                  {"captures refreshed and left for another tab", "RQCapturePic", &R::captureList, &R::refreshTop,
                   &R::toTab<HomeViewCtrl>}}},
    {.screenClass = "RecordListView",
     .senders = {{.name = "record to black list",
                  .type = "ADUrlRuleSelf",
                  .reach = &R::opened<&R::daysRecords, &R::recordBlackListQuestion>,
                  .again = &R::recordBlackListQuestion,
                  .hold = "RecordPageController::blackListing_"}},
     .leavings = {{"day's records left for another tab", "RQUrlAccess", &R::onTab<SwRecordHomeViewController, D::PC>,
                   &R::pushDaysRecords, &R::toTab<TimeSetViewController>}}},

    // ---- The statistics ----
    {.screenClass = "RecordHomeViewController",
     .leavings = {{"statistics by type left by logging out", "RQUrlTypeBrowse", &R::onPC, &R::presentStatistics, &R::logOut}}},
    {.screenClass = "RequestTimeSelect",
     // Whatever comes, the category's list opens over the picker.
     .senders = {{.name = "category records search",
                  .type = "RQUrlAccess",
                  .reach = &R::categorySearchButton,
                  .stays = Sender::Never,
                  .hold = "TypeStatisticsPage::searching_"}},
     .leavings = {{"category's records of a day left", "RQUrlAccess", &R::categoryDayPicker, &R::searchCategory,
                   &R::backFromTop}}},
    {.screenClass = "UrlRankingViewController",
     .leavings = {{"ranking left", "RQUrlBrowse", &R::statistics, &R::push<UrlRankingViewController>, &R::backFromTop}}},
    {.screenClass = "RecordViewController",
     .leavings = {{"record browser left", "RQUrlTypeBrowse", &R::statistics, &R::push<RecordViewController>, &R::backFromTop}}},

    // ---- The phone's tab set ----
    {.screenClass = "PhoneHomeViewCtrl",
     .senders = {{.name = "phone one-key lock",
           .type = "ADCmd",
           .reach = &R::phoneOneKey<&PhoneHomeViewCtrl::lockButton>,
           .waits = true},
          {.name = "phone one-key cut", .type = "ADCmd", .reach = &R::phoneOneKey<&PhoneHomeViewCtrl::netButton>, .waits = true}},
     .leavings = {{"phone home refreshed and left for another tab", "RQHomePage", &R::onPhone, &R::refreshTop,
                   &R::toTab<SwTimeHighSettingController>}}},
    {.screenClass = "MapController",
     .senders = {{.name = "positioning mode",
                  .type = "ADCmd",
                  .reach = &R::positioningModeButton,
                  .hold = "MapController::commanding_"},
                 // The online check goes with every tap; the position is asked once.
                 {.name = "device position",
                  .type = "RQLocation",
                  .reach = &R::devicePositionButton,
                  .hold = "MapController::pressing_"}},
     .leavings = {{"phone map left", "RQLocation", &R::onPhone, &R::openLocationMap, &R::backFromTop}}},
    {.screenClass = "SwTimeHighSettingController",
     .senders = {{.name = "school periods deleted",
                  .type = "DLPeriod",
                  .reach = &R::deleteAllButton,
                  .stays = Sender::AfterAFailure,
                  .hold = "SwTimeHighSettingController::deleting_"},
                 {.name = "school period add",
                  .type = "ADPeriod",
                  .reach = &R::opened<&R::schoolPeriods, &R::schoolPeriodEditor>,
                  .stays = Sender::AfterAFailure,
                  .again = &R::schoolPeriodEditor,
                  .hold = "SwTimeHighSettingController::adding_"}},
     .leavings = {{"phone school periods left for another tab", "RQPeriod", &R::onSchoolPhoneTimeTab, &R::schoolSide,
                   &R::toTab<PhoneMoreViewController>}}},

    // ---- The menus' screens ----
    {.screenClass = "UserInfoShowController",
     .openers = {{"PC account", &R::pcMenuRow<&MoreViewVESKController::lblName>},
                 {"phone account", &R::phoneMenuRow<&PhoneMoreViewController::lblName>}},
     .leavings = {{"account information left", "RQUserInfo", &R::onTab<MoreViewVESKController, D::PC>,
                   &R::openRow<&MoreViewVESKController::lblName>, &R::backFromTop}}},
    {.screenClass = "UserPassWordEditController",
     .senders = {{.name = "password change",
                  .type = "UDPassword",
                  .reach = &R::passwordChangeButton,
                  .stays = Sender::AfterAFailure,
                  .hold = "UserPassWordEditController::sending_"}},
     .leavings = {{"password change left for another tab", "UDPassword", &R::reachControl<&R::passwordChangeButton>,
                   &R::tapControl, &R::toTab<TimeSetViewController>}}},
    {.screenClass = "About",
     .openers = {{"PC about", &R::pcMenuRow<&MoreViewVESKController::lblAboutUs>},
                 {"phone about", &R::phoneMenuRow<&PhoneMoreViewController::lblAboutUs>}},
     .dialogButtons = {{"about call OK", &R::callAnswer<0>}, {"about call later", &R::callAnswer<1>}}},
    {.screenClass = "DisclaimerViewController",
     .openers = {{"disclaimer", &R::phoneMenuRow<&PhoneMoreViewController::lblDisclaimer>}}},
    {.screenClass = "FamilyViewController",
     .openers = {{"family numbers", &R::phoneMenuRow<&PhoneMoreViewController::lblRelatives>}},
     // A number added or deleted leaves nothing the same to send after a success.
     .senders = {{.name = "family number add",
                  .type = "ADFamilyPhone",
                  .reach = &R::opened<&R::familyNumbers, &R::familyNumberAddDialog>,
                  .stays = Sender::AfterAFailure,
                  .again = &R::familyNumberAddDialog,
                  .hold = "FamilyViewController::changing_"},
                 {.name = "family number delete",
                  .type = "DLFamilyPhone",
                  .reach = &R::opened<&R::familyNumbers, &R::familyNumberDeleteDialog>,
                  .stays = Sender::AfterAFailure,
                  .again = &R::familyNumberDeleteDialog,
                  .hold = "FamilyViewController::changing_"}},
     .leavings = {{"family numbers left", "RQFamilyPhone", &R::onTab<PhoneMoreViewController, D::Phone>,
                   &R::openRow<&PhoneMoreViewController::lblRelatives>, &R::backFromTop}}},
    {.screenClass = "UserSettingController",
     .openers = {{"sync interval", &R::phoneMenuRow<&PhoneMoreViewController::lblSysTimeSetting>}},
     .senders = {{.name = "sync interval",
                  .type = "UDUserSetting",
                  .reach = &R::syncIntervalButton,
                  .hold = "UserSettingController::saving_"}},
     .leavings = {{"sync interval left by logging out", "UDUserSetting", &R::reachControl<&R::syncIntervalButton>, &R::tapControl,
                   &R::logOut},
                  {"sync interval's read left by logging out", "RQUserSetting", &R::onTab<PhoneMoreViewController, D::Phone>,
                   &R::openRow<&PhoneMoreViewController::lblSysTimeSetting>, &R::logOut}}},
    {.screenClass = "InviteFriendsViewController",
     .openers = {{"PC invitations", &R::pcMenuRow<&MoreViewVESKController::lblInvite>},
                 {"invitations", &R::phoneMenuRow<&PhoneMoreViewController::lblInvite>}},
     // The composer comes for the contact picked; its SMS sent, the invitation is recorded.
     .senders = {{.name = "invitation from contacts",
                  .type = "ADSHF",
                  .reach = &R::opened<&R::invitations, &R::contactRow>,
                  .composes = true,
                  .again = &R::contactRow,
                  .hold = "InviteFriendsViewController::inviting_"},
                 // A contact picked again while the invitation's record is
                 // held brings no composer (picked again after an answer:
                 // the row above).
                 {.name = "contact picked again",
                  .type = "ADSHF",
                  .reach = &R::opened<&R::invitations, &R::contactsButton>,
                  .composes = true,
                  .answers = 1,
                  .stays = Sender::Never,
                  .send = &R::pickContact,
                  .hold = "InviteFriendsViewController::inviting_"}},
     .leavings = {{"PC invitations left by logging out", "RQSHF", &R::onTab<MoreViewVESKController, D::PC>,
                   &R::openRow<&MoreViewVESKController::lblInvite>, &R::logOut},
                  {"invitations left", "RQSHF", &R::onTab<PhoneMoreViewController, D::Phone>,
                   &R::openRow<&PhoneMoreViewController::lblInvite>, &R::backFromTop}}},
    {.screenClass = "InviteFriendByManualController",
     .senders = {{.name = "invitation by number",
                  .type = "ADSHF",
                  .reach = &R::inviteButton,
                  .composes = true,
                  .answers = 1,
                  .stays = Sender::AfterAFailure,
                  .hold = "InviteFriendByManualController::sending_"}},
     .leavings = {{"invitation left", "ADSHF", &R::reachControl<&R::inviteButton>, &R::tapControlAndSendTheSms, &R::backFromTop}}},

    // ---- Screens no control of the client opens ----
    {.screenClass = "OrderViewController",
     .dialogButtons = {{"order confirmed", &R::orderAnswer<0>, true}, {"order cancelled", &R::orderAnswer<1>}}},
};

const std::map<std::string, std::string> kHoldsWithoutSender = {
    {"LoginViewController::beating_", "the heartbeat's: its timer sends it, no control does"},
};

template <class Entry>
std::vector<Entry> all(std::vector<Entry> ScreenRoad::*entries)
{
    std::vector<Entry> out;
    for (const ScreenRoad& screen : kRoads) out.insert(out.end(), (screen.*entries).begin(), (screen.*entries).end());
    return out;
}

}  // namespace

const std::vector<ScreenRoad>& screenRoads() { return kRoads; }
const std::map<std::string, std::string>& holdsWithoutSender() { return kHoldsWithoutSender; }

std::vector<Sender> allSenders() { return all(&ScreenRoad::senders); }
std::vector<DialogButton> allDialogButtons() { return all(&ScreenRoad::dialogButtons); }
std::vector<Opener> allOpeners() { return all(&ScreenRoad::openers); }
std::vector<Leaving> allLeavings() { return all(&ScreenRoad::leavings); }

std::ostream& operator<<(std::ostream& out, const Sender& s) { return out << s.name; }
std::ostream& operator<<(std::ostream& out, const DialogButton& b) { return out << b.name; }
std::ostream& operator<<(std::ostream& out, const Opener& o) { return out << o.name; }
std::ostream& operator<<(std::ostream& out, const Leaving& l) { return out << l.name; }

}  // namespace roadtest
