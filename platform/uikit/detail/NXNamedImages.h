#pragma once
// The images UIImage::imageNamed keeps: each decoded once for the resource
// folder, name and screen scale it was looked up for, the same image for
// every later call, until a memory warning or a fresh application state lets
// them go (UIImage.cpp).

// Lets go of every image kept (those still in use stay with their users), so
// that the next call for a name reads and decodes its file again, and of the
// pictures of images drawn at other sizes (NXScaledImages.h).
void NXForgetNamedImages();
