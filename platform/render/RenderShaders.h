#pragma once
// GLSL 3.30 sources of the renderer's programs and the uniform names they share with
// Renderer.cpp. Internal to platform/render.

namespace Kelvo3D::Platform::RenderShaders {

// Surfaces: lit (one directional light, ambient, Blinn-Phong highlight from smoothness and the
// metallic or specular workflow) or unlit; alpha test for cutout; premultiplied output for the
// transparent mode, whose highlights stay bright while the surface fades.
extern const char* const MESH_VERTEX;
extern const char* const MESH_FRAGMENT;
// Writes 1 where an outlined object covers the screen.
extern const char* const MASK_FRAGMENT;
// A full-screen triangle from gl_VertexID (bind an empty vertex array).
extern const char* const FULLSCREEN_VERTEX;
// Outline colour on pixels outside the mask but within `uWidth` pixels of it.
extern const char* const OUTLINE_FRAGMENT;
// UI quads in screen pixels with a per-vertex clip rectangle.
extern const char* const UI_VERTEX;
extern const char* const UI_FRAGMENT;

}  // namespace Kelvo3D::Platform::RenderShaders
