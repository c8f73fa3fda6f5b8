// The host the game runs in: a desktop process, or a web page (the browser build). What
// differs between the two stays behind these calls; on the desktop they do next to nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// A file of the files directory was put aside under a new path (something that was no file
// stood where one belongs). The page tells the player once, on the title; nothing on the
// desktop, where the log says it.
void filePutAside(const std::string& path);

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

// A touch as the browser timed it: event.timeStamp, on the clock the frames are timed by
// (milliseconds since the page began), so an event that reached a busy page late keeps the
// moment the finger moved.
struct PageTouch {
  enum class Kind { Start, Move, End, Cancel };
  Kind kind = Kind::Move;
  long id = 0;
  float x = 0, y = 0;  // 0..1 across the canvas, from its top-left
  double wallMs = 0;
};

// In a browser: the canvas's touches since the last call, in order; from the first call on
// they come here instead of through the input library. Empty on the desktop.
std::vector<PageTouch> takePageTouches();

// The clock page touches are timed by, in milliseconds (0 on the desktop).
double pageClockMs();

// Where in a frame's game time (0..frameSeconds) an event at wallMs falls, for a frame whose
// wall time ran from startMs to endMs. A frame longer than the game lets one frame be (the
// delta clamp) plays less game time than wall time: its events are spread over the game time
// in proportion, so they keep their order and their share of the frame. An event from before
// the frame's start comes at its start, one after its end at its end.
float frameTimeOfWall(double wallMs, double startMs, double endMs, float frameSeconds);

}  // namespace hh::host
