// The window and display built-ins.
#pragma once
#include <cstdint>
#include <vector>

// Back ends of the window built-ins over the window state.
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Center();
void Window_SetMousePosition(int32_t x, int32_t y);
// For each display, eight numbers: the part of the rectangle on its work
// area (x1, y1, x2, y2; zeros when apart), then the work area's left, top,
// right and bottom; eight zeros for a display that cannot be read. Gives the
// display count.
int32_t Window_GetVisibleRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<double>& out);
