#include "platform/render/RenderShaders.h"

namespace Kelvo3D::Platform::RenderShaders {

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

const char* const MESH_FRAGMENT = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
uniform sampler2D uTexture;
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
out vec4 fragColor;
void main() {
    vec4 albedo = texture(uTexture, vUv) * uColor;
    if (albedo.a < uAlphaCutoff) discard;
    if (uLighting == 0) {
        fragColor = uPremultiply == 1 ? vec4(albedo.rgb * albedo.a, albedo.a) : albedo;
        return;
    }
    vec3 toEye = normalize(uCameraPosition - vWorldPosition);
    float len = length(vNormal);
    // Meshes without normals still show their colour, lit as if facing the eye.
    vec3 n = len > 1e-6 ? vNormal / len : toEye;
    if (!gl_FrontFacing) n = -n;
    vec3 toLight = -normalize(uLightDirection);
    float lambert = max(dot(n, toLight), 0.0);
    vec3 diffuseColor;
    vec3 specularColor;
    if (uLighting == 2) {
        specularColor = uSpecularColor;
        diffuseColor = albedo.rgb * (1.0 - max(max(specularColor.r, specularColor.g), specularColor.b));
    } else {
        specularColor = mix(vec3(0.04), albedo.rgb, uMetallic);
        diffuseColor = albedo.rgb * (1.0 - uMetallic);
    }
    float shininess = exp2(10.0 * uSmoothness + 1.0);
    vec3 halfway = normalize(toLight + toEye);
    float highlight = pow(max(dot(n, halfway), 0.0), shininess) * lambert * (0.25 + uSmoothness);
    vec3 diffuse = diffuseColor * (uAmbient + uLightColor * lambert);
    vec3 specular = specularColor * (uLightColor * highlight + uAmbient * 0.5 * uSmoothness);
    if (uPremultiply == 1)
        fragColor = vec4(diffuse * albedo.a + specular, albedo.a);
    else
        fragColor = vec4(diffuse + specular, albedo.a);
}
)";

const char* const MASK_FRAGMENT = R"(#version 330 core
uniform uint uBit;
out uint fragBits;
void main() { fragBits = uBit; }
)";

const char* const OUTLINE_VERTEX = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
uniform vec2 uViewport;
void main() { gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, 0.0, 1.0); }
)";

const char* const FULLSCREEN_VERTEX = R"(#version 330 core
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

const char* const MASK_TILES_FRAGMENT = R"(#version 330 core
uniform usampler2D uMask;
out uint anyBits;
const int TILE = 4;  // MASK_TILE_SIDE
void main() {
    ivec2 first = ivec2(gl_FragCoord.xy) * TILE;
    ivec2 last = textureSize(uMask, 0) - 1;
    anyBits = 0u;
    for (int dy = 0; dy < TILE; ++dy)
        for (int dx = 0; dx < TILE; ++dx) anyBits |= texelFetch(uMask, min(first + ivec2(dx, dy), last), 0).r;
}
)";

const char* const OUTLINE_FRAGMENT = R"(#version 330 core
uniform usampler2D uMask;
uniform usampler2D uTiles;
uniform vec4 uColors[32];
const int TILE = 4;  // MASK_TILE_SIDE
uniform float uWidth;
out vec4 fragColor;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(uMask, 0) - 1;
    int radius = int(ceil(uWidth));
    // Only objects present in the tiles under the reach, and not covering this pixel, can paint
    // it: inside an object, or far from every one, that is none and the search is skipped.
    ivec2 firstTile = max(p - radius, ivec2(0)) / TILE, lastTile = min(p + radius, last) / TILE;
    uint present = 0u;
    for (int ty = firstTile.y; ty <= lastTile.y; ++ty)
        for (int tx = firstTile.x; tx <= lastTile.x; ++tx) present |= texelFetch(uTiles, ivec2(tx, ty), 0).r;
    uint self = texelFetch(uMask, p, 0).r;
    uint candidates = present & ~self;
    if (candidates == 0u) {
        fragColor = vec4(0.0);
        return;
    }
    float reach = uWidth * uWidth + 0.25;
    uint near = 0u;
    // Row by row over the disc, until every candidate has been seen.
    for (int dy = -radius; dy <= radius && (near & candidates) != candidates; ++dy) {
        int span = int(sqrt(max(reach - float(dy * dy), 0.0)));
        while (float((span + 1) * (span + 1) + dy * dy) <= reach) ++span;
        while (span >= 0 && float(span * span + dy * dy) > reach) --span;
        for (int dx = -span; dx <= span; ++dx) near |= texelFetch(uMask, clamp(p + ivec2(dx, dy), ivec2(0), last), 0).r;
    }
    uint paint = near & candidates;
    // In the objects' order, each over the ones before: what drawing them one by one would give.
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
