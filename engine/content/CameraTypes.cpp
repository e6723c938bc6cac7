// Cameras in bundles: their registry fields ("enabled", "cameraType", "fieldOfView",
// "nearClipPlane", "farClipPlane", "orthographic", "orthographicSize", "depth", "cullingMask",
// "clearFlags", "backgroundColor", "targetTexture").
#include <nlohmann/json.hpp>

#include "engine/content/RegistryTypes.h"
#include "engine/core/TypeRegistry.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Texture.h"

namespace engine::content {

using nlohmann::json;

// Describes Camera to the type registry, then registers it as a bundle component under the same
// name. Most entries pair a getter that returns JSON with a setter that converts the JSON and
// calls the camera's own set method.
void RegisterCameraContentTypes() {
  // An existing description is left alone, so calling this twice does not build the type again.
  if (!TypeRegistry::Find("Camera")) {
    // Enums are written as their integer values, so changing an enumerator's number changes what
    // stored bundles mean. "targetTexture" is bound straight to the member and so passes through
    // no setter.
    TypeBuilder<Camera, Behaviour>("Camera", "Behaviour")
        .Property("enabled", "bool", [](const Camera& c) { return json(c.enabled()); },
                  [](Camera& c, const json& j) { c.setEnabled(FieldCodec<bool>::FromJson(j)); })
        .Property("cameraType", "CameraType", [](const Camera& c) { return json(static_cast<int>(c.cameraType())); },
                  [](Camera& c, const json& j) {
                    // The bounds alone are not enough: 3 and 12 lie between 1 and 16 but are no
                    // single camera type.
                    const auto t = JsonToInteger(j, 1, 16);
                    // Accepts one power of two at a time, so combined values are refused before
                    // the cast makes them an enum.
                    if (t != 1 && t != 2 && t != 4 && t != 8 && t != 16) throw JsonValueError("not a camera type");
                    c.setCameraType(static_cast<CameraType>(t));
                  })
        .Property("fieldOfView", "float", [](const Camera& c) { return json(c.fieldOfView()); },
                  [](Camera& c, const json& j) { c.setFieldOfView(FieldCodec<float>::FromJson(j)); })
        .Property("nearClipPlane", "float", [](const Camera& c) { return json(c.nearClipPlane()); },
                  [](Camera& c, const json& j) { c.setNearClipPlane(FieldCodec<float>::FromJson(j)); })
        .Property("farClipPlane", "float", [](const Camera& c) { return json(c.farClipPlane()); },
                  [](Camera& c, const json& j) { c.setFarClipPlane(FieldCodec<float>::FromJson(j)); })
        .Property("orthographic", "bool", [](const Camera& c) { return json(c.orthographic()); },
                  [](Camera& c, const json& j) { c.setOrthographic(FieldCodec<bool>::FromJson(j)); })
        .Property("orthographicSize", "float", [](const Camera& c) { return json(c.orthographicSize()); },
                  [](Camera& c, const json& j) { c.setOrthographicSize(FieldCodec<float>::FromJson(j)); })
        .Property("depth", "float", [](const Camera& c) { return json(c.depth()); },
                  [](Camera& c, const json& j) { c.setDepth(FieldCodec<float>::FromJson(j)); })
        .Property("cullingMask", "int", [](const Camera& c) { return json(c.cullingMask()); },
                  [](Camera& c, const json& j) { c.setCullingMask(FieldCodec<int>::FromJson(j)); })
        .Property("clearFlags", "CameraClearFlags", [](const Camera& c) { return json(static_cast<int>(c.clearFlags())); },
                  [](Camera& c, const json& j) { c.setClearFlags(static_cast<CameraClearFlags>(JsonToInteger(j, 1, 4))); })
        .Property("backgroundColor", "Color", [](const Camera& c) { return json(c.backgroundColor()); },
                  [](Camera& c, const json& j) { c.setBackgroundColor(j.get<Color>()); })
        .Field("targetTexture", &Camera::targetTexture, "Texture");
  }
  // Stands outside the test above, so the component is registered even when the type was already
  // described.
  content::RegisterRegistryComponent<Camera>("Camera");
}

}  // namespace engine::content
