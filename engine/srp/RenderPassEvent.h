#pragma once
// Points of a camera's frame at which passes run; any number in between is a valid event.
namespace engine {

using RenderPassEvent = int;

namespace RenderPassEvents {
constexpr RenderPassEvent BeforeRendering = 0;
constexpr RenderPassEvent BeforeRenderingShadows = 50;
constexpr RenderPassEvent AfterRenderingShadows = 100;
constexpr RenderPassEvent BeforeRenderingPrePasses = 150;
constexpr RenderPassEvent AfterRenderingPrePasses = 200;
constexpr RenderPassEvent BeforeRenderingOpaques = 250;
constexpr RenderPassEvent AfterRenderingOpaques = 300;
constexpr RenderPassEvent BeforeRenderingSkybox = 350;
constexpr RenderPassEvent AfterRenderingSkybox = 400;
constexpr RenderPassEvent BeforeRenderingTransparents = 450;
constexpr RenderPassEvent AfterRenderingTransparents = 500;
constexpr RenderPassEvent BeforeRenderingPostProcessing = 550;
constexpr RenderPassEvent AfterRenderingPostProcessing = 600;
constexpr RenderPassEvent AfterRendering = 1000;
}  // namespace RenderPassEvents

}  // namespace engine
