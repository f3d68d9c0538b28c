#pragma once
// A table's row: its labels, image, accessory, and its look while selected,
// highlighted or edited.

#include <memory>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

enum UITableViewCellStyle : NSInteger {
    UITableViewCellStyleDefault = 0,
    UITableViewCellStyleValue1 = 1,
    UITableViewCellStyleValue2 = 2,
    UITableViewCellStyleSubtitle = 3,
};
enum UITableViewCellAccessoryType : NSInteger {
    UITableViewCellAccessoryNone = 0,
    UITableViewCellAccessoryDisclosureIndicator = 1,
    UITableViewCellAccessoryDetailDisclosureButton = 2,
    UITableViewCellAccessoryCheckmark = 3,
};
enum UITableViewCellSelectionStyle : NSInteger {
    UITableViewCellSelectionStyleNone = 0,
    UITableViewCellSelectionStyleBlue = 1,
    UITableViewCellSelectionStyleGray = 2,
};
enum UITableViewCellEditingStyle : NSInteger {
    UITableViewCellEditingStyleNone = 0,
    UITableViewCellEditingStyleDelete = 1,
    UITableViewCellEditingStyleInsert = 2,
};

class UITableViewCell : public UIView {
public:
    static std::shared_ptr<UITableViewCell> initWithStyle(UITableViewCellStyle style, const NSString& reuseIdentifier)
    {
        return initWithStyle<UITableViewCell>(style, reuseIdentifier);
    }
    template <class T>
    static std::shared_ptr<T> initWithStyle(UITableViewCellStyle style, const NSString& reuseIdentifier)
    {
        auto cell = UIView::initWithFrame<T>(CGRectMake(0, 0, 320, 44));
        cell->setUp(style, reuseIdentifier);
        return cell;
    }

    const NSString& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(const NSString& r) { reuseIdentifier_ = r; }
    UITableViewCellStyle style() const { return style_; }
    UIView* contentView() const { return contentView_.get(); }
    UILabel* textLabel() const { return textLabel_.get(); }
    // nullptr in the default style.
    UILabel* detailTextLabel() const { return detailTextLabel_.get(); }
    UIImageView* imageView() const { return imageView_.get(); }

    // Shown at the cell's next layout: the table lays a cell out whenever it
    // places it. Hidden in editing mode, as on the device.
    UITableViewCellAccessoryType accessoryType = UITableViewCellAccessoryNone;
    // Takes the accessory's place when set.
    std::shared_ptr<UIView> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<UIView> v);
    std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> v);
    std::shared_ptr<UIView> selectedBackgroundView;
    UITableViewCellSelectionStyle selectionStyle = UITableViewCellSelectionStyleBlue;
    // The row's editing style, set by the table when it places the cell.
    UITableViewCellEditingStyle editingStyle = UITableViewCellEditingStyleNone;
    // In editing mode a row with the delete style shows its delete control and
    // its content moves right to make room for it.
    bool editing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    // The row's Delete button is out (after a swipe or a tap on the delete
    // control).
    bool showingDeleteConfirmation() const { return confirming_; }

    bool selected() const { return selected_; }
    // Both redraw the row: its standard accessory turns white while lit.
    virtual void setSelected(bool s, bool animated = false) { light(selected_, s); }
    bool highlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h, bool animated = false) { light(highlighted_, h); }
    // Before the cell is handed out again by dequeueReusableCellWithIdentifier.
    virtual void prepareForReuse() { setSelected(false); setHighlighted(false); }

    // For cells from interface files, which set the style and identifier themselves.
    void setUp(UITableViewCellStyle style, const NSString& reuseIdentifier);
    // The content view spans the cell between the delete control and the
    // accessory (or the Delete button); the labels end 10 points before its
    // end. A subtitle cell lays its title over its subtitle, each a line of
    // its font high, the pair centred in the cell's height (whatever the
    // row's height and the fonts the screen chose).
    void layoutSubviews() override;

    // The standard parts the cell shows now (nullptr when none): the
    // accessory, the delete control and the Delete button.
    UIView* accessoryPart() const { return shownAccessory_; }
    UIView* deleteControl() const { return deleteControl_.get(); }
    UIView* deleteButton() const { return deleteButton_.get(); }

private:
    friend class UITableView;
    void setShowingDeleteConfirmation(bool confirming);
    void layoutLabels(CGFloat contentWidth);
    void light(bool& flag, bool value);

    NSString reuseIdentifier_;
    UITableViewCellStyle style_ = UITableViewCellStyleDefault;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_, detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIView> accessoryView_, backgroundView_;
    std::shared_ptr<UIView> standardAccessory_, deleteControl_, deleteButton_;
    UIView* shownAccessory_ = nullptr;
    UITableViewCellAccessoryType standardType_ = UITableViewCellAccessoryNone;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    bool confirming_ = false;
};
