#pragma once
// Undo and redo of a face edit: an independent copy of each figure's mesh from before the edit
// (the copy the figure took when the edit began) and from after it. A torus also keeps its tube
// radius on both sides, because a torus is shared with the other players by that radius.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/Command.h"
#include "platform/mesh/Mesh.h"

namespace Kelvo3D::History {

class MeshCommand : public Command {
public:
    void Do() override;
    void Undo() override;

    // Bytes of the vertex, attribute and index arrays of the stored copies.
    std::size_t HeldBytes() const;

protected:
    void Initialize(const std::vector<Figures::FigureActor*>& inputFigures) override;

private:
    struct State {
        std::shared_ptr<const Platform::Mesh> Mesh;
        std::optional<float> TorusRadius;
    };
    void Restore(const std::vector<State>& states);

    std::vector<std::string> _ids;
    std::vector<State> _previous;
    std::vector<State> _current;
};

}  // namespace Kelvo3D::History
