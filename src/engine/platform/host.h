// The host the game runs in: a desktop process, or a web page (the browser build). What
// differs between the two stays behind these calls; on the desktop they do next to nothing.
#pragma once

#include <functional>
#include <string>

namespace hh::host {

// Calls frame() once per display frame until it returns false, then finish(). On the desktop
// a plain loop. In the browser the page's animation frames call it, since a page that blocks
// never draws; there it returns at once and the page keeps the game going.
void runFrames(std::function<bool()> frame, std::function<void()> finish);

// What the page may ask between frames: the closing line as it would read now, and the trace
// line of the frame just run. Only a browser asks.
void answerPage(std::function<std::string()> report, std::function<std::string()> trace);

// True once per back of the browser's history (the phone's back gesture) since the last call.
// The page keeps an entry of its own on top of the history, so a back lands in the game
// instead of leaving the page.
bool takeHistoryBack();

// True once after the page was hidden (another tab, the home button, the page put away) since
// the last call. Always false on the desktop, where the window's own events tell.
bool takePageHidden();

// In a browser: the page's safe-area insets (CSS env(safe-area-inset-*)) in CSS pixels, left,
// top, right, bottom, and the device pixels per CSS pixel. False on the desktop.
bool pageSafeArea(float insets[4], float& devicePixelRatio);

// After the game saw a back: handled says whether it used it. Returns whether the run goes on.
// On the desktop an unused back ends the run (the game quits). A page cannot close itself: an
// unused back from the history leaves the page, a used one puts the page's entry back.
bool backDone(bool handled);

// The files directory changed (a save was written or removed). In the browser it lives in
// IndexedDB, which is written only when told; on the desktop the file is already on disk.
void filesChanged();

// In a browser: hands the page a climb's fragment ("#climb=..."), which it puts after its own
// address and gives to the share sheet, or copies where there is none. On the desktop: copies
// it to the window's clipboard; false without a window.
bool shareFragment(const std::string& fragment);

// True while the page is still putting saves into IndexedDB. Work that would hold the page's
// thread for long waits for it, so a page closed right after a save still keeps it. Never on
// the desktop, where a save is on disk when its call returns.
bool savesStoring();

// True while the page is still fetching the sound files (it does so after the first frame).
// Never on the desktop.
bool soundsArriving();

}  // namespace hh::host
