// The window and display built-ins, entered at the head of the graphic group.
#pragma once
#include <cstdint>

void InitWindowFunctions();

// Back ends of the window built-ins over the window state.
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Center();
void Window_SetMousePosition(int32_t x, int32_t y);
