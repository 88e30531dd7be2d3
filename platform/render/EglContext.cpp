/*
 * Builds a windowless desktop OpenGL context and tears it down again. Creation settles on a
 * display, binds the API, makes the context, adds a tiny pbuffer where the display cannot do
 * without a surface, and makes the result current. The handles move into the object step by step,
 * so an early return lets the destructor release just what the object holds by then. Each failure
 * is turned into text before another EGL call can replace the error code.
 */
#include "platform/render/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace Kelvo3D::Platform {
namespace {

// Compares whole space-separated words, because a substring search would also accept a longer name
// that merely contains this one. In "A_B A" the name "A" fails on the first word and matches the
// second. A null list, which eglQueryString gives on failure, counts as having no extensions.
bool HasExtension(const char* list, std::string_view name) {
    if (list == nullptr) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const std::size_t end = rest.find(' ');
        if (rest.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

// eglGetError reports on the latest EGL call of this thread and then resets, so this must run
// right after the failing step.
std::string ErrorText(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(step) + " failed (EGL error " + code + ")";
}

// Makes a context for whichever API is bound, and EGL starts out with OpenGL ES, so eglBindAPI has
// to come first.
EGLContext CreateCoreContext(EGLDisplay display, EGLConfig config) {
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
}

}  // namespace

std::unique_ptr<EglContext> EglContext::Create(std::string& error) {
    std::unique_ptr<EglContext> result(new EglContext());
    // Client extensions belong to no display, so they can be read before one is chosen.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);

    EGLDisplay display = EGL_NO_DISPLAY;
    bool surfaceless = false;
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr) {
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
            if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor))
                surfaceless = true;
            else
                display = EGL_NO_DISPLAY;
        }
    }
    // Also reached when the surfaceless display was found but failed to initialise, since that
    // resets the handle.
    if (display == EGL_NO_DISPLAY) {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            error = ErrorText("no EGL display: surfaceless platform unavailable and eglInitialize on the default display");
            return nullptr;
        }
    }
    result->_display = display;

    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = ErrorText("eglBindAPI(EGL_OPENGL_API)");
        return nullptr;
    }

    const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    const bool noSurfaceNeeded = HasExtension(displayExtensions, "EGL_KHR_surfaceless_context");
    // A context without a config is tried only when no surface is needed: a pbuffer has to be
    // created from a config. If this attempt fails, the block below tries again with one.
    if (noSurfaceNeeded && HasExtension(displayExtensions, "EGL_KHR_no_config_context"))
        context = CreateCoreContext(display, EGL_NO_CONFIG_KHR);
    if (context == EGL_NO_CONTEXT) {
        // A surface type of 0 asks for nothing. Leaving the attribute out would not, because its
        // default demands window support.
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // The call succeeds with a count of 0 when nothing matches, so both results are checked.
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
            error = ErrorText("eglChooseConfig (desktop OpenGL, RGBA8)");
            return nullptr;
        }
        context = CreateCoreContext(display, config);
        if (context != EGL_NO_CONTEXT && !noSurfaceNeeded) {
            const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
            if (surface == EGL_NO_SURFACE) {
                error = ErrorText("eglCreatePbufferSurface");
                // The context is not in the result yet, so the destructor would not free it.
                eglDestroyContext(display, context);
                return nullptr;
            }
        }
    }
    if (context == EGL_NO_CONTEXT) {
        error = ErrorText("eglCreateContext (OpenGL 3.3 core)");
        return nullptr;
    }
    result->_context = context;
    result->_surface = surface;
    // On success the new context stays current on the calling thread, in place of whatever was
    // current before.
    if (!result->MakeCurrent()) {
        error = ErrorText("eglMakeCurrent");
        return nullptr;
    }
    const char* vendor = eglQueryString(display, EGL_VENDOR);
    result->_description = std::string(surfaceless ? "EGL surfaceless" : "EGL default display") + ", " +
                           (vendor ? vendor : "unknown vendor");
    return result;
}

EglContext::~EglContext() {
    if (_display == nullptr) return;
    if (_context != nullptr) {
        // EGL puts off destroying a context while it is current, so it is released first. Another
        // context that is current here is left alone.
        if (eglGetCurrentContext() == static_cast<EGLContext>(_context))
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(_display, _context);
    }
    if (_surface != nullptr) eglDestroySurface(_display, _surface);
    // The display is shared by every context of the process (EGL hands out the same handle), so
    // it stays initialised; terminating it would pull it from under other renderers.
}

bool EglContext::MakeCurrent() {
    if (eglGetCurrentContext() == static_cast<EGLContext>(_context)) return true;
    return eglMakeCurrent(_display, _surface, _surface, _context) == EGL_TRUE;
}

}  // namespace Kelvo3D::Platform
