#pragma once
// What the undo history's replays need of whoever edits the figures (in the product, the
// Designer's figures manager): the figures and their factory, the sync sink, the local player,
// whether the Designer is transforming whole figures, and a way to send the panels back to
// their transform views. It is not the editor itself: replays never start gestures or modes.

namespace Kelvo3D::Figures {

class FigureCreator;
class FigureSync;
class FiguresStorage;

class FigureEditContext {
public:
    virtual ~FigureEditContext() = default;

    // Null before the scene is constructed.
    virtual Figures::FiguresStorage* FiguresStorage() const = 0;
    virtual Figures::FigureCreator* FigureCreator() const = 0;
    // Offline until a room client sets one.
    virtual FigureSync& Sync() const = 0;
    virtual int LocalPlayerId() const = 0;
    // True while whole figures are selected and moved; false while one figure is edited face
    // by face.
    virtual bool IsTransforming() const = 0;
    // A replay removed what the panels were showing an edit view for.
    virtual void ReportBackToTransform() = 0;
};

}  // namespace Kelvo3D::Figures
