// Images in the UI: a path gets an image index for the current frame, and
// quads drawn with that index sample the image. The index travels as the
// draw command's texture id; the frame renderer binds entry k of the frame's
// image list at imageIndexBase + k.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace UILib {

// Texture id of an image index as carried by ImGui draw commands, and back.
ImTextureID UIImageTextureID(int index);
int UIImageIndexOf(ImTextureID id);

// Index of path in this frame, added to the frame's list on first use; paths
// are compared exactly as given.
int UIGetImageIndex(std::string path);
// Draws the image of path over rect with texture coordinates uv; returns its index.
int UIAddImage(ImRect rect, std::string path, ImRect uv);
// One textured quad over rect (global coordinates) with vertex colour 0.
void UIImage(ImRect rect, int index, ImRect uv);
// Draws frame (x, y, w, h) of a sprite sheet of sheetSize pixels, w*scale by
// h*scale, with its top-left corner at pos, or centred on it.
void UISprite(int index, glm::vec2 pos, std::vector<float> frame, glm::vec2 sheetSize, float scale);
void UICenteredSprite(int index, glm::vec2 pos, std::vector<float> frame, glm::vec2 sheetSize, float scale);

// Width and height of an image file from its header; false when the file
// can't be opened or its type is unknown.
bool GetImageSize(const std::string& path, int& width, int& height);
// Width and height read from a PNG's IHDR bytes (no signature check); false,
// with both set to 0, when the file can't be opened or is shorter than 24 bytes.
bool GetPngSize(const std::string& path, int& width, int& height);

} // namespace UILib
