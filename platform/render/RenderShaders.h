#pragma once
// GLSL 3.30 sources of the renderer's programs and the uniform names they share with
// Renderer.cpp. Internal to platform/render.

namespace Kelvo3D::Platform::RenderShaders {

// Surfaces: lit (one directional light, ambient, Blinn-Phong highlight from smoothness and the
// metallic or specular workflow) or unlit; alpha test for cutout; premultiplied output for the
// transparent mode, whose highlights stay bright while the surface fades.
extern const char* const MESH_VERTEX;
extern const char* const MESH_FRAGMENT;
// Writes the outlined object's bit (`uBit`, one of 128 across the four words) where it covers
// the screen; with the OR logic op the mask holds every object of a batch at once.
extern const char* const MASK_FRAGMENT;
// Rectangles given in screen pixels.
extern const char* const OUTLINE_VERTEX;
// On each pixel outside an object's bit but within `uWidth` pixels of it, that object's colour
// from `uColors` (premultiplied, objects composited in bit order); transparent black elsewhere,
// never discarded.
extern const char* const OUTLINE_FRAGMENT;
// UI quads in screen pixels with a per-vertex clip rectangle.
extern const char* const UI_VERTEX;
extern const char* const UI_FRAGMENT;

}  // namespace Kelvo3D::Platform::RenderShaders
