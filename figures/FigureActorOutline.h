#pragma once
// The outline a selected figure shows: the holder's colour, or purple for a grouped figure.

#include <memory>

#include "platform/host/Component.h"
#include "platform/host/Standby.h"
#include "platform/render/Outline.h"

namespace Kelvo3D::Figures {

class FigureActorOutline : public Platform::Component {
public:
    static constexpr Platform::Vector4 GROUPED_COLOR{0.62f, 0.0f, 1.0f, 1.0f};
    static constexpr float OUTLINE_WIDTH = 5.0f;

    void SetActiveOutline(bool active, int playerId, bool grouped);
    Platform::Outline* GetOutline() const { return _outline; }
    // The stand-by group the outline follows (null: none), also when the outline is made later.
    void FollowStandby(std::shared_ptr<const Platform::StandbyGroup> group);

protected:
    void OnCreate() override;

private:
    Platform::Outline* _outline = nullptr;
    std::shared_ptr<const Platform::StandbyGroup> _standby;
};

}  // namespace Kelvo3D::Figures
