#pragma once
// A memory warning on every screen of the road: the screen a stop pictures is
// left (a plain screen pushed over it in its navigation, as a row the user
// taps would), the warning comes while it is left and releases its view, and
// the screen, shown again and let settle, must look as it did before it was
// left. A screen the user cannot leave as it stands is not left, for the
// reason the check gives. What the screens' facts say they keep is what must
// come back; where a screen's facts say it shows at the stop what it does
// not keep, it comes back otherwise, for that reason.

#include <filesystem>
#include <string>
#include <vector>

#include "app/ScreenFacts.h"

namespace tour {

class Tour;

struct WarningCheck {
    enum Outcome { CameBack, NotLeft, Changed, ComesBackOtherwise };
    Outcome outcome = CameBack;
    // Why the screen was not left, what changed, or why it comes back
    // otherwise by design.
    std::string detail;
};

// The check at the stop `name`, whose picture is `picture` and which
// pictures `screens`; the screen as it was before it was left and as it came
// back are written beside it ("-before-warning.png", "-after-warning.png")
// when it changed.
WarningCheck checkMemoryWarning(Tour& tour, const std::vector<CataloguedScreen>& screens, const std::string& name,
                                const std::filesystem::path& picture);

}  // namespace tour
