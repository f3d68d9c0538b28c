#pragma once
// Where a box laid over a screen goes while a field is edited: centred in the
// part of the screen the window's keyboard leaves, so that what it says is
// read whole above the keys. The HUD and the screens' loading boxes both
// place themselves so.

#include "platform/uikit/UIView.h"

// How far the box (a rectangle in the view's coordinates) goes up so that its
// middle is the middle of the part of the view above the keyboard, as it
// rests once up; nothing while no keyboard covers any of the view.
CGFloat liftAboveKeyboard(const UIView& view, CGRect box);
