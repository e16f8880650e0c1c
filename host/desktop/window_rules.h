// How Windows makes a window, as the simulated desktop does and as the tests' scripted
// worlds must: which windows are children, the styles the system adds to the others,
// and where a new window goes among its siblings.
//
// A window is a child when it has WS_CHILD without WS_POPUP (a child needs a parent);
// with both it is a pop-up. Every top-level window gets WS_CLIPSIBLINGS, and one that is
// neither a child nor a pop-up (an overlapped window) a caption, WS_CAPTION, whatever
// the caller asked for. A new window goes on top of its siblings, except that one with
// WS_CHILD goes to the bottom: a parent's top child is the first one made, which the
// dialog manager's tab order (from the top of the Z order down) relies on.
#pragma once

#include <cstdint>

namespace host::desktop {

// Window styles.
constexpr uint32_t WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_SYSMENU = 0x00080000;

constexpr bool IsChildStyle(uint32_t style) { return (style & (WS_CHILD | WS_POPUP)) == WS_CHILD; }

// The style a new window reports, given the style it was made with.
constexpr uint32_t StyleAsMade(uint32_t style) {
  if (IsChildStyle(style)) return style;
  return style | WS_CLIPSIBLINGS | ((style & WS_POPUP) ? 0 : WS_CAPTION);
}

// Whether a new window goes to the bottom of its siblings' Z order rather than the top.
constexpr bool MadeAtTheBottom(uint32_t style) { return (style & WS_CHILD) != 0; }

}  // namespace host::desktop
