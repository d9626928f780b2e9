// The "Image Viewer" page: one image file drawn large, fitted into a page
// beside the mouse; and the placement rules it opens by.
#pragma once

#include <string>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

namespace Blocks {

class PropertyPage;

// The size an image of imageSize is shown at in a window: scaled, up or
// down, to fit 0.6 of the window's width and height with its proportions.
glm::vec2 ImageDisplaySize(glm::vec2 imageSize, glm::vec2 window);
// The page box (title bar included) for a display size beside the mouse:
// mode 0 right of it, 1 away from the nearer window edge, 2 towards it;
// moved, not resized, into the window.
ImRect PlaceImageViewer(glm::vec2 displaySize, glm::vec2 mouse, glm::vec2 window, int mode);
// The left edge of a page of width beside the mouse (modes 1 and 2 above).
float GetContextualPPGx(float width, bool away);
// The title suffix of a viewer: ": " and the path's file name.
std::string ImageViewerTitle(const std::string& path);

// The height an image code's thumbnail takes at width without distortion; 0
// for an empty code or one without readable thumbnail edges.
float GetImageHeight(float x, float y, float width, const std::string& code);
// Draws the full image an image code names into a page rectangle (window
// coordinates), or "Source Image Not Found"; a click opens a viewer. A path
// beginning with "/" lies beside the source file of the page's data sheet.
void DrawImageFromCode(float x, float y, float width, float height, const std::string& code, PropertyPage& page);

// Opens a new viewer on the file; earlier unpinned pages close.
void OpenImagePPG(const std::string& path, int mode);
void DrawImagePPG(PropertyPage& page, float width, float height);

} // namespace Blocks
