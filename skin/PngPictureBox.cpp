/*
 * Wraps one child window handle as a picture box whose whole state lives in that window's
 * properties, which the composition reads. Create makes a transparent "Static" child and hands it
 * to AttachPictureBox, which runs Attach to change clipping and transparency, then tags the window
 * with the picture-box type and text. SetImage gives the picture to SetBackImage, which owns it
 * from then on, and marks both the control and the parent area under it for repainting. All boxes
 * share one topmost tooltip window made on first need.
 */
#include "skin/PngPictureBox.h"

#include "platform/window/ToolTips.h"
#include "skin/ImageLoading.h"
#include "skin/ImageOwnership.h"
#include "skin/SkinProperties.h"
#include "skin/StyleChange.h"
#include "skin/WindowMove.h"

namespace skin {
namespace {

constexpr int kMaxTipWidth = 1024;

// The tooltip window every picture box shares; made again only if something destroyed it.
platform::WindowHandle SharedToolTip() {
  static platform::WindowHandle toolTip = 0;
  // IsWindow is false for 0 and for a destroyed handle, so the first call and any call after
  // destruction make a fresh tooltip, whose width limit is then set again.
  if (!platform::IsWindow(toolTip)) {
    toolTip = platform::CreateWindow({.exStyle = platform::kExStyleTopmost,
                                      .className = platform::kToolTipClass,
                                      .text = "",
                                      .style = platform::kStylePopup,
                                      .rect = {},
                                      .parent = 0});
    platform::SetMaxTipWidth(toolTip, kMaxTipWidth);
  }
  return toolTip;
}

// Where the window stands in its parent's client area.
platform::Rect RectInParent(platform::WindowHandle window) {
  // GetWindowRect gives screen coordinates; the parent's ScreenToClient turns the top-left back
  // into parent coordinates while width and height stay. With no parent window the screen position
  // is used as is, and an unknown window gives an empty rectangle at (0,0).
  const platform::Rect r = platform::GetWindowRect(window).value_or(platform::Rect{});
  const platform::WindowHandle parent = platform::GetParent(window);
  const platform::Point at =
      platform::ScreenToClient(parent, {r.left, r.top}).value_or(platform::Point{r.left, r.top});
  return {at.x, at.y, at.x + r.Width(), at.y + r.Height()};
}

}  // namespace

bool PngPictureBox::Attach(platform::WindowHandle window) {
  if (!platform::IsWindow(window)) return false;
  const platform::WindowHandle parent = platform::GetParent(window);
  // The parent's style changes as well as the window's; window_ is replaced only after the window
  // is known to exist.
  ChangeStyle(window, platform::kStyleClipSiblings, 0);
  ChangeExStyle(window, 0, platform::kExStyleTransparent);
  ChangeStyle(parent, platform::kStyleClipChildren, 0);
  window_ = window;
  return true;
}

platform::WindowHandle PngPictureBox::GetHandle() const {
  return window_;
}

bool PngPictureBox::SetProperty(std::string_view name, platform::PropertyValue value) {
  return platform::SetProperty(window_, name, value);
}

platform::PropertyValue PngPictureBox::GetProperty(std::string_view name) const {
  return platform::GetProperty(window_, name);
}

platform::MessageResult PngPictureBox::SendControlMessage(platform::Message message,
                                                          platform::WParam wParam,
                                                          platform::LParam lParam) {
  return platform::SendMessage(window_, message, wParam, lParam);
}

void PngPictureBox::SetToolTip(std::string_view text, bool atPointer) {
  const platform::WindowHandle toolTip = SharedToolTip();
  // When SetToolText succeeds the control is already a tool, so only the text changes and the
  // placement argument is ignored; otherwise a new tool is added.
  if (platform::SetToolText(toolTip, window_, text)) return;
  // The tool's area is the control's client rectangle as it is when the tool is added.
  platform::AddTool(toolTip, {.control = window_,
                              .area = platform::GetClientRect(window_).value_or(platform::Rect{}),
                              .text = std::string(text),
                              .placement = atPointer ? platform::TipPlacement::AtPointer
                                                     : platform::TipPlacement::CentredBelow});
}

void PngPictureBox::Move(std::optional<int> left, std::optional<int> top, std::optional<int> width,
                         std::optional<int> height, bool noRedraw) {
  // MoveWindow gets the current rectangle in parent coordinates, the same coordinates left and top
  // are given in.
  MoveWindow(window_, RectInParent(window_), left, top, width, height, noRedraw);
}

platform::WindowHandle PngPictureBox::GetWindowHandle() const {
  return GetHandle();
}

bool PngPictureBox::IsValid() const {
  return platform::IsWindow(window_);
}

void PngPictureBox::Invalidate() {
  platform::InvalidateRect(window_, std::nullopt, false);
}

platform::MessageResult PngPictureBox::SendWindowMessage(platform::Message message,
                                                         platform::WParam wParam,
                                                         platform::LParam lParam) {
  return SendControlMessage(message, wParam, lParam);
}

platform::WindowHandle PngPictureBox::Create(platform::WindowHandle parent, int left, int top,
                                             int width, int height) {
  const platform::WindowHandle window = platform::CreateWindow(
      {.exStyle = platform::kExStyleTransparent,
       .className = platform::kStaticClass,
       .text = kPictureBoxText,
       .style = platform::kStyleChild | platform::kStyleVisible | platform::kStyleNotify,
       .rect = {left, top, left + width, top + height},
       .parent = parent});
  // A failed CreateWindow gives 0, which Attach refuses, so the box keeps its previous handle and
  // 0 is returned.
  AttachPictureBox(window);
  return window;
}

void PngPictureBox::AttachPictureBox(platform::WindowHandle window,
                                     std::optional<platform::ImageHandle> image) {
  // On failure nothing is tagged and window_ stays as it was.
  if (!Attach(window)) return;
  platform::SetProperty(window, kPropertyType, kTypePictureBox);
  platform::SetWindowText(window, kPictureBoxText);
  // No image, or 0, leaves whatever picture the window already holds.
  if (image.value_or(0) != 0) SetImage(image);
}

void PngPictureBox::SetImage(std::optional<platform::ImageHandle> image) {
  // 0 clears the picture; when window_ is no window SetBackImage changes nothing and the image
  // stays with the caller.
  SetBackImage(window_, image.value_or(0));
  const platform::WindowHandle parent = platform::GetParent(window_);
  // The parent is invalidated over the box's area as well, since the box is shown over the
  // parent's content.
  if (parent != 0) platform::InvalidateRect(parent, RectInParent(window_), false);
  platform::InvalidateRect(window_, std::nullopt, false);
}

void PngPictureBox::SetImageFromBytes(std::span<const std::uint8_t> bytes) {
  // Bytes that are no picture give 0, which SetImage then stores as no picture.
  const platform::ImageHandle image = LoadImageFromBytes(bytes);
  SetImage(image);
  // A box without a window took nothing: nobody else knows the image.
  if (image != 0 && !platform::IsWindow(window_)) platform::DisposeImage(image);
}

void PngPictureBox::SetBackType(platform::PropertyValue type) {
  // Only stored; nothing is repainted here, so the composition shows the new type the next time it
  // runs.
  platform::SetProperty(window_, kPropertyBackType, type);
}

}  // namespace skin
