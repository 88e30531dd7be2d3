/*
 * GLSL 3.30 sources for drawing lit or unlit meshes, depth alone, object masks, outlines and flat
 * 2D geometry. Outlines take several steps: the mask shader writes object bits, the rows shader
 * gathers them into horizontal runs, and the outline shader searches mask and runs around each
 * pixel to pick its colour. Vertex and fragment stages are joined by the names and types of their
 * in and out variables, and the host code reaches uniforms by name, so a rename has to be made on
 * every side. Comments inside the raw strings are part of the shader source.
 */
#include "platform/render/RenderShaders.h"

namespace Kelvo3D::Platform::RenderShaders {

// The normal has its own matrix because uModel would tilt it under uneven scale. It is not
// normalised here, since interpolation would shorten it again; the fragment stage does that. A
// zero normal stays zero, which MESH_FRAGMENT takes as a mesh without normals.
const char* const MESH_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec2 uTiling;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uTiling;
    gl_Position = uViewProjection * world;
}
)";

// The alpha test comes first, and unlit surfaces then leave without the trip through linear light.
// Shadow softness follows the gap to the mean blocker: 0.1 m with a spread of 0.2 gives 0.02 m, or
// 4 texels at 0.005 m each, held within 1 to 12. Points beside the map count as lit. The roughness
// floor of 0.04 keeps the highlight finite: at nh = 1 its divisor is PI * a2 * a2, zero for a
// perfect mirror. Premultiplied output adds highlights unscaled by alpha, so it needs blending
// that takes the source colour as it is.
const char* const MESH_FRAGMENT = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTexture;
uniform samplerCube uEnvironment;
uniform float uEnvironmentLods;  // mip levels below the sharpest
uniform vec4 uColor;
uniform int uLighting;       // 0 unlit, 1 metallic workflow, 2 specular workflow
uniform float uAlphaCutoff;  // below 0: no alpha test
uniform int uPremultiply;
uniform float uMetallic;
uniform float uSmoothness;
uniform vec3 uSpecularColor;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform int uShadows;                // 0: no shadow map this frame
uniform sampler2DShadow uShadowMap;  // the same depth texture, compared
uniform sampler2D uShadowDepth;      // and read as depths
uniform mat4 uShadowMatrix;          // world to the map's [0, 1] cube
uniform vec2 uShadowScale;           // world metres per map texel; metres per unit of depth
uniform float uLightSpread;          // penumbra width per metre between caster and receiver
out vec4 fragColor;
const float PI = 3.14159265;
const vec2 DISC[12] = vec2[12](vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
                               vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
                               vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));
// How much of the key light reaches this point: 1 lit, 0 in full shadow. The penumbra grows with
// the gap between the caster and this point, so a figure standing on a surface leaves a dark,
// crisp contact shadow and a lifted one a fainter, wider one.
float KeyLight(vec3 n, vec3 toLight) {
    if (uShadows == 0) return 1.0;
    // Pushed off the surface along its normal by about a texel, so that no surface shadows itself.
    float slope = 1.0 - max(dot(n, toLight), 0.0);
    vec3 p = (uShadowMatrix * vec4(vWorldPosition + n * uShadowScale.x * (1.0 + 2.0 * slope), 1.0)).xyz;
    if (p.z <= 0.0 || any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0)))) return 1.0;
    float depth = min(p.z, 1.0);
    float texel = 1.0 / float(textureSize(uShadowDepth, 0).x);
    // Blockers within the widest penumbra: their mean depth sets how soft this shadow is.
    float searchTexels = 12.0;
    float blockers = 0.0, blockerDepth = 0.0;
    for (int i = 0; i < 6; ++i) {
        float d = texture(uShadowDepth, p.xy + DISC[i * 2] * searchTexels * texel).r;
        if (d < depth) {
            blockers += 1.0;
            blockerDepth += d;
        }
    }
    if (blockers == 0.0) return 1.0;
    float gap = (depth - blockerDepth / blockers) * uShadowScale.y;
    float radius = clamp(gap * uLightSpread / uShadowScale.x, 1.0, searchTexels);
    float lit = 0.0;
    for (int i = 0; i < 12; ++i) lit += texture(uShadowMap, vec3(p.xy + DISC[i] * radius * texel, depth));
    return lit / 12.0;
}
// Colours and images are sRGB; light adds up in linear terms.
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 ToDisplay(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
void main() {
    vec4 albedo = texture(uTexture, vUv) * uColor;
    if (albedo.a < uAlphaCutoff) discard;
    if (uLighting == 0) {
        fragColor = uPremultiply == 1 ? vec4(albedo.rgb * albedo.a, albedo.a) : albedo;
        return;
    }
    vec3 base = ToLinear(albedo.rgb);
    vec3 toEye = normalize(uCameraPosition - vWorldPosition);
    float len = length(vNormal);
    // Meshes without normals still show their colour, lit as if facing the eye.
    vec3 n = len > 1e-6 ? vNormal / len : toEye;
    if (!gl_FrontFacing) n = -n;
    vec3 toLight = -normalize(uLightDirection);
    float nl = max(dot(n, toLight), 0.0);
    float nv = max(dot(n, toEye), 1e-3);
    vec3 f0;
    vec3 diffuseColor;
    if (uLighting == 2) {
        f0 = ToLinear(uSpecularColor);
        diffuseColor = base * (1.0 - max(max(f0.r, f0.g), f0.b));
    } else {
        f0 = mix(vec3(0.04), base, uMetallic);
        diffuseColor = base * (1.0 - uMetallic);
    }
    float roughness = clamp(1.0 - uSmoothness, 0.04, 1.0);
    float alpha = roughness * roughness;
    // The key light: GGX distribution, Smith-Schlick visibility, Schlick Fresnel. The light's
    // colour is what a white matte surface facing it reflects, hence the factor PI on the lobe.
    vec3 h = normalize(toLight + toEye);
    float nh = max(dot(n, h), 0.0);
    float vh = max(dot(toEye, h), 0.0);
    float a2 = alpha * alpha;
    float d = a2 / (PI * pow(nh * nh * (a2 - 1.0) + 1.0, 2.0));
    float k = alpha * 0.5;
    float visibility = 0.25 / ((nl * (1.0 - k) + k) * (nv * (1.0 - k) + k));
    vec3 fresnel = f0 + (1.0 - f0) * pow(1.0 - vh, 5.0);
    float keyLight = nl > 0.0 ? KeyLight(n, toLight) : 0.0;
    vec3 direct = (diffuseColor * (1.0 - fresnel) + PI * d * visibility * fresnel) * uLightColor * nl * keyLight;
    // The room around: a hemisphere of ambient light for the diffuse part, the environment map
    // blurred by roughness for reflections (an analytic fit of the split-sum terms).
    vec3 ambient = uAmbient * mix(0.75, 1.15, 0.5 + 0.5 * n.y);
    vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022), c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * nv)) * r.x + r.y;
    vec2 scaleBias = vec2(-1.04, 1.04) * a004 + r.zw;
    vec3 reflected = textureLod(uEnvironment, reflect(-toEye, n), roughness * uEnvironmentLods).rgb;
    vec3 specularAmbient = reflected * (f0 * scaleBias.x + scaleBias.y);
    vec3 diffuse = diffuseColor * ambient;
    vec3 lit = direct + diffuse + specularAmbient;
    vec3 colour = ToDisplay(lit);
    if (uPremultiply == 1) {
        // Highlights stay bright while the surface fades.
        vec3 surface = ToDisplay(diffuse + diffuseColor * uLightColor * nl * keyLight);
        fragColor = vec4(surface * albedo.a + max(colour - surface, vec3(0.0)), albedo.a);
    } else {
        fragColor = vec4(colour, albedo.a);
    }
}
)";

// Writes no colour; the rasteriser still stores depth. There is no alpha test, so a triangle
// leaves its depth over its whole area, whatever its texture.
const char* const SHADOW_FRAGMENT = R"(#version 330 core
void main() {}
)";

// The output is an unsigned integer, so the target must have such a format. Blending does not
// apply to those; bits of overlapping objects add up only under a logic operation.
// OUTLINE_FRAGMENT reads bit n as the slot coloured by uColors[n].
const char* const MASK_FRAGMENT = R"(#version 330 core
uniform uint uBit;
out uint fragBits;
void main() { fragBits = uBit; }
)";

// Takes positions in pixels from the bottom-left corner: x = 480 in a viewport 640 wide gives 480
// / 640 * 2 - 1 = 0.5.
const char* const OUTLINE_VERTEX = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
uniform vec2 uViewport;
void main() { gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0); }
)";

// Needs no vertex buffer: vertices 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3). The long edge
// passes through (1, 1), so one triangle covers the whole viewport without a diagonal seam. Draw
// exactly three vertices.
const char* const FULLSCREEN_VERTEX = R"(#version 330 core
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Each pass of the loop doubles the run that starts at this texel and extends right. From 1 texel,
// k = 0 adds offset 1, k = 1 adds 2 and 3, k = 2 adds 4 to 7 and k = 3 adds 8 to 15, so four
// layers cost 16 fetches. Layers from uLayers on stay 0, and a value above 4 would index past the
// array.
const char* const OUTLINE_ROWS_FRAGMENT = R"(#version 330 core
uniform usampler2D uMask;
uniform int uLayers;  // 1..4: ORs over 2, 4, 8 and 16 texels
out uvec4 rows;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    int last = textureSize(uMask, 0).x - 1;
    uint run = texelFetch(uMask, p, 0).r;
    uint layer[4] = uint[4](0u, 0u, 0u, 0u);
    // Texels past the right edge repeat the last one, which the run holds already.
    for (int k = 0, length = 1; k < uLayers; ++k) {
        for (int dx = length; dx < 2 * length; ++dx) run |= texelFetch(uMask, ivec2(min(p.x + dx, last), p.y), 0).r;
        layer[k] = run;
        length *= 2;
    }
    rows = uvec4(layer[0], layer[1], layer[2], layer[3]);
}
)";

// Finds which objects lie within outline width of this pixel, leaving out those covering it, so an
// outline stays outside its own silhouette. Slots of equal width share a class and one search.
// With width 5 reach is 25.25, so at dy = 3 the span is 4: a row of 9 texels, read as two
// overlapping runs of 8. The two loops after sqrt correct its rounding. uLayers must match the
// rows pass, or layers left at 0 would be read as empty. The result is premultiplied by alpha.
const char* const OUTLINE_FRAGMENT = R"(#version 330 core
uniform usampler2D uMask;
uniform usampler2D uRows;
uniform vec4 uColors[32];
uniform int uClassCount;
uniform uint uClassSlots[8];
uniform float uClassWidths[8];
uniform int uLayers;
out vec4 fragColor;
ivec2 last;
// The OR of the mask over texels x0..x1 of row y: a lookup of the largest stored run that fits,
// repeated along the interval, the last one flush with its end (ORs may overlap).
uint RowOr(int x0, int x1, int y) {
    if (x0 == x1) return texelFetch(uMask, ivec2(x0, y), 0).r;
    int k = 1;
    while (k < uLayers && (2 << k) <= x1 - x0 + 1) ++k;
    int length = 1 << k;
    uint bits = 0u;
    for (int x = x0; x + length - 1 < x1; x += length) bits |= texelFetch(uRows, ivec2(x, y), 0)[k - 1];
    return bits | texelFetch(uRows, ivec2(x1 - length + 1, y), 0)[k - 1];
}
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    last = textureSize(uMask, 0) - 1;
    uint self = texelFetch(uMask, p, 0).r;
    uint paint = 0u;
    for (int c = 0; c < uClassCount; ++c) {
        uint candidates = uClassSlots[c] & ~self;
        if (candidates == 0u) continue;
        float width = uClassWidths[c];
        int radius = int(ceil(width));
        float reach = width * width + 0.25;
        uint near = 0u;
        // Row by row over the disc, until every candidate has been seen.
        for (int dy = -radius; dy <= radius && (near & candidates) != candidates; ++dy) {
            int span = int(sqrt(max(reach - float(dy * dy), 0.0)));
            while (float((span + 1) * (span + 1) + dy * dy) <= reach) ++span;
            while (span >= 0 && float(span * span + dy * dy) > reach) --span;
            if (span < 0) continue;
            near |= RowOr(max(p.x - span, 0), min(p.x + span, last.x), clamp(p.y + dy, 0, last.y));
        }
        paint |= near & candidates;
    }
    // In slot order, each over the ones before: slots follow the objects' order wherever
    // outlines of different looks can meet, so this is what drawing them one by one would give.
    vec4 result = vec4(0.0);
    for (int bit = 0; paint != 0u; ++bit, paint >>= 1u) {
        if ((paint & 1u) == 0u) continue;
        vec4 colour = uColors[bit];
        result = vec4(colour.rgb * colour.a, colour.a) + (1.0 - colour.a) * result;
    }
    // Transparent rather than discarded, so that the stencil marks every pixel done and the
    // overlapping rectangles of other objects skip it before shading.
    fragColor = result;
}
)";

// The clip rectangle travels with the vertices, so one draw can mix differently clipped pieces.
// Being flat, it is taken from a single vertex of each triangle, so all three should carry the
// same one.
const char* const UI_VERTEX = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aClip;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vClip;
void main() {
    vUv = aUv;
    vColor = aColor;
    vClip = aClip;
    gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Clipping compares pixel centres, which lie at halves: a rectangle from 10 to 20 keeps 10.5 to
// 19.5, ten pixels. Equal left and right still clip, and at a whole number hide everything; only
// right < left turns clipping off. The rectangle must be in the window pixels of gl_FragCoord.
const char* const UI_FRAGMENT = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in vec4 vClip;  // left, bottom, right, top in pixels; right < left: no clipping
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    if (vClip.z >= vClip.x &&
        (gl_FragCoord.x < vClip.x || gl_FragCoord.x > vClip.z || gl_FragCoord.y < vClip.y || gl_FragCoord.y > vClip.w))
        discard;
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

}  // namespace Kelvo3D::Platform::RenderShaders
