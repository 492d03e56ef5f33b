#pragma once

#include "app/DropSession.h"
#include "batch/Settings.h"
#include "skin/PngPictureBox.h"
#include "skin/SkinWindow.h"

namespace app {

// What the application keeps from start-up to its exit routine.
struct WindowObjects {
  // MainWindow's skin, the status picture over the whole of it, and the help window's skin.
  skin::SkinWindow mainSkin;
  skin::PngPictureBox statusPicture;
  skin::SkinWindow helpSkin;
  // The conversion settings the next drop takes.
  dropshrink::batch::Settings settings;
  // Last, so that it goes first: its batch is waited for while the skins are still there.
  DropSession drops;
};

// Makes the objects, holding no window.
void CreateWindowObjects();
// Frees them: waits for the pictures in flight, so that none is left half-written. Their
// windows, properties and pictures stay, as the toolkit leaves them.
void DestroyWindowObjects();
// False before start-up and after the exit routine.
bool WindowObjectsAlive();
// The live objects; only while they are alive.
WindowObjects& Objects();

}  // namespace app
