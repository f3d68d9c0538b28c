#pragma once
// The drawing of every navigation bar of the application: the bar image, or
// nothing but the black style while the full-screen photo viewer shows.
// Installed once at launch through UINavigationBar::setDrawHook.

#include "platform/uikit/UINavigationBar.h"

void UINavigationBar_CustomImage_drawRect(UINavigationBar& bar, CGRect rect);

// The photo viewer shown or gone: the settings keep it, and every navigation
// bar on screen, whose drawing follows it, is drawn again.
void UINavigationBar_CustomImage_setPhotoViewerShown(bool shown);
