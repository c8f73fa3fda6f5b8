/*
 * Holds the one shared climb of the process and the table of modes that can play one. Opening a
 * link decodes it and replaces whatever was held. The first look at a held climb puts it to its
 * mode's place, which may swap the climb for a refusal line. A mode's place has to be set before a
 * link of that mode is opened, or the link is refused.
 */
#include "app/climb_request.h"

#include <map>
#include <stdexcept>

#include "app/link_card.h"
#include "engine/platform/files.h"

namespace handhold {

namespace {

std::optional<ClimbRequest::Pending> gPending;
// Whether the held climb has been put to its place's refusal. Opening a link resets it, so each
// new climb is asked once.
bool gAsked = false;

std::map<Climb::Mode, ClimbRequest::Place>& places() {
  static std::map<Climb::Mode, ClimbRequest::Place> table{
      {Climb::Mode::Grip,
       {LinkCard::kPlayScene, [](const Climb& c) { return "Level " + std::to_string(c.level); },
        [](const Climb&) { return std::optional<std::string>(); }}}};
  return table;
}

}  // namespace

void ClimbRequest::setPlace(Climb::Mode mode, Place place) {
  places()[mode] = std::move(place);
}

const ClimbRequest::Place* ClimbRequest::placeOf(Climb::Mode mode) {
  auto it = places().find(mode);
  return it == places().end() ? nullptr : &it->second;
}

void ClimbRequest::open(std::string_view link) {
  ClimbLink::Decoded d = ClimbLink::decode(link);
  Pending p;
  // A climb of a mode that plays no links yet: as far as this game goes, another version's.
  if (d.climb && placeOf(d.climb->mode))
    p.climb = std::move(d.climb);
  else
    p.refusal = d.climb ? ClimbLink::kOtherVersionText : d.message();
  gPending = std::move(p);
  gAsked = false;
}

ClimbRequest::Pending* ClimbRequest::pending() {
  if (!gPending) return nullptr;
  if (!gAsked && gPending->climb) {
    gAsked = true;
    // The place is never null here: open() keeps a climb only if its mode has one, and the table
    // loses no entries.
    if (std::optional<std::string> no = placeOf(gPending->climb->mode)->refusal(*gPending->climb)) {
      gPending->climb.reset();
      gPending->refusal = *no;
    }
  }
  return &*gPending;
}

void ClimbRequest::clear() {
  gPending.reset();
}

std::string ClimbRequest::linkFromArgument(const std::string& value) {
  if (value.find(ClimbLink::kFragmentKey) != std::string::npos) return value;
  try {
    return hh::files::readText(value, 2 * ClimbLink::kMaxChars + 1,
                               hh::files::Accept::RegularFileOrPipe);
  } catch (const hh::files::FileError& e) {
    throw std::invalid_argument(std::string("cannot read the climb: ") + e.what());
  }
}

}  // namespace handhold
