/*
 * Draws a disc and a diagonal cross as two textures and hands them to the icon button builder,
 * whose button it returns. Both are drawn anew on each call.
 */
#include "ui/icons/CloseButton.h"

#include "platform/ui/WidgetBuilder.h"
#include "ui/Theme.h"
#include "ui/icons/IconCanvas.h"

namespace Kelvo3D::UI {

Platform::Button& AddCloseButton(std::string name, Platform::SceneObject& parent, float size,
                                 const std::string& texturePrefix) {
    IconCanvas disc(100, 100);
    disc.FillCircle({50.0f, 50.0f}, 50.0f, Theme::WHITE);
    IconCanvas cross(60, 60);
    // The strokes run from 16 to 44 on a 60-pixel canvas, centring the cross on 30; with caps of
    // radius 3 it stays 13 pixels clear of the edges.
    cross.StrokeLine({16.0f, 16.0f}, {44.0f, 44.0f}, 6.0f, Theme::WHITE);
    cross.StrokeLine({44.0f, 16.0f}, {16.0f, 44.0f}, 6.0f, Theme::WHITE);
    return Platform::WidgetBuilder::AddIconButton(std::move(name), parent,
                                                  {.Background = disc.ToTexture(texturePrefix + "-close"),
                                                   .BackgroundColor = Theme::OVERLAY_BUTTON_COLOR,
                                                   .Glyph = cross.ToTexture(texturePrefix + "-cross"),
                                                   .GlyphColor = Theme::WHITE,
                                                   .Size = size});
}

}  // namespace Kelvo3D::UI
