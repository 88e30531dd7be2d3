#pragma once
// GLSL 3.30 sources of the renderer's programs and the uniform names they share with
// Renderer.cpp. Internal to platform/render.

namespace Kelvo3D::Platform::RenderShaders {

// Surfaces: lit, physically based (one directional light, hemisphere ambient and reflections of
// the environment cube map `uEnvironment`, metallic or specular workflow, in linear light with
// sRGB colours in and out) or unlit; alpha test for cutout; premultiplied output for the
// transparent mode, whose highlights stay bright while the surface fades.
extern const char* const MESH_VERTEX;
// The key light's shadow map (`uShadowMap` compared, `uShadowDepth` read) softens with the
// distance from caster to receiver.
extern const char* const MESH_FRAGMENT;
// Depth only: the shadow map's pass, with MESH_VERTEX and the light's matrix as uViewProjection.
extern const char* const SHADOW_FRAGMENT;
// Writes the outlined object's slot bit (`uBit`, one of 32) where it covers the screen; with
// the OR logic op the mask holds every object of a frame at once.
extern const char* const MASK_FRAGMENT;
// A full-screen triangle from gl_VertexID (bind an empty vertex array).
extern const char* const FULLSCREEN_VERTEX;
// Per mask texel, the ORs of the runs of 2, 4, 8 and 16 texels starting there along its row
// (the first `uLayers` of them), so that the edge pass reads any row interval in a few fetches.
extern const char* const OUTLINE_ROWS_FRAGMENT;
// Rectangles given in screen pixels.
extern const char* const OUTLINE_VERTEX;
// On each pixel outside a slot's coverage but within its width of it, that slot's colour from
// `uColors` (premultiplied, slots composited in bit order); transparent black elsewhere, never
// discarded. Slots of one width form a class (`uClassSlots`, `uClassWidths`); the disc of each
// class is searched row by row through `uRows`.
extern const char* const OUTLINE_FRAGMENT;
// UI quads in screen pixels with a per-vertex clip rectangle.
extern const char* const UI_VERTEX;
extern const char* const UI_FRAGMENT;

}  // namespace Kelvo3D::Platform::RenderShaders
