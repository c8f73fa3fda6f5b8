/*
 * Carries climbs out of and into the game. A climb going out becomes link text, for the host's
 * share and for the --share file; one coming in is either handed to ClimbRequest (--watch) or kept
 * here as the ghost (--ghost). The options fill state shared by the whole process, which later
 * calls only read, so they have to be applied before the scene check or the first clear.
 */
#include "app/climb_share.h"

#include <stdexcept>

#include "app/climb_request.h"
#include "app/title_menu.h"
#include "engine/platform/files.h"
#include "engine/platform/host.h"
#include "engine/platform/log.h"

namespace handhold {

namespace {
// The command line's, for the whole process.
std::string gShareFile;
bool gHeadless = false;
std::optional<Climb> gGhost;

bool writeShareFile(const Climb& climb) {
  // The line break does no harm when the file is given to --watch or --ghost, as decoding ignores
  // white space around a link.
  const std::string text = ClimbLink::fragment(climb) + "\n";
  try {
    hh::files::writeFileReplacing(gShareFile, text.data(), text.size());
    return true;
  } catch (const hh::files::FileError& e) {
    hh::log::error(std::string("cannot write the shared climb: ") + e.what());
    return false;
  }
}
}  // namespace

bool ClimbShare::share(const Climb& climb) {
  // Written before the host is asked, so the file gets the climb whether or not the host can share
  // it; either one succeeding counts as shared.
  const bool written = !gShareFile.empty() && writeShareFile(climb);
  return hh::host::shareFragment(ClimbLink::fragment(climb)) || written;
}

void ClimbShare::cleared(const Climb& climb) {
  if (!gShareFile.empty()) writeShareFile(climb);
}

void ClimbShare::setHeadless(bool headless) {
  gHeadless = headless;
}

bool ClimbShare::headless() {
  return gHeadless;
}

std::optional<Climb> ClimbShare::commandLineGhost(int level, Climb::Mode mode) {
  if (gGhost && gGhost->mode == mode && gGhost->level == level) return gGhost;
  return std::nullopt;
}

void ClimbShare::checkStartScene(const std::string& scene) {
  // This look may already turn the climb into a refusal, so it belongs after every option is
  // applied.
  ClimbRequest::Pending* request = ClimbRequest::pending();
  if (!request || scene == TitleMenu::sceneName) return;
  if (!request->climb)
    throw std::invalid_argument("--watch: " + request->refusal +
                                "; without --scene the title says so");
  const std::string& plays = ClimbRequest::placeOf(request->climb->mode)->scene;
  if (scene != plays)
    throw std::invalid_argument("--watch: the link's climb plays in " + plays + ", not in " +
                                scene + "; give --scene " + plays +
                                ", or none for the title's card");
}

hh::GameSetup::Option ClimbShare::shareOption() {
  auto apply = [](hh::World&, const std::string& file) {
    try {
      // Tried while options are read, so a target refused here is a usage error at the start
      // rather than a log line at the first clear.
      hh::files::outputTarget(file);
    } catch (const hh::files::FileError& e) {
      throw std::invalid_argument(std::string("cannot write ") + e.what());
    }
    gShareFile = file;
  };
  return {"--share", "FILE",
          "write the climb link text (\"#climb=...\") of each clear or jump run to FILE", apply};
}

hh::GameSetup::Option ClimbShare::watchOption() {
  // A refused link is no command-line error: the game opens and says why, as a page does.
  auto apply = [](hh::World&, const std::string& value) {
    ClimbRequest::open(ClimbRequest::linkFromArgument(value));
  };
  return {"--watch", "LINK|FILE",
          "open a shared climb: a link holding \"climb=\", or a file of one", apply};
}

hh::GameSetup::Option ClimbShare::ghostOption() {
  auto apply = [](hh::World&, const std::string& file) {
    const ClimbLink::Decoded d = ClimbLink::decode(ClimbRequest::linkFromArgument(file));
    // Unlike --watch, a refused ghost link is a usage error.
    if (!d.climb) throw std::invalid_argument(std::string(d.message()) + ": " + file);
    gGhost = d.climb;
  };
  return {"--ghost", "FILE", "race the climb in FILE (a climb link) as a ghost", apply};
}

}  // namespace handhold
