#pragma once
// A program row: name and process on the left, publisher below, count right.

#include <memory>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class GameViewCell : public UITableViewCell {
public:
    std::shared_ptr<UILabel> gameNameLabel, procNameLabel, authorLabel, numLabel;
};
