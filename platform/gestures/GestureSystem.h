#pragma once
// The gesture host of one run: the recognizers in play and the once-per-frame feeding of them
// from the touches of Input (right after the input stage, before any component updates). Not a
// recognizer and not a touch source.
//
// Every frame, in the order the recognizers were added: first each one's clock advances (a
// multi-tap that waited too long fails here, so a recognizer waiting for that failure is decided
// before the frame's touches arrive), then each one gets the frame's touches. The order is fixed,
// so a run with the same touches gives the same gestures.
//
// A touch that goes down over a widget (or the system keyboard) belongs to the UI: it reaches no
// recognizer for its whole life, so pressing a button or holding the joystick with one finger is
// no part of a gesture made with another. SetIgnoreTouchesOverUi(false) turns that off.
//
// State is per host (a new host starts with no recognizers); frame thread only.

#include <memory>
#include <set>
#include <vector>

#include "platform/gestures/GestureRecognizer.h"

namespace Kelvo3D::Platform {

class GestureSystem {
public:
    // Screen density assumed when the screen reports none (or nonsense).
    static constexpr float FALLBACK_DPI = 160.0f;

    GestureSystem();
    ~GestureSystem();
    GestureSystem(const GestureSystem&) = delete;
    GestureSystem& operator=(const GestureSystem&) = delete;

    // The current host's system, made (and hooked to Input) on first use.
    static GestureSystem& Current();

    // Adding twice does nothing; a recognizer of another system is moved here (its gesture in
    // progress is abandoned). Null is ignored.
    void Add(std::shared_ptr<GestureRecognizer> recognizer);
    // Abandons the recognizer's gesture (a running one is Cancelled, with its callback) and
    // stops feeding it. False when it was not added here.
    bool Remove(GestureRecognizer& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& Recognizers() const { return _recognizers; }

    bool IgnoresTouchesOverUi() const { return _ignoreTouchesOverUi; }
    void SetIgnoreTouchesOverUi(bool ignore) { _ignoreTouchesOverUi = ignore; }

    // Pixels per inch of the current screen.
    static float Dpi();

    // One frame of recognition: Input's published touches at the current time. Called by the
    // hook on Input; public for hosts that feed touches of their own.
    void Process(const std::vector<Touch>& touches, double now);

private:
    friend class GestureRecognizer;

    // A recognizer began or was recognised: its Possible competitors fail.
    void HandleSucceeded(GestureRecognizer& winner);
    // Whether a running competitor keeps `candidate` from beginning.
    bool IsBlocked(const GestureRecognizer& candidate) const;
    // Some recognizer changed state: those waiting for failures look again.
    void HandleStateChanged(GestureRecognizer& changed);

    std::vector<std::shared_ptr<GestureRecognizer>> _recognizers;
    std::set<int> _uiFingers;  // fingers that went down over the UI and have not lifted
    bool _ignoreTouchesOverUi = true;
};

}  // namespace Kelvo3D::Platform
