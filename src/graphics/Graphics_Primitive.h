// Untextured 2D drawing: the colour state, points, lines, triangles,
// rectangles, ellipses, rounded rectangles, arrows, buttons, health bars and
// the script-built primitive. Every shape goes to the vertex batch.
#pragma once

#include <cstdint>

// Colour state (script colours: red in bits 0-7).
void GR_SetColor(uint32_t colour);
void GR_SetAlpha(float alpha);
// Returns the script order of GR_SetColor, but with the current alpha in the top byte.
uint32_t GR_GetColor();
float GR_GetAlpha();
void GR_Clear(uint32_t colour);
// alpha runs from 0 to 1 and replaces the top byte of colour.
void GR_ClearAlpha(uint32_t colour, float alpha);

void GR_Draw_Point(float x, float y);
void GR_Draw_PointColor(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColor(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
// Draws nothing when both ends are the same point.
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColor(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                            uint32_t colour2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
// One colour per corner, each combined with the current alpha.
void GR_Draw_TriangleColor(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                           uint32_t colour2, uint32_t colour3, bool outline);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColor(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                            uint32_t colour3, uint32_t colour4, bool outline);
// The ARGB variants take finished batch colours, with alpha in the top byte and red in bits 16-23;
// the others take script colours.
void GR_Draw_EllipseARGB(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
// colour1 is used at the centre and colour2 at the edge; an outline uses colour2 alone.
void GR_Draw_EllipseColor(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColor(float x, float y, float r, uint32_t colour1, uint32_t colour2, bool outline);
void GR_Draw_RoundRectARGB(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre,
                           uint32_t edge, bool outline);
// rx and ry are full corner widths, not radii, and are limited to the size of the rectangle.
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRectColor(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t colour1,
                            uint32_t colour2, bool outline);
// size is the length of the head, cut to the length of the line.
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
// amount is a percentage, clamped to 0..100. showBorder frames the background only if showBack is
// set too.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minimum,
                       uint32_t middle, uint32_t maximum, int32_t direction, bool showBack, bool showBorder);

// Segments of circles and ellipses: 4..64, a multiple of 4.
void GR_SetCirclePrecision(int32_t segments);
// Gives the rounded value, which may differ from the one asked for.
int32_t GR_GetCirclePrecision();
// Sets 24 segments and fills the tables; call it before drawing curved shapes.
void GR_InitCirclePrecision();

// The script-built primitive: up to 1001 vertices between begin and end.
constexpr int32_t PRIMITIVE_MAX_VERTICES = 1001;
// Takes -1 for no texture, a texture id, or a page entry handle; others raise a runtime error.
void GR_Primitive_Begin(int32_t kind, int64_t textureHandle);
void GR_Primitive_Vertex(float x, float y);
void GR_Primitive_VertexColor(float x, float y, uint32_t colour, float alpha);
void GR_Primitive_VertexTexture(float x, float y, float u, float v);
void GR_Primitive_VertexTextureColor(float x, float y, float u, float v, uint32_t colour, float alpha);
// Sends the vertices on, or nothing if they do not make one complete primitive.
void GR_Primitive_End();
