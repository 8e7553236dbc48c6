/*
 * Joins the SDL window, input, OpenGL renderer, fonts, ImGui panels, dialog program and launcher
 * into one backend. Each frame runs pollEvents, updateGui and present, in that order. pollEvents
 * starts an ImGui frame with this frame's events, and updateGui builds the panels and renders that
 * frame. present draws the scene, then the overlay list, the last rendered GUI lists and the
 * above-panels list. guiFrameOpen_ records an ImGui frame begun and not yet ended, and guiFrames_
 * counts rendered GUI frames.
 */
#include "platform/desktop/desktop_backend.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdio>
#include <variant>

#include "platform/desktop/dialogs.h"

namespace s3d::desktop {

DesktopBackend::~DesktopBackend() { shutdown(); }

bool DesktopBackend::init() {
  // initialised_ is set only once the window exists, so shutdown() after a failed window init does
  // nothing.
  if (!window_.init("Vantrel")) return false;
  initialised_ = true;

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // With null names ImGui saves no layout file and writes no log file.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  panels_.applyStyle(ImGui::GetStyle());
  // A missing font is reported but does not stop init; the panels still get whatever panelFont()
  // returns.
  if (!fonts_.init()) {
    std::fprintf(stderr, "vantrel: no font for the panels and texts\n");
  }
  panels_.init(fonts_.panelFont());
  ImGui_ImplSDL2_InitForOpenGL(window_.sdlWindow(), window_.glContext());
  ImGui_ImplOpenGL3_Init("#version 330 core");
  // Two draw lists kept outside ImGui's own frames; they use the context's shared data, so they
  // must go before the context is destroyed.
  overlay_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  abovePanels_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  imguiReady_ = true;

  // ImGui is up by now, so this shutdown() also tears down ImGui and the window before init
  // reports failure.
  if (!renderer_.init()) {
    std::fprintf(stderr, "vantrel: the OpenGL renderer cannot start\n");
    shutdown();
    return false;
  }
  return true;
}

void DesktopBackend::shutdown() {
  if (!initialised_) return;
  renderer_.shutdown();
  if (imguiReady_) {
    // An ImGui frame begun by pollEvents but never rendered is ended before the context goes.
    endGuiFrameIfOpen();
    overlay_.reset();
    abovePanels_.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    fonts_.shutdown();
    ImGui::DestroyContext();
    imguiReady_ = false;
  }
  window_.shutdown();
  initialised_ = false;
}

void DesktopBackend::present(const FrameDraw& frame, const GUIPanels& /*panels: built in updateGui*/) {
  int32 w = 0, h = 0;
  window_.drawableSize(w, h);
  renderer_.drawScene(frame, w, h);
  // before the first GUI frame there is no font texture yet
  if (guiFrames_ > 0) renderOverlayAndPanels(frame);
  window_.present();
  // Finished launches are reaped once per presented frame.
  launcher_.reap();
}

void DesktopBackend::fillOverlay(ImDrawList& list, const Array<OverlayDraw>& items) {
  const ImGuiIO& io = ImGui::GetIO();
  // These lists are reused every frame, so the previous frame's commands are cleared first.
  list._ResetForNewFrame();
  list.PushClipRect(ImVec2(0, 0), io.DisplaySize);
  // Filled rectangles sample the font atlas's white pixel, so rectangles and texts share this one
  // texture.
  list.PushTextureID(io.Fonts->TexID);
  for (const OverlayDraw& item : items) {
    if (const auto* rect = std::get_if<RectDraw>(&item)) {
      const Rect& r = rect->rect;
      const Color c = rect->color;
      // The far corner is origin plus size: x=10, w=30 spans 10 to 40.
      list.AddRectFilled(ImVec2(static_cast<float>(r.x), static_cast<float>(r.y)),
                         ImVec2(static_cast<float>(r.x + r.w), static_cast<float>(r.y + r.h)),
                         IM_COL32(c.r, c.g, c.b, c.a));
    } else if (const auto* text = std::get_if<TextDraw>(&item)) {
      fonts_.drawCentered(list, text->font, text->text, text->centerX, text->top, text->lineSpacing, text->color);
    }
  }
  list.PopTextureID();
  list.PopClipRect();
}

void DesktopBackend::renderOverlayAndPanels(const FrameDraw& frame) {
  const ImGuiIO& io = ImGui::GetIO();
  fillOverlay(*overlay_, frame.overlay);
  fillOverlay(*abovePanels_, frame.abovePanels);

  // the overlay first, then the panels of the last GUI frame, then the popups over them
  ImVector<ImDrawList*> lists;
  lists.push_back(overlay_.get());
  const ImDrawData* gui = ImGui::GetDrawData();
  // Before the first ImGui::Render the draw data can be null or not valid; then only the two own
  // lists are drawn.
  if (gui && gui->Valid) {
    for (int i = 0; i < gui->CmdListsCount; ++i) lists.push_back(gui->CmdLists[i]);
  }
  lists.push_back(abovePanels_.get());
  // data only points into lists, which stays alive until the render call returns.
  ImDrawData data;
  data.Valid = true;
  data.CmdLists = lists.Data;
  data.CmdListsCount = lists.Size;
  for (const ImDrawList* l : lists) {
    data.TotalVtxCount += l->VtxBuffer.Size;
    data.TotalIdxCount += l->IdxBuffer.Size;
  }
  data.DisplayPos = ImVec2(0, 0);
  data.DisplaySize = io.DisplaySize;
  data.FramebufferScale = io.DisplayFramebufferScale;
  ImGui_ImplOpenGL3_RenderDrawData(&data);
}

void DesktopBackend::endGuiFrameIfOpen() {
  // Ends a frame that updateGui did not render, so ImGui never sees two NewFrame calls without an
  // end between them.
  if (guiFrameOpen_) ImGui::EndFrame();
  guiFrameOpen_ = false;
}

FrameInput DesktopBackend::pollEvents() {
  endGuiFrameIfOpen();
  input_.newFrame();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Every event goes to both ImGui and the kit's input.
    ImGui_ImplSDL2_ProcessEvent(&event);
    input_.processEvent(event);
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // the ImGui backend reads SDL's global mouse state, which under X11 stood still while a button
  // was held (a panel drag went nowhere under Xvfb); the motion events' position does not
  ImGuiIO& io = ImGui::GetIO();
  // The position is replaced only when ImGui has a valid one and the cursor is inside the window.
  if (ImGui::IsMousePosValid(&io.MousePos) && input_.cursorInWindow())
    io.MousePos = ImVec2(static_cast<float>(input_.cursor().x), static_cast<float>(input_.cursor().y));
  ImGui::NewFrame();
  guiFrameOpen_ = true;
  // WantCaptureMouse tells the input that the mouse is over a panel, so that input is the GUI's.
  return input_.frame(ImGui::GetIO().WantCaptureMouse);
}

Array<GUIEvent> DesktopBackend::updateGui(const GUIPanels& panels, const FrameInput& /*input: ImGui has it*/) {
  // Without a frame from pollEvents no panels are built and no events are returned.
  if (!guiFrameOpen_) return {};
  Array<GUIEvent> events = panels_.build(panels);
  ImGui::Render();
  guiFrameOpen_ = false;
  // present draws the GUI only after this count leaves zero.
  ++guiFrames_;
  return events;
}

Size DesktopBackend::measurePanel(const GUIPanel& panel) { return panels_.measure(panel); }

int32 DesktopBackend::panelTitleHeight() { return panels_.titleHeight(); }

double DesktopBackend::textWidth(const FontSpec& font, const String& line) {
  return fonts_.lineWidth(font, line.toUTF8());
}

void DesktopBackend::setWindowTitle(const String& title) { window_.setTitle(title.toUTF8()); }

void DesktopBackend::setWindowStyle(WindowType type) {
  // Only NonFrame drops the border, and only Sizeable is resizable.
  SDL_SetWindowBordered(window_.sdlWindow(), type == WindowType::NonFrame ? SDL_FALSE : SDL_TRUE);
  window_.setResizable(type == WindowType::Sizeable);
}

bool DesktopBackend::resizeWindow(int32 width, int32 height) {
  // A size with a zero or negative side, such as 0 by 600, is refused and the window is left as it
  // was.
  if (width <= 0 || height <= 0) return false;
  window_.setClientSize(width, height);
  return true;
}

void DesktopBackend::setMinimumWindowSize(Size size) {
  SDL_SetWindowMinimumSize(window_.sdlWindow(), size.x, size.y);
}

Size DesktopBackend::clientSize() const { return {window_.clientWidth(), window_.clientHeight()}; }

void DesktopBackend::acceptDroppedFiles(bool accept) {
  // With SDL_DISABLE, SDL drops file drop events.
  SDL_EventState(SDL_DROPFILE, accept ? SDL_ENABLE : SDL_DISABLE);
}

void DesktopBackend::whileDialogOpen() { SDL_PumpEvents(); }

void DesktopBackend::afterDialog(const DialogRun& run) {
  // Failures accumulate until takeDialogFailures hands them out.
  if (run.failure) dialogFailures_.push_back(*run.failure);
  SDL_RaiseWindow(window_.sdlWindow());
}

Optional<String> DesktopBackend::runFileDialog(bool save, const Array<FileFilter>& filters, const String& defaultPath,
                                               const String& title) {
  const DialogRun run =
      RunDialog(FileDialogArguments(DialogProgramPath(), save, filters, defaultPath, title, window_.x11WindowId()),
                [this] { whileDialogOpen(); });
  afterDialog(run);
  // An empty answer counts as a cancel; a path comes back in the file system's bytes.
  if (!run.answer || run.answer->empty()) return none;
  return String::FromNative(*run.answer);
}

Optional<String> DesktopBackend::openFileDialog(const Array<FileFilter>& filters, const String& defaultPath,
                                                const String& title) {
  return runFileDialog(false, filters, defaultPath, title);
}

Optional<String> DesktopBackend::saveFileDialog(const Array<FileFilter>& filters, const String& defaultPath,
                                                const String& title) {
  return runFileDialog(true, filters, defaultPath, title);
}

Optional<ColorF> DesktopBackend::colorDialog(const ColorF& initial) {
  const DialogRun run = RunDialog(ColorDialogArguments(DialogProgramPath(), initial, window_.x11WindowId()),
                                  [this] { whileDialogOpen(); });
  afterDialog(run);
  if (!run.answer) return none;
  return ParseDialogColor(*run.answer);
}

Array<DialogFailure> DesktopBackend::takeDialogFailures() {
  Array<DialogFailure> taken;
  // The swap empties the stored list, so each failure is handed out once.
  taken.swap(dialogFailures_);
  return taken;
}

bool DesktopBackend::launchFile(const String& path, const String& verb, const String& /*parameters*/) {
  return launcher_.launchFile(path, verb);
}

Array<LaunchFailure> DesktopBackend::takeLaunchFailures() { return launcher_.takeFailures(); }

}  // namespace s3d::desktop
