#pragma once
// The bar of tabs at the bottom of a tab bar controller.

#include <memory>
#include <vector>

#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIView.h"

class UITabBar : public UIView {
public:
    std::vector<std::shared_ptr<UITabBarItem>> items;
    std::shared_ptr<UITabBarItem> selectedItem;
};
