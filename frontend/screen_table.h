// The front end's screens, entered into the game's table of screen classes.
#pragma once

// Fills the game's table with every screen class the front end and the game's
// board screens provide; the program calls it once before the application is made.
void InstallScreens();
