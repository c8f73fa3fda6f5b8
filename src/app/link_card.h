// The title's card for a shared climb the player opened: "Watch" (the climb played back, with
// its time or height) and "Race it" (the level, or the jump run's wall, with that climb as the
// ghost), or the one line that refuses a bad link. Nothing of a link reaches the saves before the
// player picks.
#pragma once

#include "engine/core/object.h"

namespace hh {
class Text;
}

namespace handhold {

class LinkCard : public hh::Component {
 public:
  void onCreate() override;
  // "link": the card's line while it shows.
  void addReportFields(hh::ReportFields& fields) const override;
  bool isOpen() const;
  // The card's line: the climb's place ("Level 3", "The climb of 11 Jan 2027"), or the refusal.
  const std::string& line() const;

  static constexpr const char* kPlayScene = "GripPlay";

 private:
  void watch();
  void race();
  void close();

  hh::SceneObject* panel_ = nullptr;
  hh::Text* line_ = nullptr;
};

}  // namespace handhold
