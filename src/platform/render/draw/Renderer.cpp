/*
 * Records the engine's current frame into a DrawList and hands it to a backend that makes the
 * picture. Both public draw calls go through drawFrame, which records first and may then stop
 * because the list equals the last one drawn. Present is a separate step after a draw. Recording,
 * drawing and presenting each report their time to the engine's FrameStats.
 */
#include "pb/render/Renderer.h"

#include "platform/render/draw/UiPass.h"
#include "platform/render/draw/WorldPass.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <string>
#include <utility>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/render/Camera.h"
#include "pb/render/FpsOverlay.h"
#include "platform/render/draw/ViewMapping.h"

namespace pb {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

Renderer::Renderer(std::unique_ptr<DrawBackend> backend, int outputWidth, int outputHeight)
    : backend_(std::move(backend)),
      width_(std::max(0, outputWidth)),
      height_(std::max(0, outputHeight)),
      world_(std::make_unique<WorldPass>(art_, text_)),
      ui_(std::make_unique<UiPass>(art_, text_)) {
    assert(backend_ && "a renderer draws through a backend");
    backend_->setOutputSize(width_, height_);
}

Renderer::~Renderer() = default;

void Renderer::setOutputSize(int width, int height) {
    // A renderer built on a surface keeps that surface's size.
    if (fixedSize_) return;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    backend_->setOutputSize(width_, height_);
}

// The list returned is the renderer's own and is refilled by the next record or draw, so a caller
// must not hold on to it.
const DrawList& Renderer::record() {
    auto start = Clock::now();
    list_.reset(width_, height_);
    ViewMapping view = ViewMapping::current(width_, height_);
    if (Camera* cam = view.hasCamera ? Camera::main() : nullptr) {
        list_.gradient(cam->background().top, cam->background().bottom);
    } else {
        list_.gradient(Color::black(), Color::black());
    }
    // Recording order is painting order: world, user interface, overlay, then the frame statistics
    // on top.
    world_->record(list_, view);
    ui_->record(list_, view);
    if (overlay_) overlay_(list_, text_);
    FrameStats& frames = engine().frameStats();
    if (frames.overlayShown()) FpsOverlay::record(list_, text_, frames.shown());
    stats_.commands = list_.commands().size();
    stats_.vertices = list_.vertices().size();
    stats_.recordMs = msSince(start);
    frames.addPhase(FramePhase::Record, start);
    return list_;
}

bool Renderer::draw() {
    return drawFrame(false);
}

bool Renderer::drawIfChanged() {
    return drawFrame(true);
}

bool Renderer::drawFrame(bool onlyIfChanged) {
    if (width_ <= 0 || height_ <= 0) return false;
    record();
    // Equality can only be judged after recording, so a skipped frame still costs the scene walk.
    if (onlyIfChanged && hasDrawn_ && list_ == drawn_) return false;
    const auto start = Clock::now();
    const bool drawn = backend_->draw(list_);
    engine().frameStats().addDriverTime(DriverWork::Drawing, backend_->lastTimes().driver);
    engine().frameStats().addPhase(FramePhase::Draw, start);
    stats_.rasterMs = backend_->lastTimes().drawMs;
    stats_.copyMs = backend_->lastTimes().copyMs;
    // The list drawn is kept to tell whether a later frame changes anything.
    std::swap(list_, drawn_);
    // A failed draw leaves this false, so the next drawIfChanged tries again even with an equal
    // list.
    hasDrawn_ = drawn;
    return drawn;
}

void Renderer::present() {
    const auto start = Clock::now();
    CallTime presenting;
    {
        // Presenting is the driver's (or SDL's) work alone.
        CallTime::Scope inDriver(presenting);
        backend_->present();
    }
    engine().frameStats().addDriverTime(DriverWork::Presenting, presenting);
    engine().frameStats().addPhase(FramePhase::Draw, start);
}

}  // namespace pb
