#pragma once
// Undo and redo of a move, rotation or scaling of figures: the pose each figure cached when the
// gesture began, and its pose when the gesture ended.

#include <string>
#include <vector>

#include "history/Command.h"
#include "platform/math/Math.h"

namespace Kelvo3D::History {

class TransformCommand : public Command {
public:
    struct TransformSettings {
        std::string Id;
        Platform::Vector3 Position{0.0f};                           // world
        Platform::Quaternion Rotation = Platform::IdentityQuaternion();  // world
        Platform::Vector3 Scale{1.0f};                              // lossy, applied as local scale
    };

    void Do() override;
    void Undo() override;

    const std::vector<TransformSettings>& Previous() const { return _previous; }
    const std::vector<TransformSettings>& Current() const { return _current; }

protected:
    void Initialize(const std::vector<Figures::FigureActor*>& inputFigures) override;

private:
    void Restore(const std::vector<TransformSettings>& settings);

    std::vector<TransformSettings> _previous;
    std::vector<TransformSettings> _current;
};

}  // namespace Kelvo3D::History
