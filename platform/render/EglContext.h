#pragma once
// An OpenGL 3.3 core context with no window, for rendering headless (CI, the headless app,
// previews). Mesa's surfaceless platform first, a 1×1 pbuffer on the default display second;
// with llvmpipe it needs neither a display nor a GPU. It renders nowhere by itself: the renderer
// draws into framebuffer objects. Internal to platform/render.

#include <memory>
#include <string>

namespace Kelvo3D::Platform {

class EglContext {
public:
    // Null when no EGL display or no GL 3.3 core context can be had; `error` says which step failed.
    static std::unique_ptr<EglContext> Create(std::string& error);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Cheap when already current; several contexts may take turns on one thread.
    bool MakeCurrent();
    const std::string& Description() const { return _description; }

private:
    EglContext() = default;

    void* _display = nullptr;  // EGLDisplay
    void* _context = nullptr;  // EGLContext
    void* _surface = nullptr;  // EGLSurface of the pbuffer fallback, else none
    std::string _description;
};

}  // namespace Kelvo3D::Platform
