/*
 * Lets the user compose one period from a start time, an end time and a set of weekdays. A single
 * picker serves both times: mEndRowChosen decides which row a change goes to, and setLabelValue
 * keeps that row's text and seconds beside the label. Tapping the week line pushes the weekday
 * chooser, whose Back button hands its day map to the editor, which turns it into a list in the
 * record. Done checks the days and the times, completes the record, tells the delegate and returns
 * to the root screen; Cancel returns without telling it.
 */
#include "app/AddTimeViewCtrl.h"

#include "app/ScreenFacts.h"
#include "app/ScreenKit.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"

// Monday comes first. These are endings of text keys, reached with 0 to 6 by the chooser and with
// day - 1 by the editor, so the order must not change.
static const char* const kDayKeys[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

static std::shared_ptr<UILabel> editorLabel(CGRect frame, const NSString& text, CGFloat size)
{
    auto label = UILabel::initWithFrame(frame);
    label->setText(text);
    label->font = UIFont::boldSystemFontOfSize(size);
    label->textColor = UIColor::lightGrayColor();
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

// ---- Editor -------------------------------------------------------------------

std::shared_ptr<AddTimeViewCtrl> AddTimeViewCtrl::init()
{
    return UIViewController::init<AddTimeViewCtrl>();
}

// Built whenever the view loads, showing what was chosen so far: the editor
// comes back as it was after a memory warning released it under the week
// chooser.
void AddTimeViewCtrl::viewDidLoad()
{
    UIViewController::viewDidLoad();
    UIView* page = view().get();
    page->setFrame(CGRectMake(0, 0, 320, 480));
    page->setBackgroundColor(UIColor::clearColor());
    page->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    initUI();
    // The labels are found by tag, so initUI must have added them before this point.
    dynamic_cast<UILabel*>(page->viewWithTag(kStartTag))->setText(mStartText);
    dynamic_cast<UILabel*>(page->viewWithTag(kEndTag))->setText(mEndText);
    // Until the chooser has reported, mWeekText is nil and the ">>" set by initUI stays as the
    // invitation to tap.
    if (!mWeekText.isNil()) dynamic_cast<UILabel*>(page->viewWithTag(kWeekTag))->setText(mWeekText);
    // Overrides the selection of the start row made in initUI, so the highlighted row agrees with
    // mEndRowChosen after a reload.
    row(kStartRowTag)->setSelected(!mEndRowChosen);
    row(kEndRowTag)->setSelected(mEndRowChosen);
}

void AddTimeViewCtrl::initUI()
{
    auto self = std::static_pointer_cast<NSObject>(shared_from_this());
    setTitle(L("addtimeviewctrl_timeset"));
    navigationItem()->setLeftBarButtonItem(veskBarItem(L("addtimeviewctrl_cancel"), self, NX_SEL0(AddTimeViewCtrl, cancelBtnCallBack)));
    navigationItem()->setRightBarButtonItem(veskBarItem(L("addtimeviewctrl_complete"), self, NX_SEL0(AddTimeViewCtrl, sureBtnCallBack)));

    auto backdrop = UIImageView::initWithFrame(CGRectMake(0, 0, 320, 180));
    backdrop->setBackgroundColor(UIColor::blackColor());
    view()->addSubview(backdrop);

    struct { NSInteger tag; CGFloat y; SEL action; } rows[] = {
        {kStartRowTag, 60, NX_SEL(AddTimeViewCtrl, FirstImgBtnCallBack)},
        {kEndRowTag, 105, NX_SEL(AddTimeViewCtrl, secondImgBtnCallBack)},
    };
    // The row buttons are added before the labels, so their selected background lies behind the
    // texts.
    for (auto& r : rows) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setFrame(CGRectMake(5, r.y, 310, 40));
        b->setTag(r.tag);
        b->setBackgroundColor(UIColor::clearColor());
        b->setBackgroundImage(UIImage::imageNamed("srk_vesk"), UIControlStateSelected);
        b->addTarget(self, r.action, UIControlEventTouchUpInside);
        view()->addSubview(b);
    }
    row(kStartRowTag)->setSelected(true);

    auto picker = UIDatePicker::initWithFrame(CGRectMake(0, 153, 320, 300));
    picker->setTag(kPickerTag);
    // This mode picks hours and minutes as a length of time; the length since midnight serves as
    // the time of day, so 08:30 is 30600 seconds.
    picker->datePickerMode = UIDatePickerModeCountDownTimer;
    picker->setBackgroundColor(UIColor::clearColor());
    picker->addTarget(self, NX_SEL(AddTimeViewCtrl, datePickValueChangeCallBack), UIControlEventValueChanged);
    view()->addSubview(picker);

    view()->addSubview(editorLabel(CGRectMake(10, 20, 50, 30), L("addtimeviewctrl_date"), 22));
    auto week = editorLabel(CGRectMake(45, 20, 260, 30), ">>", 15);
    week->setTag(kWeekTag);
    week->textAlignment = UITextAlignmentRight;
    week->numberOfLines = 2;
    view()->addSubview(week);
    struct { const char* key; NSInteger tag; CGFloat y; } times[] = {
        {"addtimeviewctrl_start", kStartTag, 65},
        {"addtimeviewctrl_end", kEndTag, 110},
    };
    for (auto& t : times) {
        view()->addSubview(editorLabel(CGRectMake(10, t.y, 50, 30), L(t.key), 22));
        auto text = editorLabel(CGRectMake(60, t.y, 230, 30), "00:00", 22);
        text->setTag(t.tag);
        text->textAlignment = UITextAlignmentRight;
        // The label lies over its row button, so it must let touches through for the row to be
        // chosen.
        text->setUserInteractionEnabled(false);
        view()->addSubview(text);
    }

    // A clear button over the whole week line, added last so that it lies above the labels and
    // receives the tap.
    auto hover = UIButton::buttonWithType(UIButtonTypeCustom);
    hover->setFrame(CGRectMake(10, 20, 300, 30));
    hover->setBackgroundColor(UIColor::clearColor());
    hover->addTarget(self, NX_SEL(AddTimeViewCtrl, hoverBtnCallBack), UIControlEventTouchUpInside);
    view()->addSubview(hover);
}

// Gives null when the tag is absent or belongs to something other than a button; the callers use
// the result unchecked, so they need initUI to have run.
UIButton* AddTimeViewCtrl::row(NSInteger tag) { return dynamic_cast<UIButton*>(view()->viewWithTag(tag)); }

void AddTimeViewCtrl::datePickValueChangeCallBack(const id& sender)
{
    auto* picker = dynamic_cast<UIDatePicker*>(sender.get());
    if (!picker) return;
    const int seconds = static_cast<int>(picker->countDownDuration());
    // For 30600 seconds, 30600 / 3600 gives 8 and the remainder 1800 / 60 gives 30, shown as
    // "08:30".
    setLabelValue(NSString::stringWithFormat("%02d:%02d", seconds / 3600, seconds % 3600 / 60), picker->countDownDuration());
}

// Writes the label, the kept text and the seconds of the chosen row together: the text goes into
// the record while the seconds are what Done compares, so the two must not drift apart.
void AddTimeViewCtrl::setLabelValue(const NSString& text, double seconds)
{
    const bool start = !mEndRowChosen;
    if (auto* label = dynamic_cast<UILabel*>(view()->viewWithTag(start ? kStartTag : kEndTag))) label->setText(text);
    (start ? mStartText : mEndText) = text;
    (start ? mStartTime : mEndTime) = seconds;
}

void AddTimeViewCtrl::FirstImgBtnCallBack(const id&)
{
    // Choosing a row changes no time by itself; the next change of the picker is written to the
    // row chosen here.
    mEndRowChosen = false;
    row(kStartRowTag)->setSelected(true);
    row(kEndRowTag)->setSelected(false);
}

void AddTimeViewCtrl::secondImgBtnCallBack(const id&)
{
    mEndRowChosen = true;
    row(kEndRowTag)->setSelected(true);
    row(kStartRowTag)->setSelected(false);
}

void AddTimeViewCtrl::hoverBtnCallBack(const id&)
{
    std::map<NSString, NSString> days;
    // All seven keys are filled in with "0", because the chooser ignores taps while its map is
    // empty.
    for (int i = 0; i < 7; ++i) days[NSString::stringWithFormat("%d", i)] = "0";
    auto chooser = addTimeHourSet::init();
    chooser->delegate = std::static_pointer_cast<AddTimeViewCtrl>(shared_from_this());
    // Set before the next call, which asks for the chooser's view; loading that view runs
    // viewDidLoad, and it draws the ticks from this map.
    chooser->dateTagValueDic = days;
    chooser->setImageViewShowByDateDictionary(days);
    if (auto* nav = navigationController()) nav->pushViewController(chooser, true);
}

// Turns the chooser's keys 0 to 6 into day numbers 1 to 7 and joins them with commas: a map with
// "0" and "2" set to "1" gives the list "1,3" and the names of Monday and Wednesday. The result
// replaces the earlier list instead of adding to it.
void AddTimeViewCtrl::AddTimeHourSet_addTimeViewCallBack(addTimeHourSet*, const std::map<NSString, NSString>& days)
{
    if (!mCurDataStruct) return;
    std::string list, shown;
    for (int key = 0; key < 7; ++key) {
        auto it = days.find(NSString::stringWithFormat("%d", key));
        // A missing key counts as a day not chosen.
        if (it == days.end() || it->second.intValue() == 0) continue;
        if (!list.empty()) {
            list += ',';
            shown += ',';
        }
        list += std::to_string(key + 1);
        shown += getDateStrByIndex(key + 1).str();
    }
    mCurDataStruct->setDetailStr(list);
    mWeekText = NSString(shown);
    if (auto* label = dynamic_cast<UILabel*>(view()->viewWithTag(kWeekTag))) label->setText(mWeekText);
}

void AddTimeViewCtrl::sureBtnCallBack()
{
    // A day list emptied by a later choice is refused as well: a period
    // without days would reach the service.
    if (mCurDataStruct->detailStr().isNil() || mCurDataStruct->detailStr().length() == 0) {
        showAlertByAlertInfo(L("addtimeviewctrl_selectyourtime"));
        return;
    }
    // Equal times are refused too, which covers an editor whose times were never set. A period
    // cannot run past midnight: 22:00 to 06:00 compares 79200 with 21600 and is refused.
    if (mEndTime <= mStartTime) {
        showAlertByAlertInfo(L("addtimeviewctrl_selecterr"));
        return;
    }
    mCurDataStruct->setTitleStr(mStartText);
    mCurDataStruct->setTitleStr_1(mEndText);
    mCurDataStruct->setType("0");
    // Holds the editor until the method ends, as the delegate or the pop may let go of its last
    // owner.
    auto keep = shared_from_this();
    // The delegate gets the editor's own record, not a copy, and gets it before the screens are
    // popped.
    if (auto d = delegate.lock()) d->AddTimeViewCtrl_addTimeViewCallBack(this, mCurDataStruct);
    if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

void AddTimeViewCtrl::cancelBtnCallBack()
{
    if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}

void AddTimeViewCtrl::showAlertByAlertInfo(const NSString& text)
{
    UIAlertView::initWithTitle(L("addtimeviewctrl_alert"), text, nullptr, L("addtimeviewctrl_ok"), {})->show();
}

// Counts days from 1 for Monday to 7 for Sunday, unlike the chooser's method of the same name,
// which starts at 0. Any other number gives nil.
NSString AddTimeViewCtrl::getDateStrByIndex(int day)
{
    if (day < 1 || day > 7) return NSString();
    return L(NSString::stringWithFormat("addtimeviewctrl_%s", kDayKeys[day - 1]).UTF8String());
}

// ---- Weekday chooser -------------------------------------------------------------

std::shared_ptr<addTimeHourSet> addTimeHourSet::init()
{
    return UIViewController::init<addTimeHourSet>();
}

// Built whenever the view loads, with the days chosen so far ticked.
void addTimeHourSet::viewDidLoad()
{
    UIViewController::viewDidLoad();
    UIView* page = view().get();
    page->setFrame(CGRectMake(0, 0, 320, 480));
    if (auto pattern = UIImage::imageNamed("shouye_vesk")) page->setBackgroundColor(UIColor::colorWithPatternImage(pattern));
    page->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    initUI();
    // Comes after initUI, which creates the ticks hidden; before it there would be nothing to
    // show.
    setImageViewShowByDateDictionary(dateTagValueDic);
}

void addTimeHourSet::initUI()
{
    auto self = std::static_pointer_cast<NSObject>(shared_from_this());
    setTitle(L("addtimehourset_timeset"));
    navigationItem()->setLeftBarButtonItem(veskBarItem(L("addtimehourset_back"), self, NX_SEL0(addTimeHourSet, backBtnCallBack)));
    for (int i = 0; i < 7; ++i) {
        // Rows are 45 points high and follow without a gap, from 10 for Monday to 280 for Sunday,
        // so the rounded end images and the middle ones join into one block.
        const CGFloat y = 10 + 45 * i;
        auto background = UIImageView::initWithImage(UIImage::imageNamed(i == 0 ? "top_round" : (i == 6 ? "bottom_round" : "middle_round")));
        background->setFrame(CGRectMake(20, y, 280, 45));
        view()->addSubview(background);
        view()->addSubview(editorLabel(CGRectMake(30, y, 280, 45), getDateStrByIndex(i), 22));
        auto tickImage = UIImage::imageNamed("right");
        auto tick = UIImageView::initWithImage(tickImage);
        // Without the image a size of 30 x 30 stands in, which makes the tick's frame 25 x 25.
        const CGSize size = tickImage ? tickImage->size() : CGSizeMake(30, 30);
        tick->setFrame(CGRectMake(260, y + 10, size.width - 5, size.height - 5));
        // Tick and button share the day's offset from their own base tags: Thursday, index 3, has
        // tick 70003 and button 60003.
        tick->setTag(kTickTag + i);
        tick->setHidden(true);
        view()->addSubview(tick);
        // The clear button is added last in its row so that it covers the background, the name and
        // the tick and takes the tap anywhere on them.
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setFrame(CGRectMake(20, y, 280, 45));
        b->setBackgroundColor(UIColor::clearColor());
        b->setTag(kRowTag + i);
        b->addTarget(self, NX_SEL(addTimeHourSet, BtnCallBack), UIControlEventTouchUpInside);
        view()->addSubview(b);
    }
}

// Redraws all seven ticks from the given map and hides those whose key is missing. It does not
// change dateTagValueDic, so a caller must set that as well.
void addTimeHourSet::setImageViewShowByDateDictionary(const std::map<NSString, NSString>& days)
{
    for (int i = 0; i < 7; ++i) {
        auto it = days.find(NSString::stringWithFormat("%d", i));
        showSelectImageByImageIndex(i, it != days.end() && it->second.intValue() > 0);
    }
}

void addTimeHourSet::BtnCallBack(const id& sender)
{
    auto* b = dynamic_cast<UIButton*>(sender.get());
    if (!b || dateTagValueDic.empty()) return;
    // The tag gives the day back: 60002 is index 2, Wednesday, stored under the key "2".
    const int index = static_cast<int>(b->tag() - kRowTag);
    auto& value = dateTagValueDic[NSString::stringWithFormat("%d", index)];
    value = value.intValue() <= 0 ? "1" : "0";
    showSelectImageByImageIndex(index, value == "1");
}

void addTimeHourSet::showSelectImageByImageIndex(int index, bool show)
{
    if (auto* tick = view()->viewWithTag(kTickTag + index)) tick->setHidden(!show);
}

void addTimeHourSet::backBtnCallBack()
{
    // The pop may release the chooser's last owner, yet its delegate and its map are still read
    // afterwards.
    auto keep = shared_from_this();
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    // Back is what confirms the days; the map is handed over as it stands, even with no day
    // chosen.
    if (auto d = delegate.lock()) d->AddTimeHourSet_addTimeViewCallBack(this, dateTagValueDic);
}

NSString addTimeHourSet::getDateStrByIndex(int index)
{
    if (index < 0 || index > 6) return NSString();
    return L(NSString::stringWithFormat("addtimehourset_%s", kDayKeys[index]).UTF8String());
}

NX_SCREEN_FACTS(AddTimeViewCtrl, {
    .stops = {"pc-period-editor"},
    .keeps = "the period composed",
    .leftBy = "Cancel or Done",
    .noSignalStop = ScreenFacts::kOverATab
});

NX_SCREEN_FACTS(addTimeHourSet, {
    .stops = {"pc-period-days"},
    .keeps = "the days ticked",
    .leftBy = "Back",
    .noSignalStop = ScreenFacts::kOverATab
});
