// A sprite's timed animations: a move with easing per axis, cels stepping through the source page, a
// cross-fade between consecutive cels, transparency, and for transformed sprites rotation and the two
// scales. sprite_update runs the steps once per frame in that order, with the frame time as now.
//
// The cel, transparency and scale lists are walked segment by segment: a sprite whose frame time
// jumped ahead lands in the segment the elapsed time falls into (at most 100 segments per step), and
// keeps its rhythm instead of drifting.
#pragma once
#include <cstdint>

#include "graphics/sprite/sprite.h"

// The easing bits carried in a move's ms and in every scale entry's ms. The out bit of an axis is
// ignored when its in bit is set.
constexpr uint32_t ease_x_in = 0x40000000;
constexpr uint32_t ease_x_out = 0x20000000;
constexpr uint32_t ease_y_in = 0x10000000;
constexpr uint32_t ease_y_out = 0x08000000;
// A duration is the ms value with these bits; the easing bits are the others of easing_mask.
constexpr uint32_t duration_mask = 0x84FFFFFF;
constexpr uint32_t easing_mask = 0x78000000;

enum class ease_kind { linear, in, out };
// The curve that the bits choose for one axis (vertical: the y bits).
ease_kind ease_of(uint32_t flags, bool vertical);
// The fraction of the way from a to b that the curve reaches at t of d (d != 0), in double
// precision: linear t / d; ease-in 1 - sin((d - t) pi / d / 2); ease-out sin(t pi / d / 2).
double ease_factor(ease_kind kind, double t, double d);

// |now - start| in 32-bit arithmetic (the most negative difference counts as the largest).
int32_t elapsed_since(int32_t now, int32_t start);

// The source position of a cel: -2 the rectangle at creation; otherwise cels run row by row across
// src_page in steps of the sprite's size (quotient and remainder truncated towards zero).
void sprite_cel_position(const sprite& s, int32_t frame, int32_t& x, int32_t& y);

void sprite_move_step(sprite& s, int32_t now);
void sprite_cel_step(sprite& s, int32_t now);
void sprite_smooth_step(sprite& s, int32_t now);
void sprite_alfa_step(sprite& s, int32_t now);
void sprite_rotation_step(sprite& s, int32_t now);
void sprite_scale_step(sprite& s, scale_animation& a, bool vertical, int32_t now);
