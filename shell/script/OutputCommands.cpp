/*
 * Writes pictures and state out of a running script, and checks single state values. The file
 * commands resolve their name with run.OutputPath, produce the content, write it and only then
 * report the path through run.Wrote, so a failed line reports no output. `state` and `expect` both
 * go through ScriptState::Capture, which is why a path seen in the written JSON can be used in a
 * check.
 */
#include "shell/script/OutputCommands.h"

#include <cctype>

#include "designer/FiguresManager.h"
#include "platform/host/Screen.h"
#include "platform/io/AtomicFile.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/RgbaImage.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/UiRenderer.h"
#include "shell/script/ScriptCommandTable.h"
#include "shell/script/ScriptContext.h"
#include "shell/script/ScriptState.h"

namespace Kelvo3D::Shell {
namespace {

using Kind = ScriptArgKind;

enum class PictureFormat { Png, Jpeg };

// The format a picture's name asks for; the line fails for a name no writer of ours can honour,
// before anything is rendered.
PictureFormat FormatFor(ScriptContext& run, const std::filesystem::path& path, const std::string& text) {
    std::string extension = path.extension().string();
    // Lowercased so that SHOT.JPG counts as a JPEG. The cast to unsigned char is required because
    // std::tolower is undefined for negative char values.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".png") return PictureFormat::Png;
    if (extension == ".jpg" || extension == ".jpeg") return PictureFormat::Jpeg;
    run.Fail("'" + text + "' is neither a .png nor a .jpg (.jpeg) picture");
    return PictureFormat::Png;
}

void Screenshot(ScriptContext& run, const std::filesystem::path& path, PictureFormat format) {
    Platform::Renderer* renderer = run.OffscreenRenderer();
    if (!renderer) run.Fail("no off-screen renderer here (EGL with OpenGL 3.3 core is not available)");
    auto* camera = Platform::Camera::Main();
    // A screen of windows only (the onboarding) has no camera: its picture is the UI over black.
    Platform::SceneObject* standIn = nullptr;
    if (!camera) {
        standIn = &Platform::SceneObject::Create("ScreenshotCamera");
        camera = &standIn->AddComponent<Platform::Camera>();
        // An empty mask keeps scene objects out of the picture, leaving just the UI drawn over the
        // background.
        camera->CullingMask = 0;
    }
    struct DropStandIn {
        Platform::SceneObject* Object;
        ~DropStandIn() {
            if (Object) Platform::SceneObject::Destroy(*Object);
        }
    } dropStandIn{standIn};
    // The picture has to match the screen's size, which may have changed since the last
    // screenshot; the renderer is resized only when it differs.
    if (renderer->Width() != Platform::Screen::Width() || renderer->Height() != Platform::Screen::Height())
        renderer->Resize(Platform::Screen::Width(), Platform::Screen::Height());
    Platform::UiDrawList ui;
    Platform::UiRenderer::Build(ui);
    renderer->Render(*camera, &ui);
    // Both writers return an empty string on success and the error text otherwise.
    const std::string error = format == PictureFormat::Jpeg ? Platform::WriteJpeg(path, renderer->ReadPixels())
                                                            : Platform::WritePng(path, renderer->ReadPixels());
    if (!error.empty()) run.Fail(error);
}

void TakeScreenshot(ScriptContext& run, const ScriptCommand& c) {
    const std::filesystem::path path = run.OutputPath(c.Text(0));
    // Checked before the folder is created, so a name with an unsupported extension leaves nothing
    // behind on disk.
    const PictureFormat format = FormatFor(run, path, c.Text(0));
    std::filesystem::create_directories(path.parent_path());
    Platform::AtomicFile::RemoveStaleTemporaries(path);
    Screenshot(run, path, format);
    run.Wrote(path);
}

void Preview(ScriptContext& run, const ScriptCommand& c) {
    // The picture a save sends with the scene: every figure framed by the preview camera.
    auto preview = run.RequireDesigner().RenderPreviewImage();
    if (!preview) run.Fail("no preview: the scene has no figures");
    const std::filesystem::path path = run.OutputPath(c.Text(0));
    // The encoded JPEG bytes are copied unchanged into a string, which here serves as a byte
    // buffer and not as text.
    run.WriteFileAtomically(path, std::string(preview->begin(), preview->end()));
    run.Wrote(path);
}

void State(ScriptContext& run, const ScriptCommand& c) {
    const std::filesystem::path path = run.OutputPath(c.Text(0));
    run.WriteFileAtomically(path, ScriptState::Capture(run.TakeLog(true), true, run.Values()) + "\n");
    run.Wrote(path);
}

// Compares against a state captured at this moment, not against a file written earlier by `state`.
// An empty answer from Check means the value matched; otherwise the error carries the script line,
// the path and the reason.
void Expect(ScriptContext& run, const ScriptCommand& c) {
    const std::string why = ScriptState::Check(ScriptState::Capture(run.TakeLog(false), false, run.Values()),
                                               c.Text(0), c.Text(1));
    if (!why.empty()) throw ScriptError(c.Line, "expect " + c.Text(0) + ": " + why);
}

}  // namespace

void AddOutputCommands(ScriptCommandTable& table) {
    table.Add({.Name = "screenshot",
               .Required = {{"FILE", Kind::Word}},
               .Help = "renders the main camera and the UI to a PNG, or a JPEG for a .jpg or .jpeg name",
               .Handler = TakeScreenshot});
    table.Add({.Name = "preview",
               .Required = {{"FILE", Kind::Word}},
               .Help = "writes the scene's 256 × 256 JPEG preview (every figure framed), as a save sends it",
               .Handler = Preview});
    table.Add({.Name = "state",
               .Required = {{"FILE", Kind::Word}},
               .Help = "writes the state JSON",
               .Handler = State});
    table.Add({.Name = "expect",
               .Required = {{"PATH", Kind::Word}, {"VALUE", Kind::Word}},
               .Help = "checks a value of the state JSON (figures.0.primitiveType, figures.length)",
               .Handler = Expect});
}

}  // namespace Kelvo3D::Shell
