#pragma once
// The desktop's clipboard as the phone's general pasteboard's text, through
// SDL's clipboard (main thread, while SDL's video is up): what the client
// copies pastes in other programs and what they copied pastes in the client.

// From SDL's start to its end; the pasteboard keeps text in memory again after.
void NXUseDesktopClipboard();
void NXLeaveDesktopClipboard();
