#pragma once
// The records tab of the PC set: the parent picks web records, software
// records or screen captures and a day of the last three, then searches; a
// link opens the black lists.

#include "exchange/ReplyGate.h"
#include "exchange/SendHold.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIViewController.h"

class SwRecordHomeViewController : public UIViewController {
public:
    static constexpr NSInteger kDatePickerTag = 80080, kBlackListButtonTag = 80081, kPickerLabelTag = 80083,
                               kSegmentTag = 80084;

    // The parent's choice, kept while a memory warning releases the view,
    // which is built again from it.
    int selectSearchType = 0;  // 0 web records, 1 software records, 2 screen captures
    NSString selectDate_;      // "yyyy-MM-dd"; nil until the tab first opens, on the service's day

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void initUI();
    // The label and the black-list link that go with the kind of records.
    void showSearchType();

    SendHold searching_;   // the search's, per kind and day
    ReplyGate searches_;   // leaving the tab makes the search on its way stale

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void segValueChange(const id& sender);
    void datePickerValueChanged();
    void blackListBtnCallBack(const id& sender);
    void sureBtnCallBack(const id& sender);
};
