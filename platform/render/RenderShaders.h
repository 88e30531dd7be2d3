#pragma once
// GLSL 3.30 sources of the renderer's programs and the uniform names they share with
// Renderer.cpp. Internal to platform/render.

namespace Kelvo3D::Platform::RenderShaders {

// The side of the outline mask's tiles in pixels; the GLSL sources spell it out as TILE.
inline constexpr int MASK_TILE_SIDE = 4;

// Surfaces: lit, physically based (one directional light, hemisphere ambient and reflections of
// the environment cube map `uEnvironment`, metallic or specular workflow, in linear light with
// sRGB colours in and out) or unlit; alpha test for cutout; premultiplied output for the
// transparent mode, whose highlights stay bright while the surface fades.
extern const char* const MESH_VERTEX;
extern const char* const MESH_FRAGMENT;
// Writes the outlined object's bit (`uBit`, one of 32) where it covers
// the screen; with the OR logic op the mask holds every object of a batch at once.
extern const char* const MASK_FRAGMENT;
// A full-screen triangle from gl_VertexID (bind an empty vertex array).
extern const char* const FULLSCREEN_VERTEX;
// Per MASK_TILE_SIDE² tile of the mask, the OR of its texels.
extern const char* const MASK_TILES_FRAGMENT;
// Rectangles given in screen pixels.
extern const char* const OUTLINE_VERTEX;
// On each pixel outside an object's bit but within `uWidth` pixels of it, that object's colour
// from `uColors` (premultiplied, objects composited in bit order); transparent black elsewhere,
// never discarded. `uTiles` are the mask's tiles, to skip pixels that no other object's
// coverage comes near.
extern const char* const OUTLINE_FRAGMENT;
// UI quads in screen pixels with a per-vertex clip rectangle.
extern const char* const UI_VERTEX;
extern const char* const UI_FRAGMENT;

}  // namespace Kelvo3D::Platform::RenderShaders
