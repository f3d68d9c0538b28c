#pragma once
// The quarter chooser shown over the weekly grid (masks as in CustomButton.h).

#include <memory>

#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"

class CustomAlertView;

class CustomAlertViewDelegate {
public:
    virtual ~CustomAlertViewDelegate() = default;

protected:
    // A button of the box tapped: the box's step.
    friend class CustomAlertView;
    virtual void CustomAlertView_buttonClicked(CustomAlertView* chooser, unsigned stat) = 0;
};

// The chooser: quarter buttons "15", "30", "45", "60" (tags 1 ... 4, selected =
// forbidden) and OK (tag 5). It has no alert buttons of its own, so its tags
// meet none.
class CustomAlertView : public UIAlertView {
public:
    // The quarters are tags 1 to 4; OK follows them.
    static constexpr int kOkTag = 5;

    static std::shared_ptr<CustomAlertView> init(const std::shared_ptr<UIAlertViewDelegate>& delegate);

    std::weak_ptr<CustomAlertViewDelegate> mdelegate;
    unsigned editableState = 0;

    void setButtonSelectedWithState(unsigned stat);
    void setButtonSelectedAtIndex(int tag);
    UIButton* quarterButton(int tag) const;

private:
    void build();
    void paintLocked(UIButton* button);

private:
    // What a finger or a key reaches through the platform: the controls' actions
    // and the platform's steps, never called by hand.
    void buttonClicked(const id& sender);
    void okClicked(const id& sender);
};
