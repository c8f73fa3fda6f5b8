// The host the game runs in: a desktop process, or a web page (the browser build). What
// differs between the two stays behind these calls.
#pragma once

#include <functional>
#include <string>

namespace hh::host {

// Calls frame() once per display frame until it returns false, then finish(). On the desktop
// a plain loop. In the browser the page's animation frames call it, since a page that blocks
// never draws; this then never returns to its caller.
void runFrames(std::function<bool()> frame, std::function<void()> finish);

// True where the host paces the frames itself (the browser's animation frames), so the frame
// must not sleep to hold its rate.
bool pacesFrames();

// What the page may ask between frames: the closing line as it would read now, and the last
// frame's trace line. Only a browser asks.
void answerPage(std::function<std::string()> report, std::function<std::string()> trace);

// The browser's back (the phone's back gesture) since the last call. The page keeps an entry
// of its own on top of the history, so a back lands in the game instead of leaving the page.
bool takeHistoryBack();
// Puts the page's own entry back after a back the game handled.
void keepHistoryEntry();
// Goes back past the page, as a back on the opening scene does.
void leavePage();
// Tells the page that the first frame is on the screen (it drops its loading cover).
void firstFrameShown();

}  // namespace hh::host
